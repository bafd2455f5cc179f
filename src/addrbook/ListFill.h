#pragma once
// An address list filled from a read made apart from the window: a few rows are read in place;
// an office's rows are read on a thread of their own under the wait cursor, so the window keeps
// answering, and handed to the list's model at once. UI thread only.
#include "addrbook/AddrListModel.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace vl::db {
class BackgroundRead;
struct ConnectInfo;
}

class CListFill {
public:
    using Read = std::function<std::vector<AddrListRow>()>;

    // Starts the read; the rows, in the order read, go to the end of `model`.
    CListFill(CAddrListModel* model, Read read, bool inPlace);
    // A read still running is dropped (waited for).
    ~CListFill();
    CListFill(const CListFill&) = delete;
    CListFill& operator=(const CListFill&) = delete;

    bool IsDone() const { return m_bDone; }
    // Lists every row now, waiting for the read when needed.
    void Finish();
    // Runs `f` once every row is listed (now, when they are).
    void Then(std::function<void()> f);

    // Whether `countSql` (a COUNT of the program's own) finds at most `limit` rows: few enough to
    // read in place. False when the database cannot say.
    static bool FewRows(const vl::db::ConnectInfo& source, const QString& countSql, qint64 limit);

    // Runs on a read apart's thread before it reads, for these lists and the record editor's
    // membership boxes (tests hold the read there to act while the rows are still coming).
    static inline std::function<void()> s_beforeReadApart;
    // `read`, preceded by s_beforeReadApart when it is set and the read is made apart.
    template <class T>
    static std::function<T()> HeldApart(std::function<T()> read, bool inPlace)
    {
        if (inPlace || !s_beforeReadApart)
            return read;
        return [read = std::move(read), before = s_beforeReadApart] {
            before();
            return read();
        };
    }

private:
    void End();

    CAddrListModel* m_pModel;
    std::unique_ptr<vl::db::BackgroundRead> m_read;
    bool m_bDone = false, m_bCursor = false;
    std::vector<std::function<void()>> m_then;
    QObject m_context;   // the read's hand-over goes with the fill
};
