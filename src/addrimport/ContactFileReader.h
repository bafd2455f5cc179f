#pragma once
#include "addrimport/ImportContact.h"

#include <QString>

namespace addrimport {

// The contacts of a vCard or CSV file, told apart by their text.
ContactFile ReadContactFile(const QString& path);
ContactFile ReadContactBytes(const QByteArray& bytes);

}   // namespace addrimport
