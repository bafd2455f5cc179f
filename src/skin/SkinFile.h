#pragma once
// Reading the skin file: an ini file of screen images and numbered element entries whose values
// are comma-separated fields. Nothing here needs a window.
#include "platform/WinTypes.h"

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringView>

using COLORREF = DWORD;   // 0x00BBGGRR

namespace vl::skin {

constexpr DWORD kValueBufferSize = 2048;      // one value: at most 2047 characters
constexpr DWORD kKeyListBufferSize = 16384;   // a section's key names, each with its terminator
constexpr int kMaxFieldLength = 255;
constexpr int kMaxFaceLength = 31;

// Takes the first field off `rest`: the text up to the next comma (cut to 255 characters),
// trimmed; the field and its comma leave `rest`. The last field runs to the end.
QString TakeField(QString* rest);
// Leading decimal number: blanks, an optional sign, digits; 0 when there are no digits.
int FieldNumber(QStringView field);
int TakeNumber(QString* rest);
// Four fields x, y, width, height: the rectangle from (x, y) to (x + width, y + height).
QRect TakeRect(QString* rest);
// Three fields r, g, b, each taken modulo 256.
COLORREF TakeColor(QString* rest);
// A flag "starts with" a letter when its first character is exactly that (upper-case) letter.
bool StartsWithFlag(QStringView field, QChar letter);

QColor ColorFromColorRef(COLORREF color);

// The screen section's image names ("Main" defaults to empty, the others to Main's value).
struct ScreenImages {
    QString main;
    QString mask;
    QString over;
    QString down;
    QString disabled;
    QString selected;
};
ScreenImages ReadScreenSection(const QString& file, const QString& section);

// One value of the skin file, as the file reader gives it (at most 2047 characters).
QString ReadSkinValue(const QString& file, const QString& section, const QString& key, const QString& defaultValue);

// The number of keys a section has (whatever their names), as many as the key-list buffer holds.
int CountSectionKeys(const QString& file, const QString& section);

// The usable entries of an element section: for n keys, the values under "1" .. "n" in that
// order, empty or missing ones left out. An empty section name gives none.
struct SkinEntry {
    int number = 0;
    QString value;
};
QList<SkinEntry> ReadSectionEntries(const QString& file, const QString& section);

// A button entry. Fields 2 to 5 that make a non-empty rectangle give the cut form (looks cut
// from the screen images under the rectangle), else the file form (one image file per look).
enum Look { LookNormal = 0,
            LookOver = 1,
            LookDown = 2,
            LookDisabled = 3,
            LookCount = 4 };
struct ButtonEntry {
    QString name;
    bool cutForm = false;
    QRect rect;
    QString images[LookCount];   // file form only
    QString tooltip;
    bool isStatic = false;
};
ButtonEntry ParseButtonEntry(QString value);

struct TextEntry {
    QString name;
    QString face;         // at most 31 characters
    int weight = 400;     // 700 for a bold flag starting with "T"
    bool italic = true;   // upright only for a flag starting with "F"
    int height = 0;       // font height in logical units, as the file gives it
    COLORREF color = 0;
    QRect rect;
    QString alignment;     // "R", "L" or anything else (centred)
    bool styleM = false;   // "M": the extra button style, no effect on drawing
    COLORREF color2 = 0;   // read, not used
    QString text;
};
TextEntry ParseTextEntry(QString value);

// The text font: a positive height is the cell height (ascent + descent), a negative one the
// character height, 0 the default size.
QFont MakeTextFont(const TextEntry& entry);

struct ControlEntry {
    int number = 0;
    int id = 0;
    QRect rect;
};
ControlEntry ParseControlEntry(int number, QString value);

// The folder of the skin file's full path, ending in "/": image names are appended as written.
QString SkinFolder(const QString& skinFile);

}   // namespace vl::skin
