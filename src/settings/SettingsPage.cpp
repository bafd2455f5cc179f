#include "settings/SettingsPage.h"

#include "platform/strings/StringTable.h"

#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "mainwnd/MruStore.h"
#include "mainwnd/RecorderDlg.h"

#include <QFileDialog>
#include <QVBoxLayout>

namespace {
SettingsRecorderRunner& recorderRunner()
{
    static SettingsRecorderRunner runner;
    return runner;
}
SettingsFileOpenHandler& fileOpenHandler()
{
    static SettingsFileOpenHandler handler;
    return handler;
}
}   // namespace

QString SettingsControlName(int id) { return QStringLiteral("c%1").arg(id); }

int LeadingDecimal(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    long long value = 0;
    for (; i < n && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        // Clamping after each digit keeps the 64-bit value from overflowing however long the text
        // is: "99999999999" gives 2147483647. With a minus sign the lowest result is -2147483647.
        if (value > 0x7FFFFFFFLL)
            value = 0x7FFFFFFFLL;
    }
    return int(negative ? -value : value);
}

bool CheckIntRange(int value, int low, int high)
{
    if (value >= low && value <= high)
        return true;
    ShowMessageBox(vl::strings::LoadString(IDS_INTEGER_RANGE).arg(low).arg(high));
    return false;
}

void SetSettingsRecorderRunner(SettingsRecorderRunner runner) { recorderRunner() = std::move(runner); }

bool RunSettingsRecorder(QWidget* parent, QString* file)
{
    bool ok = false;
    if (recorderRunner()) {
        ok = recorderRunner()(parent, file);
    } else {
        auto* dlg = new CRecorderDlg(parent);
        dlg->SetFileName(*file);
        dlg->m_bAllowRecord = TRUE;
        if (dlg->DoModal() == IDOK) {
            *file = dlg->GetFileName();
            ok = true;
        }
        delete dlg;
    }
    // The recorder enables the main window when it closes; the sheet is still up.
    if (auto* main = qobject_cast<QWidget*>(theApp.m_pMainWnd.load()))
        main->setEnabled(false);
    return ok;
}

void SetSettingsFileOpenHandler(SettingsFileOpenHandler handler) { fileOpenHandler() = std::move(handler); }

bool SettingsOpenFile(QWidget* parent, const QString& filter, QString* path);
bool SettingsOpenFile(QWidget* parent, const QString& filter, QString* path)
{
    if (fileOpenHandler())
        return fileOpenHandler()(filter, path);
    // Cancelling returns an empty string, and *path then keeps its old value.
    const QString chosen = QFileDialog::getOpenFileName(parent, QString(), *path, filter);
    if (chosen.isEmpty())
        return false;
    *path = chosen;
    return true;
}

QStringList SettingsPrefixChoices()
{
    CMruSet set;
    QStringList out;
    for (const mru::PrefixRow& row : mru::LoadPrefixes(set, mru::PrefixOrder::ByUse))
        out << row.prefix;
    return out;
}

CSettingsPage::CSettingsPage(int templateId, const QString& caption) : m_nTemplateId(templateId), m_strCaption(caption) {}

CSettingsPage::~CSettingsPage() = default;

void CSettingsPage::Build()
{
    if (m_bBuilt)
        return;
    m_bBuilt = true;
    BuildControls();
}

QString CSettingsPage::Text(unsigned id) const { return vl::strings::DialogText(unsigned(m_nTemplateId), id); }

void CSettingsPage::Create()
{
    if (m_bCreated)
        return;
    m_bCreated = true;
    Build();
    OnInitDialog();
}
