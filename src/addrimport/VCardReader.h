#pragma once
#include "addrimport/ImportContact.h"

#include <QByteArray>

namespace addrimport {

// True when the file's first text is a vCard's BEGIN line.
bool LooksLikeVCard(const QByteArray& bytes);

// The contacts of a vCard file (versions 2.1, 3.0 and 4.0: folded lines, quoted-printable and
// base64 values, CHARSET parameters, TYPE parameters in every version's form), without its
// byte-order mark. Contacts that hold nothing the address book keeps are left out.
ContactFile ReadVCards(const QByteArray& bytes);

}   // namespace addrimport
