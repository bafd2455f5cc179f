#pragma once
#include "addrimport/ImportContact.h"

#include <QByteArray>

namespace addrimport {

// The contacts of comma-separated text with a header row (RFC 4180 quoting; UTF-8 without its
// byte-order mark). The header names the columns in the words of the common address programs,
// of this address book and of its languages; a first line with more semicolons or tabs than
// commas separates by those. Rows that hold nothing the address book keeps are left out.
ContactFile ReadCsv(const QByteArray& bytes);

}   // namespace addrimport
