#pragma once
// What the message dialogs share: their recipient boxes and the recipient picker (both supplied
// by the address book when it is linked in, with plain stand-ins here), the recorder and the
// file-open dialog behind replaceable handlers, and the send-time texts.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// One entry of a recipient box: the shown text, its value and its kind ('U' a customer, 'G' a
// group whose value is its members' addresses joined with ';', '?' typed by the user).
struct RecipientEntry {
    QString text;
    QString value;
    char kind = '?';
    bool operator==(const RecipientEntry&) const = default;
};

// Box modes: 0 To addresses, 1 Cc addresses, 2 telephone numbers, 3 a plain list (attachments,
// whose entries carry no value of their own: the value is the text).
enum RecipientBoxMode { kBoxTo = 0,
                        kBoxCc = 1,
                        kBoxPhone = 2,
                        kBoxPlain = 3 };

class IRecipientBox {
public:
    virtual ~IRecipientBox() = default;
    virtual QWidget* Widget() = 0;
    // Appends an entry; without a value the text itself is the value, with kind '?'.
    virtual int AddEntry(const QString& text, const QString& value, char kind) = 0;
    // The edit text as a typed entry, so that an address typed without Enter counts: modes 0 and
    // 1 when it holds '@', every mode only when no entry equals it.
    virtual void CommitTypedText() = 0;
    virtual void RemoveAll() = 0;   // entries, values and kinds
    virtual QList<RecipientEntry> Entries() const = 0;
    virtual QString EditText() const = 0;
    virtual void SetEditText(const QString& text) = 0;
};

// Makes the recipient box of a dialog. The default is a plain editable combo box.
using RecipientBoxFactory = std::function<std::unique_ptr<IRecipientBox>(QWidget* parent, int mode)>;
void SetRecipientBoxFactory(RecipientBoxFactory factory);
std::unique_ptr<IRecipientBox> MakeRecipientBox(QWidget* parent, int mode);

// The recipient picker: starts with the caller's entries in `to` and `cc` (cc is null for the
// telephone mode 1) and on OK replaces them with the chosen ones. False when cancelled or when
// no picker is installed. Picker modes: 0 compose panel, 1 telephone numbers, 2 send-mail dialog.
using RecipientPickerHandler =
    std::function<bool(QWidget* caller, int mode, QList<RecipientEntry>* to, QList<RecipientEntry>* cc)>;
void SetRecipientPickerHandler(RecipientPickerHandler handler);
bool RunRecipientPicker(QWidget* caller, int mode, QList<RecipientEntry>* to, QList<RecipientEntry>* cc);
// Empties the boxes and refills them from the picker's result; nothing on Cancel.
void PickRecipients(QWidget* caller, int mode, IRecipientBox* to, IRecipientBox* cc);

// The recorder dialog run modally on `file`: recording allowed or play only. True on OK with the
// resulting file in `result`. The default runs CRecorderDlg.
using VoiceRecorderHandler = std::function<bool(QWidget* parent, const QString& file, bool allowRecord, QString* result)>;
void SetVoiceRecorderHandler(VoiceRecorderHandler handler);
bool RunVoiceRecorder(QWidget* parent, const QString& file, bool allowRecord, QString* result);

// The platform's open-file dialog for any file; false when cancelled.
using AttachFileDialogHandler = std::function<bool(QWidget* parent, QString* path)>;
void SetAttachFileDialogHandler(AttachFileDialogHandler handler);
bool RunAttachFileDialog(QWidget* parent, QString* path);

// The outside-line prefixes of the main window's prefix box, "" first. The default gives none.
using PrefixSource = std::function<QStringList()>;
void SetOutsideLinePrefixSource(PrefixSource source);
QStringList OutsideLinePrefixes();

// The send-time text for "at once" in the program's language: "Now" for language codes 9 and
// 22, else "즉시". Any other text means the chosen time.
QString SendNowText();
// "date time" with the program's date (IDS_PROGRAM_DATE_FORMAT) and time (IDS_PROGRAM_TIME_FORMAT) formats.
QString FormatSendTime(const QDateTime& t);

// The recipients of a box for the mail component: a group gives each of its members' addresses,
// every other entry its value.
QStringList MailAddressesOf(const QList<RecipientEntry>& entries);
// The values (plain: the texts) of the entries joined with ';'.
QString JoinValues(const QList<RecipientEntry>& entries);
QString JoinTexts(const QList<RecipientEntry>& entries);
