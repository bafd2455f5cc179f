#pragma once
#include "data/MessageSets.h"
#include "platform/WinTypes.h"

#include <QComboBox>
#include <QString>
#include <QStringList>

class QMenu;
struct LineState;

// The entry to pick for a text: the first entry that begins with it, ignoring case, searched
// from the second entry to the last and then the first. -1 when none does.
int FindEntryStartingWith(const QStringList& entries, const QString& text);

// The characters the telephone dials for a list entry or a typed text: the text up to its first
// "(" (the customer's name goes), with only '0' to '9', '*', '#' and ',' (a pause) kept.
QString DialDigits(const QString& text);

// The touch tone of a typed character: '0' to '9', '*' and '#' are tones, anything else is 0.
char TouchToneOf(QChar ch);
// Whether a typed character goes to the telephone: the line is taken or the handset is off the
// hook, and not while the line is idle before any ring of this call.
bool TouchToneAllowed(const LineState& line);

// Keys that move the caret or delete (and the other non-character keys of the same range):
// after one of them the next change of the text neither completes nor sends a tone. Shift
// is not one of them, so '*' and '#' typed with it still are.
bool IsEditingKey(int qtKey);

// The number box of the main window: the recent numbers (newest first, at most 30, kept in
// MRUInfo), completion of a typed number from them, and touch tones of what is typed during a
// call. UI thread only.
class CDialNumberCombo : public QComboBox {
    Q_OBJECT
public:
    enum { IDR_MENU = 137,
           kTextLimit = 50 };

    explicit CDialNumberCombo(QWidget* parent = nullptr);
    ~CDialNumberCombo() override;

    // Makes the box a visible drop-down over `rect` of `parent` with control id `id`, its text
    // limited to 50 characters.
    BOOL Create(const QRect& rect, QWidget* parent, UINT id);
    void SetLimitText(int characters);

    // Fills the list with every recent number, newest first.
    void LoadList();
    // Records a number dialled by any road of the program. FALSE when it holds nothing but
    // blanks; TRUE once recorded (or when the list holds it already).
    BOOL AddNumber(const QString& number);
    // The dial string of an entry or typed text, with the outside-line prefix in front when
    // asked for (not in internet-phone mode while the internet-phone key mode is on).
    static QString GetDialString(const QString& text, BOOL prefix);
    // The keypad's characters, as if typed; other characters are ignored.
    void TypeKey(char ch);
    // Command 328: deletes the shown recent number from the list and from MRUInfo.
    void DeleteSelectedNumber();

    QStringList Entries() const;
    QMenu* GetPopupMenu() const { return m_menu; }

    int m_nMaxItems = 30;
    QString m_strCurrent;   // the entry being added
    QString m_strDropped;   // the entry last pushed out of the list
    QString m_strTone;      // the touch tone last sent
    int m_nKeyFlag = 0;     // 100 after an editing key: suppresses the next completion and tone

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void SetupEdit();
    void BuildMenu();
    void OnEditChange();
    void SendTouchTone(QChar ch);
    void ShowPopupMenu(const QPoint& globalPos);
    void OnMenuCommand(UINT id);
    void ShowEntry(int index);

    CMruSet m_rsMru;
    QMenu* m_menu = nullptr;
};
