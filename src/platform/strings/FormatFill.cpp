/*
 * Fills printf-style and strftime-style texts by replacement, so a bad placeholder cannot read a
 * value that was not given. FillFormat walks the text, parseSpec reads each placeholder into a
 * Spec, and render turns that Spec and one value into characters. FormatString puts this on top of
 * the string table and turns to a second text when the first does not fit. FillTimeFormat stands
 * apart and uses none of these steps.
 */
#include "platform/strings/FormatFill.h"
#include "platform/strings/StringTable.h"

namespace vl::strings {

namespace {

struct Spec {
    bool left = false, zero = false, plus = false, space = false, alt = false;
    int width = 0;
    int precision = -1;
    QChar conversion;
};

// Reads one placeholder after its '%' at `i`; on success `i` is left on the conversion letter.
bool parseSpec(const QString& f, qsizetype& i, Spec* s)
{
    constexpr int kMaxWidth = 512;   // no pack line may ask for a huge field
    qsizetype j = i;
    for (; j < f.size(); ++j) {
        const char16_t c = f[j].unicode();
        if (c == u'-')
            s->left = true;
        else if (c == u'0')
            s->zero = true;
        else if (c == u'+')
            s->plus = true;
        else if (c == u' ')
            s->space = true;
        else if (c == u'#')
            s->alt = true;
        else
            break;
    }
    // Clamped at each digit, so a long run of digits cannot overflow the int: "%99999d" gives a
    // width of 512.
    for (; j < f.size() && f[j].isDigit(); ++j)
        s->width = std::min(kMaxWidth, s->width * 10 + f[j].digitValue());
    if (j < f.size() && f[j] == u'.') {
        s->precision = 0;
        for (++j; j < f.size() && f[j].isDigit(); ++j)
            s->precision = std::min(kMaxWidth, s->precision * 10 + f[j].digitValue());
    }
    // Length letters change nothing here: every number is taken as 64 bits.
    while (j < f.size() && QStringView(u"hlqjzt").contains(f[j]))
        ++j;
    // Other letters, such as n or p, and a '*' fail here, as does a text that ends inside the
    // placeholder; i is then left unmoved.
    if (j >= f.size() || !QStringView(u"diuxXocs").contains(f[j]))
        return false;
    s->conversion = f[j];
    i = j;
    return true;
}

QString render(const Spec& s, const FormatArg& a)
{
    QString body;
    QString sign;
    const char16_t c = s.conversion.unicode();
    if (c == u's') {
        body = s.precision >= 0 ? a.text().left(s.precision) : a.text();
    } else if (c == u'c') {
        body = QChar(char16_t(a.number()));
    } else {
        const long long v = a.number();
        const bool isSigned = c == u'd' || c == u'i';
        // Negating in unsigned arithmetic also works for the lowest 64-bit value, where -v would
        // overflow. For the unsigned conversions a negative value wraps: -1 with %x gives sixteen
        // f digits.
        const unsigned long long magnitude =
            isSigned ? (v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v))
                     : static_cast<unsigned long long>(v);
        const int base = (c == u'x' || c == u'X') ? 16 : c == u'o' ? 8
                                                                   : 10;
        body = QString::number(magnitude, base);
        if (c == u'X')
            body = body.toUpper();
        // Precision is the least number of digits: 7 with "%.3d" gives 007, and 0 with "%.0d"
        // gives no digits.
        if (s.precision >= 0)
            body = s.precision == 0 && magnitude == 0 ? QString() : body.rightJustified(s.precision, u'0');
        if (s.alt && base == 16 && magnitude != 0)
            sign = c == u'X' ? QStringLiteral("0X") : QStringLiteral("0x");
        else if (s.alt && base == 8 && !body.startsWith(u'0'))
            body.prepend(u'0');
        if (isSigned)
            sign = v < 0 ? QStringLiteral("-") : s.plus ? QStringLiteral("+")
                : s.space                               ? QStringLiteral(" ")
                                                        : QString();
    }
    // The sign or 0x prefix counts towards the width. "%+06d" with 42: pad = 6 - (1 + 2) = 3,
    // giving +00042, with the zeros between sign and digits. Blanks go before the sign instead.
    const qsizetype pad = s.width - (sign.size() + body.size());
    if (pad <= 0)
        return sign + body;
    if (s.left)
        return sign + body + QString(pad, u' ');
    // A precision turns the zero flag off: "%05.2d" with 7 gives three blanks and 07.
    if (s.zero && c != u's' && c != u'c' && s.precision < 0)
        return sign + QString(pad, u'0') + body;
    return QString(pad, u' ') + sign + body;
}

}   // namespace

// out must not be the string passed as format, because it is emptied before format is read.
bool FillFormat(const QString& format, std::initializer_list<FormatArg> args, QString* out)
{
    out->clear();
    auto next = args.begin();
    bool fits = true;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            *out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            *out += u'%';
            ++i;
            continue;
        }
        // parseSpec moves a copy of the position. On a misfit i stays on the '%', and the loop
        // then copies the rest of the placeholder as plain text.
        qsizetype end = i + 1;
        Spec spec;
        const bool parsed = parseSpec(format, end, &spec);
        const bool wantsText = parsed && spec.conversion == u's';
        // "%s: %d" with the values 7 and 3 gives "%s: 3" and false: the 7 is passed over and %d
        // still gets its 3. A placeholder that cannot be parsed uses up no value.
        if (!parsed || next == args.end() || next->isText() != wantsText) {
            // Kept as written; the text does not fit the values given.
            fits = false;
            *out += format[i];
            if (parsed && next != args.end())
                ++next;   // the value meant for it is passed over, so the rest stay in step
            continue;
        }
        *out += render(spec, *next++);
        i = end;
    }
    return fits && next == args.end();
}

QString FormatString(unsigned id, std::initializer_list<FormatArg> args, const QString& fallback)
{
    QString out;
    if (FillFormat(LoadString(id), args, &out))
        return out;
    ReportPackFault(QStringLiteral("format of string %1").arg(id),
                    QStringLiteral("language pack %1: string %2 does not take its %3 values; the built-in form is used")
                        .arg(LoadedPackName(), QString::number(id), QString::number(args.size())));
    // FillFormat clears out first, so nothing of the failed attempt remains. The result is not
    // checked: a misfit in this text shows as written.
    FillFormat(fallback.isEmpty() ? LoadBuiltinString(id) : fallback, args, &out);
    return out;
}

QString FillTimeFormat(const QString& format, const QDateTime& t)
{
    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        // Steps onto the letter, so the loop goes on after it: "%%Y" gives "%Y", not a year.
        const QChar k = format[++i];
        switch (k.unicode()) {
        case u'Y': out += QString::number(t.date().year()).rightJustified(4, u'0'); break;
        case u'y': out += two(t.date().year() % 100); break;
        case u'm': out += two(t.date().month()); break;
        case u'd': out += two(t.date().day()); break;
        case u'H': out += two(t.time().hour()); break;
        case u'M': out += two(t.time().minute()); break;
        case u'S': out += two(t.time().second()); break;
        case u'%': out += u'%'; break;
        default:
            out += u'%';
            out += k;
            break;
        }
    }
    return out;
}

}   // namespace vl::strings
