// libFuzzer entry over a skin file: its screen section and every element entry of each section,
// parsed as button, text and control entries.
#include "FuzzScratch.h"
#include "platform/profile/Profile.h"
#include "skin/SkinFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace skin = vl::skin;
    const QString file = velmora::fuzz::WriteScratch(QStringLiteral("Skin.ini"), data, size);
    skin::ReadScreenSection(file, QStringLiteral("Main"));
    int entries = 0;
    for (const QString& section : vl::GetPrivateProfileSectionNames(file)) {
        skin::ReadScreenSection(file, section);
        skin::CountSectionKeys(file, section);
        for (const skin::SkinEntry& e : skin::ReadSectionEntries(file, section)) {
            skin::ParseButtonEntry(e.value);
            skin::ParseTextEntry(e.value);
            skin::ParseControlEntry(e.number, e.value);
            if (++entries > 256)
                return 0;
        }
    }
    return 0;
}
