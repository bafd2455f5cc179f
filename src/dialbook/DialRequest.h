#pragma once
#include "core/DialRequest.h"

#include <QByteArray>
#include <QString>

namespace dialbook {

// The viewer's request to dial `number` (at most 29 characters) for `name` (at most 48); the
// resident-number field stays empty. Texts are cut at whole characters.
QByteArray MakeDialRequest(const QString& number, const QString& name);

}   // namespace dialbook
