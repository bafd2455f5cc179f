#include "addrimport/ContactFileReader.h"

#include "addrimport/CsvReader.h"
#include "addrimport/ImportTexts.h"
#include "addrimport/TextDecode.h"
#include "addrimport/VCardReader.h"
#include "platform/strings/StringTable.h"

#include <QFile>

namespace addrimport {

ContactFile ReadContactBytes(const QByteArray& raw)
{
    const QByteArray bytes = WithoutByteOrderMark(raw);
    ContactFile file = LooksLikeVCard(bytes) ? ReadVCards(bytes) : ReadCsv(bytes);
    if (file.ok && file.contacts.isEmpty()) {
        file.ok = false;
        file.error = {0, vl::strings::LoadString(IDS_NO_CONTACTS)};
    }
    return file;
}

ContactFile ReadContactFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ContactFile file;
        file.ok = false;
        file.error = {0, vl::strings::LoadString(IDS_CANNOT_READ).arg(path)};
        return file;
    }
    return ReadContactBytes(f.readAll());
}

}   // namespace addrimport
