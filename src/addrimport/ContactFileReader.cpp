/*
 * Reads a file whole, strips the byte-order mark before the format is tested, and hands the bytes
 * to the vCard or CSV reader.
 */
#include "addrimport/ContactFileReader.h"

#include "addrimport/CsvReader.h"
#include "addrimport/ImportTexts.h"
#include "addrimport/TextDecode.h"
#include "addrimport/VCardReader.h"

#include <QFile>

namespace addrimport {

ContactFile ReadContactBytes(const QByteArray& raw)
{
    const QByteArray bytes = WithoutByteOrderMark(raw);
    ContactFile file = LooksLikeVCard(bytes) ? ReadVCards(bytes) : ReadCsv(bytes);
    // The CSV reader returns a header without rows as ok and empty; here that becomes an error.
    if (file.ok && file.contacts.isEmpty())
        return ContactFile::Failed(ImportError::At(0, IDS_NO_CONTACTS));
    return file;
}

ContactFile ReadContactFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ContactFile::Failed(ImportError::At(0, IDS_CANNOT_READ, {path}));
    return ReadContactBytes(f.readAll());
}

}   // namespace addrimport
