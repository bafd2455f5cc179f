#pragma once
#include "DataFixture.h"
#include "Wait.h"
#include "search/DetailBar.h"
#include "search/MainFrame.h"
#include "search/RecordView.h"
#include "search/SearchCondBar.h"

#include <QComboBox>
#include <QTreeView>

// Rows of a search list as the user picks them: one added to the selection, the current row
// moved without touching the selection, and where to click a row.
inline void addToSelection(CSearchView* v, int row)
{
    v->selectionModel()->select(v->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}
inline void markRow(CSearchView* v, int row)
{
    v->selectionModel()->setCurrentIndex(v->model()->index(row, 0), QItemSelectionModel::NoUpdate);
}
inline QPoint rowCentre(CSearchView* v, int row) { return v->visualRect(v->model()->index(row, 0)).center(); }

// An information-search window over a database of a few customers, groups and recordings, on a
// manual clock standing on 5 January 2026.
class SearchTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        vl::setCurrentClock(&clock);
        clock.setLocalTime(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
        theApp.m_nLanguage = 18;
        // A small read is listed before a search returns; a machine busy with other tests may take
        // longer for it than the window waits.
        CSearchView::s_nFirstRowsWaitMs = 10000;
        exec("INSERT INTO Customer (CustomerID, Name, Phone, Mobile, HomePhone, Email, Address) VALUES "
             "(11, '홍길동', '021234567', '010-1111-2222', '02-333-4444', 'hong@example.com', '서울시 중구'),"
             "(12, '100%한국', '0315550000', '', '', '', ''),"
             "(13, '1000한국', '0319990000', '', '', '', ''),"
             "(14, 'a_b', '0411', '', '', '', ''),"
             "(15, 'axb', '0412', '', '', '', ''),"
             "(16, 'Noname', '0513', '', '', '', '')");
        exec("INSERT INTO \"Group\" (GroupID, Name) VALUES (1, '영업부'), (2, '총무부')");
        exec("INSERT INTO GroupInfo (GroupID, CustomerID) VALUES (1, 11), (2, 12)");
        // id, customer, start, end, length, file, size, importance, compressed, sent
        exec("INSERT INTO CallInfo (CallInfoID, CustomerID, StartDate, StartTime, EndDate, EndTime, Duration, WaveFile,"
             " WaveFileSize, Priority, fCompressed, fHaveSentToServer, CallTypeName, Contents) VALUES "
             "(1, 11, '20260105', '093000', '20260105', '093100', 60, '/rec/20260105/a.wav', 1000, 5, 0, 0, '수신', '첫 통화'),"
             "(2, 12, '20260105', '101500', '20260105', '111500', 3600, '/rec/20260105/b.wav', 2000, 3, 1, 1, '발신', ''),"
             "(3, 13, '20260104', '095959', '20260104', '100104', 65, '/rec/20260104/c.wav', 3000, 1, 1, 2, '수신', ''),"
             "(4, 14, '20260103', '110000', '20260103', '110010', 10, '/rec/20260103/d.wav', 500, 2, 99, 0, '수신', ''),"
             "(5, 15, '20260102', '080000', '20260102', '080000', 0, '/rec/20260102/e.wav', 0, 4, 2, 0, '수신', ''),"
             "(6, 999, '20260105', '120000', '20260105', '120005', 5, '/rec/20260105/f.wav', 100, 3, 1, 0, '수신', ''),"
             "(7, 16, '20251231', '100000', '20251231', '100100', 60, '/rec/20251231/g.wav', 100, 3, 1, 0, '수신', '')");
    }
    void TearDown() override
    {
        delete theApp.m_pSearchFrame.load();
        CSearchView::s_nFillBlockRows = 0;
        CSearchView::s_nFirstRowsWaitMs = CSearchView::kFirstRowsWaitMs;
        vl::setCurrentClock(nullptr);
        DataTest::TearDown();
    }

    // Opens the window and waits for its first search.
    search::CMainFrame* open()
    {
        search::CMainFrame* frame = search::OpenSearchFrame();
        EXPECT_NE(frame, nullptr);
        if (!frame)
            return nullptr;
        velmora::test::PumpUntil([&] { return view()->RowCount() > 0 || !messages.isEmpty(); }, 10000);
        return frame;
    }
    search::CMainFrame* frame() const { return theApp.m_pSearchFrame.load(); }
    CSearchCondBar* bar() const { return frame()->m_pSearchBar; }
    CDetailBar* detail() const { return frame()->m_pDetailBar; }
    CVelmoraView* view() const { return frame()->m_pRecordView; }

    // CallInfoIDs of the listed rows, top to bottom.
    QList<int> listedIds() const
    {
        QList<int> ids;
        for (int i = 0; i < view()->RowCount(); ++i)
            ids << view()->ItemText(i, CVelmoraView::kCode).toInt();
        return ids;
    }

    vl::ManualClock clock;
};
