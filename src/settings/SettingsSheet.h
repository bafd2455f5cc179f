#pragma once
// The modal tabbed dialog in which the user edits the program's settings. Pages are made when
// first opened; on OK every opened page writes its values, on Cancel none does. The general and
// recording pages (positions 0 and 2) keep their values for the main window's apply step.
#include "settings/AlarmMailServerPages.h"
#include "settings/GeneralPages.h"
#include "settings/PhonePages.h"

#include <QDialog>
#include <QList>

class QDialogButtonBox;
class QTabWidget;

class CSettingsSheet : public QDialog {
    Q_OBJECT
public:
    CSettingsSheet(unsigned captionId, QWidget* parent = nullptr, int firstPage = 0);
    ~CSettingsSheet() override;

    int DoModal();   // IDOK or IDCANCEL

    int GetPageCount() const { return int(m_pages.size()); }
    CSettingsPage* GetPage(int index) const { return m_pages.value(index); }
    int GetActiveIndex() const;
    // Opens a page as a click on its tab does (the page being left is checked first).
    bool SetActivePage(int index);
    QTabWidget* TabControl() const { return m_tabs; }
    QDialogButtonBox* Buttons() const { return m_buttons; }

    // Made in member order; added to the tabs in the table's order.
    CSettings1 m_page1;
    CSettings2 m_page2;
    CServerPage m_serverPage;
    CSettings4 m_page4;
    CSettings5 m_page5;
    CSettings6 m_page6;
    CSettings8 m_page8;

    void OnInitDialog();   // once, when first shown
    void accept() override;
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AddPage(CSettingsPage* page);
    void OnTabChanged(int index);

    QList<CSettingsPage*> m_pages;
    QTabWidget* m_tabs = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    int m_nFirstPage = 0;
    int m_nShownIndex = -1;
    bool m_bInitialised = false;
    bool m_bSwitching = false;
};
