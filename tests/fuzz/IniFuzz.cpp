// libFuzzer entry over an ini file (Velmora.ini and the skin file share the reader): every section
// and key listed is read, and a value written into a listed section must read back as written.
#include "FuzzScratch.h"
#include "platform/profile/Profile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString file = velmora::fuzz::WriteScratch(QStringLiteral("Velmora.ini"), data, size);
    const DWORD bufferSize = size > 0 ? DWORD(data[0] % 64) + 1 : 255;
    const QStringList sections = vl::GetPrivateProfileSectionNames(file);
    int reads = 0;
    for (const QString& section : sections) {
        for (const QString& key : vl::GetPrivateProfileKeys(section, file)) {
            QString value;
            vl::GetPrivateProfileString(section, key, QStringLiteral("default "), &value, bufferSize, file);
            vl::GetPrivateProfileInt(section, key, -1, file);
            if (++reads > 64)
                break;
        }
    }
    const QString section = sections.isEmpty() ? QStringLiteral("Device Info") : sections.first();
    const QString key = QStringLiteral("Fuzz Key");
    if (vl::WritePrivateProfileString(section, key, QStringLiteral("written"), file)) {
        QString back;
        vl::GetPrivateProfileString(section, key, QString(), &back, 255, file);
        if (back != QLatin1String("written"))
            std::abort();   // a write that reports success must read back
        if (!vl::GetPrivateProfileKeys(section, file).contains(key, Qt::CaseInsensitive))
            std::abort();
        vl::WritePrivateProfileString(section, key, QString(), file);
        vl::GetPrivateProfileString(section, key, QStringLiteral("gone"), &back, 255, file);
        if (back != QLatin1String("gone"))
            std::abort();   // and a delete must take it away
    }
    return 0;
}
