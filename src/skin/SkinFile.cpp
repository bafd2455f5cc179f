#include "skin/SkinFile.h"

#include "platform/profile/IniText.h"
#include "platform/profile/Profile.h"

#include <QColor>
#include <QFontMetricsF>

namespace vl::skin {

QString TakeField(QString* rest)
{
    QString field;
    // From "ok , 10" this takes "ok" and leaves " 10".
    const qsizetype comma = rest->indexOf(u',');
    if (comma < 0) {
        field = *rest;
        rest->clear();
    } else {
        field = rest->left(comma);
        rest->remove(0, comma + 1);
    }
    // Cut before trimming, so leading blanks count towards the 255 characters. An overlong field
    // has already left `rest` whole, and the next one starts in the right place.
    if (field.size() > kMaxFieldLength)
        field.truncate(kMaxFieldLength);
    return field.trimmed();
}

int FieldNumber(QStringView field)
{
    return int(vl::ini::leadingDecimal(field));
}

int TakeNumber(QString* rest)
{
    return FieldNumber(TakeField(rest));
}

QRect TakeRect(QString* rest)
{
    // Separate statements fix the reading order; as arguments of a single call they could be
    // evaluated in any order.
    const int x = TakeNumber(rest);
    const int y = TakeNumber(rest);
    const int width = TakeNumber(rest);
    const int height = TakeNumber(rest);
    // Corners wrap at 32 bits as the file's numbers do, instead of overflowing.
    const int right = int(DWORD(x) + DWORD(width));
    const int bottom = int(DWORD(y) + DWORD(height));
    // QRect's corner constructor takes inclusive corners, hence the -1: 10,20,100,30 gives right
    // 110 and bottom 50, stored as (109, 49), so width() is 100 and height() 30. A zero width or
    // height makes the rectangle empty.
    return QRect(QPoint(x, y), QPoint(int(DWORD(right) - 1u), int(DWORD(bottom) - 1u)));
}

COLORREF TakeColor(QString* rest)
{
    // The mask wraps out-of-range numbers: 300 becomes 44 and -1 becomes 255.
    const DWORD r = DWORD(TakeNumber(rest)) & 0xFFu;
    const DWORD g = DWORD(TakeNumber(rest)) & 0xFFu;
    const DWORD b = DWORD(TakeNumber(rest)) & 0xFFu;
    // Red goes into the lowest byte: 255,128,0 gives 0x0080FF.
    return r | (g << 8) | (b << 16);
}

bool StartsWithFlag(QStringView field, QChar letter)
{
    return !field.isEmpty() && field.front() == letter;
}

QColor ColorFromColorRef(COLORREF color)
{
    return QColor(int(color & 0xFFu), int((color >> 8) & 0xFFu), int((color >> 16) & 0xFFu));
}

QString ReadSkinValue(const QString& file, const QString& section, const QString& key, const QString& defaultValue)
{
    QString value;
    vl::GetPrivateProfileString(section, key, defaultValue, &value, kValueBufferSize, file);
    return value;
}

ScreenImages ReadScreenSection(const QString& file, const QString& section)
{
    ScreenImages images;
    // Read first, because its value is the default for the names that follow.
    images.main = ReadSkinValue(file, section, "Main", QString());
    images.mask = ReadSkinValue(file, section, "Mask", images.main);
    images.over = ReadSkinValue(file, section, "Over", images.main);
    images.down = ReadSkinValue(file, section, "Down", images.main);
    images.disabled = ReadSkinValue(file, section, "Disabled", images.main);
    images.selected = ReadSkinValue(file, section, "Selected", images.main);
    return images;
}

int CountSectionKeys(const QString& file, const QString& section)
{
    if (section.isEmpty())
        return 0;
    // The names are listed one after another, each with a terminator, and the list ends with one
    // more; a name that no longer fits completely is still listed in part.
    qsizetype used = 0;
    int count = 0;
    for (const QString& key : vl::GetPrivateProfileKeys(section, file)) {
        // A name needs room for at least one character and its terminator. With 16382 used the
        // next name still counts; with 16383 it does not.
        if (used + 2 > qsizetype(kKeyListBufferSize))
            break;
        used += key.size() + 1;
        ++count;
    }
    return count;
}

QList<SkinEntry> ReadSectionEntries(const QString& file, const QString& section)
{
    QList<SkinEntry> entries;
    const int count = CountSectionKeys(file, section);
    // The key count is the upper limit for the numbers tried: keys "1", "2" and "5" make three, so
    // 1 to 3 are looked up and "5" is not reached.
    for (int n = 1; n <= count; ++n) {
        const QString value = ReadSkinValue(file, section, QString::number(n), QString());
        if (!value.isEmpty())
            entries.append({n, value});
    }
    return entries;
}

ButtonEntry ParseButtonEntry(QString value)
{
    ButtonEntry entry;
    entry.name = TakeField(&value);
    // Kept so that the same fields can be read again as image names if they do not form a
    // rectangle.
    const QString afterName = value;
    entry.rect = TakeRect(&value);
    // "ok,10,10,80,20" has an area and is the cut form; in
    // "ok,a.png,b.png,c.png,d.png,10,10,80,20" the names read as 0, so the rectangle is empty and
    // the file form applies.
    entry.cutForm = !entry.rect.isEmpty();
    if (!entry.cutForm) {
        value = afterName;
        for (QString& image : entry.images)
            image = TakeField(&value);
        entry.rect = TakeRect(&value);
    }
    entry.tooltip = TakeField(&value);
    entry.isStatic = StartsWithFlag(TakeField(&value), u'T');
    // The file form's font fields follow; buttons draw no caption.
    return entry;
}

TextEntry ParseTextEntry(QString value)
{
    TextEntry entry;
    entry.name = TakeField(&value);
    entry.face = TakeField(&value).left(kMaxFaceLength);
    entry.weight = StartsWithFlag(TakeField(&value), u'T') ? 700 : 400;
    // A missing or empty flag therefore means italic, whereas a missing bold flag means normal
    // weight.
    entry.italic = !StartsWithFlag(TakeField(&value), u'F');
    entry.height = TakeNumber(&value);
    entry.color = TakeColor(&value);
    entry.rect = TakeRect(&value);
    entry.alignment = TakeField(&value);
    // The whole field must equal "M", unlike the flags, where the first letter decides.
    entry.styleM = TakeField(&value) == u"M";
    entry.color2 = TakeColor(&value);
    // Like other fields it ends at a comma, so the text cannot contain one.
    entry.text = TakeField(&value);
    return entry;
}

QFont MakeTextFont(const TextEntry& entry)
{
    QFont font;
    if (!entry.face.isEmpty())
        font.setFamily(entry.face);
    font.setWeight(entry.weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(entry.italic);
    font.setUnderline(false);
    font.setStrikeOut(false);
    if (entry.height < 0) {
        // Qt's pixel size is the em size, which is what a negative height states.
        font.setPixelSize(-entry.height);
    } else if (entry.height > 0) {
        // A cell height: scale the em size so that ascent + descent come to it.
        QFont probe = font;
        constexpr int kProbe = 100;
        probe.setPixelSize(kProbe);
        const QFontMetricsF metrics(probe);
        const qreal cell = metrics.ascent() + metrics.descent();
        // If ascent and descent add up to 125 at 100 pixels, a cell height of 20 gives 20 * 100 /
        // 125 = 16 pixels.
        const int pixels = cell > 0 ? qRound(entry.height * kProbe / cell) : entry.height;
        // Qt rejects a pixel size of 0 or less, which rounding a tiny height could produce.
        font.setPixelSize(qMax(1, pixels));
    }
    return font;
}

ControlEntry ParseControlEntry(int number, QString value)
{
    ControlEntry entry;
    entry.number = number;
    entry.id = TakeNumber(&value);
    entry.rect = TakeRect(&value);
    return entry;
}

QString SkinFolder(const QString& skinFile)
{
    const qsizetype slash = skinFile.lastIndexOf(u'/');
    // "C:/skins/a.ini" gives "C:/skins/". Only "/" counts as a separator; without one the result
    // is empty and image names are used as they stand.
    return slash < 0 ? QString() : skinFile.left(slash + 1);
}

}   // namespace vl::skin
