#pragma once
#include <QDateTime>
#include <QString>
#include <initializer_list>

// Texts from a language pack, the database, the telephone or a file are never handed to printf
// or strftime: their placeholders are filled here by replacement, and only with the values the
// caller gives.
namespace vl::strings {

// One value for a placeholder: a whole number (for %d %i %u %x %X %o %c) or a text (for %s).
class FormatArg {
public:
    FormatArg(int v) : m_number(v) {}
    FormatArg(long v) : m_number(v) {}
    FormatArg(long long v) : m_number(v) {}
    FormatArg(unsigned v) : m_number(v) {}
    FormatArg(const QString& v) : m_text(v), m_isText(true) {}
    FormatArg(const char* v) : m_text(QString::fromUtf8(v)), m_isText(true) {}

    bool isText() const { return m_isText; }
    long long number() const { return m_number; }
    const QString& text() const { return m_text; }

private:
    long long m_number = 0;
    QString m_text;
    bool m_isText = false;
};

// Fills a printf-style text: flags "-0 +#", a width and a precision (digits only, never '*'),
// the length letters h l ll q j z t, and the conversions d i u x X o c s and %%. The values are
// taken in order. True when every placeholder found a value of its kind and every value was
// used; otherwise false, and a placeholder without a fitting value (as %n or %p, or one too many)
// stays in the result as it was written.
bool FillFormat(const QString& format, std::initializer_list<FormatArg> args, QString* out);

// The string `id` filled with `args`. A language pack's text that does not fit the values is
// reported once, as the pack's missing texts are, and `fallback` (when empty, the built-in text)
// is filled in its place.
QString FormatString(unsigned id, std::initializer_list<FormatArg> args, const QString& fallback = {});

// Fills the time placeholders %Y (four digits), %y %m %d %H %M %S (two digits) and %% of a text;
// any other '%' and the letter after it stay as they are.
QString FillTimeFormat(const QString& format, const QDateTime& t);

}   // namespace vl::strings
