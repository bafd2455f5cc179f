#pragma once
#include "data/MessageSets.h"
#include "platform/WinTypes.h"

#include <QComboBox>
#include <QString>
#include <QStringList>

class QMenu;

// The outside-line prefix box of the main window (control 1000): an empty first entry (no
// prefix) and the registered prefixes, most used first. Choosing one sets the telephone setting
// strPrfix. UI thread only.
class CPrefixCombo : public QComboBox {
    Q_OBJECT
public:
    enum { IDC = 1000,
           IDR_MENU = 137 };

    explicit CPrefixCombo(QWidget* parent = nullptr);
    ~CPrefixCombo() override;

    // Refills the list, the right-click menu and the main window's prefix list; the entry that
    // begins with the current text stays chosen (the empty one when none does).
    void LoadList();
    // The registered prefixes with "" first, as handed to the main window.
    QStringList GetPrefixes() const { return m_arrPrefixes; }
    QMenu* GetPopupMenu() const { return m_menu; }

    // The menu's commands: edit (runs the prefix dialog), no prefix, and prefix k (3, 4, ...).
    void OnMenuCommand(UINT id);
    // Chooses the entry after the current one, wrapping to the empty first entry.
    void ChooseNext();

    int m_nCount = 0;     // entries in the list, the empty first one included
    int m_nCurrent = 0;   // the entry last chosen by double-click

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void BuildMenu(const QStringList& prefixes);
    void RunPrefixDialog();

    CMruSet m_rsMru;
    QMenu* m_menu = nullptr;
    QStringList m_arrPrefixes;
};
