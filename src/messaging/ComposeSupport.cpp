#include "messaging/ComposeSupport.h"

#include "core/VelmoraApp.h"
#include "data/RecordingNames.h"
#include "mainwnd/RecorderDlg.h"
#include "messaging/NotifierWindows.h"
#include "platform/strings/FormatFill.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <mutex>

namespace {

// The stand-in box: an editable combo box whose entries keep a value and a kind beside the text.
class CPlainRecipientBox final : public IRecipientBox {
public:
    CPlainRecipientBox(QWidget* parent, int mode) : m_nMode(mode), m_box(new QComboBox(parent))
    {
        m_box->setEditable(true);
        m_box->setInsertPolicy(QComboBox::NoInsert);
    }
    ~CPlainRecipientBox() override { delete m_box; }

    QWidget* Widget() override { return m_box; }
    int AddEntry(const QString& text, const QString& value, char kind) override
    {
        if (value.isEmpty())
            m_entries.append({text, text, '?'});
        else
            m_entries.append({text, value, kind});
        m_box->addItem(text);
        m_box->setCurrentIndex(m_box->count() - 1);
        return m_box->count() - 1;
    }
    void CommitTypedText() override
    {
        const QString text = m_box->currentText();
        if (text.isEmpty())
            return;
        if ((m_nMode == kBoxTo || m_nMode == kBoxCc) && !text.contains(QLatin1Char('@')))
            return;
        if (m_box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0)
            return;
        AddEntry(text, QString(), '?');
    }
    void RemoveAll() override
    {
        m_entries.clear();
        m_box->clear();
    }
    QList<RecipientEntry> Entries() const override { return m_entries; }
    QString EditText() const override { return m_box->currentText(); }
    void SetEditText(const QString& text) override { m_box->setEditText(text); }

private:
    int m_nMode;
    QComboBox* m_box;
    QList<RecipientEntry> m_entries;
};

std::mutex g_hookLock;
RecipientBoxFactory g_boxFactory;
RecipientPickerHandler g_picker;
VoiceRecorderHandler g_recorder;
AttachFileDialogHandler g_attachDialog;
PrefixSource g_prefixSource;

template <class T>
T Hook(const T& hook)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    return hook;
}

}   // namespace

void SetRecipientBoxFactory(RecipientBoxFactory factory)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_boxFactory = std::move(factory);
}

std::unique_ptr<IRecipientBox> MakeRecipientBox(QWidget* parent, int mode)
{
    if (const RecipientBoxFactory factory = Hook(g_boxFactory))
        if (std::unique_ptr<IRecipientBox> box = factory(parent, mode))
            return box;
    return std::make_unique<CPlainRecipientBox>(parent, mode);
}

void SetRecipientPickerHandler(RecipientPickerHandler handler)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_picker = std::move(handler);
}

bool RunRecipientPicker(QWidget* caller, int mode, QList<RecipientEntry>* to, QList<RecipientEntry>* cc)
{
    const RecipientPickerHandler picker = Hook(g_picker);
    return picker && picker(caller, mode, to, cc);
}

void PickRecipients(QWidget* caller, int mode, IRecipientBox* to, IRecipientBox* cc)
{
    QList<RecipientEntry> toList = to->Entries();
    QList<RecipientEntry> ccList = cc ? cc->Entries() : QList<RecipientEntry>();
    if (!RunRecipientPicker(caller, mode, &toList, cc ? &ccList : nullptr))
        return;
    to->RemoveAll();
    for (const RecipientEntry& e : toList)
        to->AddEntry(e.text, e.value, e.kind);
    if (!cc)
        return;
    cc->RemoveAll();
    for (const RecipientEntry& e : ccList)
        cc->AddEntry(e.text, e.value, e.kind);
}

void SetVoiceRecorderHandler(VoiceRecorderHandler handler)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_recorder = std::move(handler);
}

bool RunVoiceRecorder(QWidget* parent, const QString& file, bool allowRecord, QString* result)
{
    if (const VoiceRecorderHandler recorder = Hook(g_recorder))
        return recorder(parent, file, allowRecord, result);
    auto* dlg = new CRecorderDlg(parent);
    dlg->SetFileName(file);
    dlg->m_bAllowRecord = allowRecord ? TRUE : FALSE;
    const bool ok = dlg->DoModal() == QDialog::Accepted;
    if (ok && result)
        *result = dlg->GetFileName();
    delete dlg;
    return ok;
}

void SetAttachFileDialogHandler(AttachFileDialogHandler handler)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_attachDialog = std::move(handler);
}

bool RunAttachFileDialog(QWidget* parent, QString* path)
{
    if (const AttachFileDialogHandler dialog = Hook(g_attachDialog))
        return dialog(parent, path);
    const QString chosen = QFileDialog::getOpenFileName(parent, QString(), QString(), QStringLiteral("All files (*)"));
    if (chosen.isEmpty())
        return false;
    *path = chosen;
    return true;
}

void SetOutsideLinePrefixSource(PrefixSource source)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_prefixSource = std::move(source);
}

QStringList OutsideLinePrefixes()
{
    const PrefixSource source = Hook(g_prefixSource);
    return source ? source() : QStringList();
}

QString SendNowText()
{
    const int language = theApp.m_nLanguage;
    return language == 9 || language == 22 ? QStringLiteral("Now") : QString::fromUtf8("즉시");
}

QString FormatSendTime(const QDateTime& t)
{
    return QStringLiteral("%1 %2").arg(vl::strings::FillTimeFormat(vl::strings::LoadString(IDS_PROGRAM_DATE_FORMAT), t),
                                       vl::strings::FillTimeFormat(vl::strings::LoadString(IDS_PROGRAM_TIME_FORMAT), t));
}

QStringList MailAddressesOf(const QList<RecipientEntry>& entries)
{
    QStringList out;
    for (const RecipientEntry& e : entries) {
        if (e.kind == 'G')
            out << CStampMailNotifyWnd::SplitAddressList(e.value);
        else
            out << e.value;
    }
    return out;
}

QString JoinValues(const QList<RecipientEntry>& entries)
{
    QStringList values;
    for (const RecipientEntry& e : entries)
        values << e.value;
    return values.join(QLatin1Char(';'));
}

QString JoinTexts(const QList<RecipientEntry>& entries)
{
    QStringList texts;
    for (const RecipientEntry& e : entries)
        texts << e.text;
    return texts.join(QLatin1Char(';'));
}
