#include "dialbook/CallLists.h"

#include "platform/db/Database.h"
#include "platform/strings/StringTable.h"

using vl::strings::LoadString;

namespace {

// Each label is quoted on its own, so a comma inside a label does not add a column; the separator
// is added afterwards.
QString joinStrings(std::initializer_list<unsigned> ids, const QString& separator)
{
    QStringList texts;
    for (unsigned id : ids)
        texts << CCallListView::CsvField(LoadString(id));
    return texts.join(separator);
}

}   // namespace

// ---------------------------------------------------------------- incoming calls

QList<CCallListView::Column> CReceiveDialbookView::Columns() const
{
    // The last column has no header and width 0; it carries the customer id for
    // CustomerIdColumn(), here 7.
    return {
        {109, QStringLiteral("   "), 80, Qt::AlignHCenter},
        {108, {}, 150, Qt::AlignLeft},
        {102, {}, 150, Qt::AlignLeft},
        {103, {}, 100, Qt::AlignHCenter},
        {104, {}, 90, Qt::AlignHCenter},
        {105, {}, 90, Qt::AlignHCenter},
        {106, {}, 90, Qt::AlignHCenter},
        {0, {}, 0, Qt::AlignHCenter},
    };
}

bool CReceiveDialbookView::Incoming() const { return true; }

CCallListView::PrintLayout CReceiveDialbookView::GetPrintLayout(int language) const
{
    const bool code18 = language == 18;
    return {TitleId(), code18 ? 2600 : 2100, code18 ? 9000 : 9500, {0, 800, 2800, 5000, 6300, 7500, 8700, code18 ? 9900 : 9800, 11000}, 100, {0, 108, 102, 103, 104, 105, 106, 109}, 0};
}

QString CReceiveDialbookView::ExportHeader() const
{
    // The labels follow list columns 1 to 6, then column 0, in step with ExportLastColumn().
    return joinStrings({108, 102, 103, 104, 105, 106, 109}, QStringLiteral(","));
}

// ---------------------------------------------------------------- outgoing calls

QList<CCallListView::Column> CSendDialbookView::Columns() const
{
    // Column 7 holds the call's user, which pushes the customer id to column 8.
    return {
        {109, QStringLiteral("   "), 80, Qt::AlignHCenter},
        {110, {}, 160, Qt::AlignLeft},
        {102, {}, 160, Qt::AlignLeft},
        {103, {}, 100, Qt::AlignHCenter},
        {104, {}, 90, Qt::AlignHCenter},
        {105, {}, 90, Qt::AlignHCenter},
        {106, {}, 90, Qt::AlignHCenter},
        {107, {}, 80, Qt::AlignHCenter},
        {0, {}, 0, Qt::AlignHCenter},
    };
}

bool CSendDialbookView::Incoming() const { return false; }

CCallListView::PrintLayout CSendDialbookView::GetPrintLayout(int language) const
{
    return {TitleId(), 2600, 9000, {0, 750, 2600, 4600, 5900, 7000, 8100, 9200, language == 18 ? 10300 : 10200}, 400, {0, 110, 102, 103, 104, 105, 106, 107}, 7};
}

QString CSendDialbookView::ExportHeader() const
{
    // Comma alone between the fields, as in the lines below it: a blank after it would begin the
    // next field.
    return joinStrings({110, 102, 103, 104, 105, 106, 107}, QStringLiteral(","));
}
