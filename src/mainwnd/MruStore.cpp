#include "mainwnd/MruStore.h"

namespace mru {

namespace {

// Opens (or reopens) the set on `filter` and `sort`; a failure is logged under `what`.
bool OpenRows(CMruSet& set, const QString& filter, const QVariantList& params, const QString& sort, const QString& what)
{
    // The set may still be open on an earlier query. Filter, parameters and sort are all
    // overwritten, so nothing of that query leaks into this one.
    set.Close();
    set.m_strFilter = filter;
    set.m_params = params;
    set.m_strSort = sort;
    if (set.Open(vl::db::OpenType::Dynaset))
        return true;
    set.LogError(what);
    return false;
}

QString FlagIs(LONG flag) { return QStringLiteral("Flag = %1").arg(flag); }

}   // namespace

QStringList LoadDialNumbers(CMruSet& set)
{
    QStringList numbers;
    if (!OpenRows(set, FlagIs(kFlagDialNumber), {}, QStringLiteral("MruID DESC"), QStringLiteral("CDialNumberCombo::LoadList")))
        return numbers;
    for (; !set.IsEOF(); set.MoveNext())
        numbers << set.m_MruDialNo;
    set.Close();
    return numbers;
}

bool DeleteDialNumber(CMruSet& set, const QString& text)
{
    const QString what = QStringLiteral("CDialNumberCombo::DeleteNumber");
    if (!OpenRows(set, FlagIs(kFlagDialNumber) + QStringLiteral(" AND MruDialNo = ?"), {text}, QStringLiteral("MruID"), what))
        return false;
    bool ok = true;
    // Delete removes the current row only; with the sort on MruID that is the one with the lowest
    // key. No row at all counts as success.
    if (!set.IsEOF() && !set.Delete()) {
        set.LogError(what);
        ok = false;
    }
    set.Close();
    return ok;
}

bool StoreDialNumber(CMruSet& set, const QString& text)
{
    const QString what = QStringLiteral("CDialNumberCombo::AddNumber");
    // Only recent-number rows count: a prefix or an extension with the same digits is another row.
    if (!OpenRows(set, FlagIs(kFlagDialNumber) + QStringLiteral(" AND MruDialNo = ?"), {text}, {}, what))
        return false;
    bool ok = true;
    // A number already stored is left untouched: it keeps its MruID and so its old place in the
    // newest-first list.
    if (set.IsEOF()) {
        ok = set.AddNew();
        if (ok) {
            set.m_MruDialNo = text;
            set.m_Flag = kFlagDialNumber;
            set.SetFieldNull(&set.m_CustomerID);
            set.SetFieldNull(&set.m_Content);
            set.SetFieldNull(&set.m_Param);
            ok = set.Update();
        }
        if (!ok) {
            set.LogError(what);
            // Ends the pending insertion, so the set is not closed in the middle of an edit.
            set.CancelUpdate();
        }
    }
    set.Close();
    return ok;
}

QList<PrefixRow> LoadPrefixes(CMruSet& set, PrefixOrder order)
{
    QList<PrefixRow> rows;
    // Rows without a use count sort last on every engine, as they did in the original store.
    const QString sort = order == PrefixOrder::ByUse
        ? QStringLiteral("CASE WHEN Param IS NULL THEN 1 ELSE 0 END, Param DESC, MruID DESC")
        : QStringLiteral("MruID DESC");
    if (!OpenRows(set, FlagIs(kFlagPrefix), {}, sort, QStringLiteral("CPrefixCombo::LoadList")))
        return rows;
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back({set.m_MruID, set.m_MruDialNo, set.m_Content});
    set.Close();
    return rows;
}

bool SavePrefix(CMruSet& set, LONG id, const QString& prefix, const QString& content, LONG* savedId)
{
    const QString what = QStringLiteral("CPrefixDlg::OnSave");
    bool ok = false;
    if (id != 0) {
        if (!OpenRows(set, QStringLiteral("MruID = %1").arg(id), {}, {}, what))
            return false;
        ok = !set.IsEOF() && set.Edit();
    } else {
        // Id 0 means "new" here, so this filter is meant to select nothing and merely gives AddNew
        // an open set.
        if (!OpenRows(set, QStringLiteral("MruID = 0"), {}, {}, what))
            return false;
        ok = set.AddNew();
        if (ok) {
            set.m_Flag = kFlagPrefix;
            set.SetFieldNull(&set.m_CustomerID);
            // Without a use count the new prefix sorts behind the counted ones in ByUse order.
            set.SetFieldNull(&set.m_Param);
        }
    }
    if (ok) {
        set.m_MruDialNo = prefix;
        set.m_Content = content;
        ok = set.Update();
        if (!ok) {
            set.LogError(what);
            set.CancelUpdate();
        }
    }
    // The new key is fetched before the set is closed. On failure `savedId` keeps its old value.
    if (ok && savedId)
        *savedId = id != 0 ? id : static_cast<LONG>(set.GetLastInsertId().toLongLong());
    set.Close();
    return ok;
}

bool DeletePrefix(CMruSet& set, LONG id)
{
    const QString what = QStringLiteral("CPrefixDlg::OnDelete");
    // The flag in the filter keeps the id of a recent-number row from deleting that row.
    if (!OpenRows(set, QStringLiteral("MruID = %1 AND %2").arg(id).arg(FlagIs(kFlagPrefix)), {}, {}, what))
        return false;
    bool ok = !set.IsEOF();
    if (ok && !set.Delete()) {
        set.LogError(what);
        ok = false;
    }
    set.Close();
    return ok;
}

}   // namespace mru
