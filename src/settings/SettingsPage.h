#pragma once
// What every page of the settings sheet shares: controls named by their ids, lazy creation on
// first opening, the check when the page is left or OK is pressed, and the replaceable runners
// of the recorder and the file-open dialog so that tests never block.
#include "core/StringIds.h"

#include <QString>
#include <QWidget>
#include <functional>

class QComboBox;

QString SettingsControlName(int id);
// The leading, optionally signed, decimal number of a text; 0 when it does not start with one.
int LeadingDecimal(const QString& text);
// The framework-style range message and its check; false (after the message) when out of range.
bool CheckIntRange(int value, int low, int high);

// Runs the recorder modally on `file` with recording allowed; true and the delivered file when
// it was closed with OK. The default shows CRecorderDlg.
using SettingsRecorderRunner = std::function<bool(QWidget* parent, QString* file)>;
void SetSettingsRecorderRunner(SettingsRecorderRunner runner);
bool RunSettingsRecorder(QWidget* parent, QString* file);

// The file-open dialog of the media-player field: filter, chosen path; true when one was picked.
using SettingsFileOpenHandler = std::function<bool(const QString& filter, QString* path)>;
void SetSettingsFileOpenHandler(SettingsFileOpenHandler handler);

// The outside-line prefixes the main window offers (its list without the empty first entry).
QStringList SettingsPrefixChoices();

class CSettingsPage : public QWidget {
    Q_OBJECT
public:
    CSettingsPage(int templateId, const QString& caption);
    ~CSettingsPage() override;

    int TemplateId() const { return m_nTemplateId; }
    QString Caption() const { return m_strCaption; }
    bool IsCreated() const { return m_bCreated; }
    // The page's window: its controls are made and loaded the first time it is opened.
    void Create();
    // Only makes the controls (once), so that the sheet can take the size of its largest page
    // before any page is opened.
    void Build();

    // Checks the controls; false keeps the page (the message was shown).
    virtual bool OnKillActive() { return true; }
    // Writes the page's values; only for pages that were opened, when the sheet closes with OK.
    virtual void OnOK() {}
    // For pages that were opened, when the sheet closes without OK.
    virtual void OnCancel() {}

    template <class T>
    T* Control(int id) const { return findChild<T*>(SettingsControlName(id)); }

protected:
    virtual void BuildControls() = 0;
    virtual void OnInitDialog() {}

    // The text of one of the page's controls, or of its caption (0), from its dialog's texts.
    QString Text(unsigned id) const;

    template <class T>
    T* Named(T* widget, int id)
    {
        widget->setObjectName(SettingsControlName(id));
        return widget;
    }

private:
    int m_nTemplateId;
    QString m_strCaption;
    bool m_bCreated = false;
    bool m_bBuilt = false;
};
