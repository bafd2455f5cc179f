// libFuzzer entry over a language pack file: the pack reader, and every text it gives filled
// as the program fills them (numbers, texts, times), also once loaded as the active pack.
#include "FuzzScratch.h"
#include "platform/strings/FormatFill.h"
#include "platform/strings/StringTable.h"

#include <QDateTime>
#include <QMap>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace strings = vl::strings;
    const QString path = velmora::fuzz::WriteScratch(QStringLiteral("RcFuzz.lang"), data, size);
    QMap<unsigned, QString> table;
    QString error;
    if (!strings::ReadPack(path, &table, &error))
        return 0;
    const QDateTime t(QDate(2026, 12, 18), QTime(10, 15, 30));
    QString out;
    for (const QString& text : std::as_const(table)) {
        strings::FillFormat(text, {2026, 12, 18, 10, 15, 30}, &out);
        strings::FillFormat(text, {"2026", "12", "18", "10", "15", "30"}, &out);
        strings::FillFormat(text, {7}, &out);
        strings::FillTimeFormat(text, t);
    }
    if (strings::LoadLanguagePack(velmora::fuzz::ScratchFolder(), QStringLiteral("RcFuzz"))) {
        strings::FormatString(61270, {12, 18, 2026, 10, 15, 30}, QStringLiteral("%02d/%02d/%4d %02d:%02d:%02d"));
        strings::FormatString(61271, {"12", "18", "2026", "10", "15", "30"});
        strings::FormatString(62073, {42});
        strings::FormatString(61451, {"Hong"});
        strings::UnloadLanguagePack();
    }
    return 0;
}
