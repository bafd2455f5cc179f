#include "messaging/ComposeSupport.h"

#include "core/VelmoraApp.h"
#include "data/RecordingNames.h"
#include "mainwnd/RecorderDlg.h"
#include "messaging/NotifierWindows.h"
#include "platform/SharedHandler.h"
#include "platform/strings/FormatFill.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>

namespace {

// The stand-in box: an editable combo box whose entries keep a value and a kind beside the text.
class CPlainRecipientBox final : public IRecipientBox {
public:
    CPlainRecipientBox(QWidget* parent, int mode) : m_nMode(mode), m_box(new QComboBox(parent))
    {
        m_box->setEditable(true);
        m_box->setInsertPolicy(QComboBox::NoInsert);
    }
    // The combo box also has a Qt parent, which would delete it too, so this object must be
    // destroyed before that parent.
    ~CPlainRecipientBox() override { delete m_box; }

    QWidget* Widget() override { return m_box; }
    int AddEntry(const QString& text, const QString& value, char kind) override
    {
        // An entry without a value uses its text as the value and gets the kind '?', whatever kind
        // was passed.
        if (value.isEmpty())
            m_entries.append({text, text, '?'});
        else
            m_entries.append({text, value, kind});
        // m_entries and the combo items grow and are cleared together, so the returned index fits
        // both.
        m_box->addItem(text);
        m_box->setCurrentIndex(m_box->count() - 1);
        return m_box->count() - 1;
    }
    void CommitTypedText() override
    {
        const QString text = m_box->currentText();
        if (text.isEmpty())
            return;
        // In the To and Cc boxes a text without '@' is not taken as an entry but stays in the edit
        // field. Other modes accept any text.
        if ((m_nMode == kBoxTo || m_nMode == kBoxCc) && !text.contains(QLatin1Char('@')))
            return;
        // A text that is already in the list, compared with case, is not added twice.
        if (m_box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0)
            return;
        AddEntry(text, QString(), '?');
    }
    void RemoveAll() override
    {
        m_entries.clear();
        m_box->clear();
    }
    // Typed text is missing here until CommitTypedText has turned it into an entry.
    QList<RecipientEntry> Entries() const override { return m_entries; }
    QString EditText() const override { return m_box->currentText(); }
    void SetEditText(const QString& text) override { m_box->setEditText(text); }

private:
    int m_nMode;
    QComboBox* m_box;
    QList<RecipientEntry> m_entries;
};

vl::SharedHandler<RecipientBoxFactory> g_boxFactory;
vl::SharedHandler<RecipientPickerHandler> g_picker;
vl::SharedHandler<VoiceRecorderHandler> g_recorder;
vl::SharedHandler<AttachFileDialogHandler> g_attachDialog;
vl::SharedHandler<PrefixSource> g_prefixSource;

}   // namespace

void SetRecipientBoxFactory(RecipientBoxFactory factory)
{
    g_boxFactory.Set(std::move(factory));
}

std::unique_ptr<IRecipientBox> MakeRecipientBox(QWidget* parent, int mode)
{
    if (const RecipientBoxFactory factory = g_boxFactory.Get())
        if (std::unique_ptr<IRecipientBox> box = factory(parent, mode))
            return box;
    return std::make_unique<CPlainRecipientBox>(parent, mode);
}

void SetRecipientPickerHandler(RecipientPickerHandler handler)
{
    g_picker.Set(std::move(handler));
}

bool RunRecipientPicker(QWidget* caller, int mode, QList<RecipientEntry>* to, QList<RecipientEntry>* cc)
{
    const RecipientPickerHandler picker = g_picker.Get();
    return picker && picker(caller, mode, to, cc);
}

void PickRecipients(QWidget* caller, int mode, IRecipientBox* to, IRecipientBox* cc)
{
    // The picker works on copies, so the boxes keep their entries when it is cancelled.
    QList<RecipientEntry> toList = to->Entries();
    QList<RecipientEntry> ccList = cc ? cc->Entries() : QList<RecipientEntry>();
    if (!RunRecipientPicker(caller, mode, &toList, cc ? &ccList : nullptr))
        return;
    // The picker's lists replace the entries and are not added to them, so it must return those
    // that should stay. AddEntry applies its rule for empty values again.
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
    g_recorder.Set(std::move(handler));
}

bool RunVoiceRecorder(QWidget* parent, const QString& file, bool allowRecord, QString* result)
{
    if (const VoiceRecorderHandler recorder = g_recorder.Get())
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
    g_attachDialog.Set(std::move(handler));
}

bool RunAttachFileDialog(QWidget* parent, QString* path)
{
    if (const AttachFileDialogHandler dialog = g_attachDialog.Get())
        return dialog(parent, path);
    const QString chosen = QFileDialog::getOpenFileName(parent, QString(), QString(), QStringLiteral("All files (*)"));
    if (chosen.isEmpty())
        return false;
    *path = chosen;
    return true;
}

void SetOutsideLinePrefixSource(PrefixSource source)
{
    g_prefixSource.Set(std::move(source));
}

QStringList OutsideLinePrefixes()
{
    const PrefixSource source = g_prefixSource.Get();
    return source ? source() : QStringList();
}

QString SendNowText()
{
    const int language = theApp.m_nLanguage;
    // Language numbers 9 and 22 get the English word, all others the Korean one.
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
        // The value of a 'G' entry is a list of addresses and is split, so one entry can yield
        // several. Any other entry yields its value unchanged, even if empty.
        if (e.kind == 'G')
            out << CStampMailNotifyWnd::SplitAddressList(e.value);
        else
            out << e.value;
    }
    return out;
}

// Values "A" and "B" give "A;B", and no entries give an empty string. The value of a 'G' entry
// goes in unsplit.
QString JoinValues(const QList<RecipientEntry>& entries)
{
    QStringList values;
    for (const RecipientEntry& e : entries)
        values << e.value;
    return values.join(QLatin1Char(';'));
}

// Keeps the entry order of JoinValues. An empty text still takes its place between the separators.
QString JoinTexts(const QList<RecipientEntry>& entries)
{
    QStringList texts;
    for (const RecipientEntry& e : entries)
        texts << e.text;
    return texts.join(QLatin1Char(';'));
}
