/*
 * Builds the viewer's dial request record, with 48 as name limit.
 */
#include "dialbook/DialRequest.h"

namespace dialbook {

QByteArray MakeDialRequest(const QString& number, const QString& name)
{
    return MakeDialRequestRecord(DIALREQ_DIAL, number, name, 48);
}

}   // namespace dialbook
