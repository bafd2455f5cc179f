/*
 * Holds the rules for a contact's fields, whichever reader fills them: where a number goes, which
 * numbers identify the contact, how a name is put together and how an error is worded.
 */
#include "addrimport/ImportContact.h"

#include "addrimport/ImportTexts.h"
#include "data/CustomerSet.h"
#include "platform/strings/StringTable.h"

void ImportContact::AddNumber(NumberKind kind, const QString& number)
{
    const QString value = number.trimmed();
    if (value.isEmpty())
        return;
    // Only the first fax is kept, and a fax never moves into a phone field, where it would count
    // for recognising callers.
    if (kind == NumberKind::Fax) {
        if (fax.isEmpty())
            fax = value;
        return;
    }
    // The result depends on the order of calls: two mobiles fill `mobile` and `phone`, so a phone
    // number added next lands in `homePhone` and a fourth number is dropped.
    QString* order[3];
    switch (kind) {
    case NumberKind::Mobile:
        order[0] = &mobile, order[1] = &phone, order[2] = &homePhone;
        break;
    case NumberKind::Home:
        order[0] = &homePhone, order[1] = &phone, order[2] = &mobile;
        break;
    default:
        order[0] = &phone, order[1] = &homePhone, order[2] = &mobile;
        break;
    }
    for (QString* field : order) {
        if (field->isEmpty()) {
            *field = value;
            return;
        }
    }
}

bool ImportContact::IsEmpty() const
{
    for (const QString* f : {&name, &phone, &mobile, &homePhone, &fax, &email, &address, &notes})
        if (!f->trimmed().isEmpty())
            return false;
    return true;
}

QStringList ImportContact::NumberDigits() const
{
    QStringList out;
    for (const QString* number : {&phone, &mobile, &homePhone}) {
        const QString digits = CCustomerSet::StripNonDigits(*number);
        // The same number in two fields counts once, even when punctuated differently.
        if (!digits.isEmpty() && !out.contains(digits))
            out << digits;
    }
    return out;
}

namespace {

// Tests for Hangul, CJK ideographs and Japanese kana; one such character is enough.
bool IsCjk(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0xAC00 && u <= 0xD7A3) || (u >= 0x1100 && u <= 0x11FF) || (u >= 0x3130 && u <= 0x318F) ||
            (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3040 && u <= 0x30FF))
            return true;
    }
    return false;
}

}   // namespace

QString ComposeName(const QString& family, const QString& given, const QString& middle)
{
    const QString f = family.trimmed(), g = given.trimmed(), m = middle.trimmed();
    if (IsCjk(f + g + m))
        return f + g + m;
    // Empty parts are skipped so that no double blanks appear: "Ana" and "Silva" without a middle
    // name give "Ana Silva".
    QStringList parts;
    for (const QString& p : {g, m, f})
        if (!p.isEmpty())
            parts << p;
    return parts.join(QLatin1Char(' '));
}

ImportError ImportError::At(int line, unsigned id, const QStringList& args)
{
    QString text = vl::strings::LoadString(id);
    // Each call fills the lowest-numbered marker left, so `args` must follow the order of the
    // markers.
    for (const QString& a : args)
        text = text.arg(a);
    return {line, text};
}

QString ImportError::Message() const
{
    if (line <= 0)
        return text;
    // The two-argument form fills both markers in one pass, so a "%1" inside `text` is not
    // replaced.
    return vl::strings::LoadString(addrimport::IDS_LINE).arg(QString::number(line), text);
}
