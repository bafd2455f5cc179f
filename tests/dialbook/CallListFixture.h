/*
 * Writes customers and calls straight into the database, drives the viewer's search bar, and reads
 * back what the list and the totals bar show. A test adds its calls first, then showCalls starts
 * the viewer and searches; search, countText and totalText work on the frame this leaves behind,
 * so they need a viewer that started. Message boxes are kept in boxes in the order shown, and each
 * gets the current answer, which a test may change between commands.
 */
#pragma once
#include "DialbookFixture.h"
#include "dialbook/CallLists.h"
#include "dialbook/DialbookDoc.h"
#include "dialbook/DialbookSets.h"
#include "dialbook/DialbookIds.h"
#include "dialbook/DialbookMessage.h"
#include "dialbook/LogBars.h"

#include <QDateEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

// A running viewer over calls the test writes into the real database, with the captioned
// message boxes recorded and answered.
class CallListTest : public DialbookTest {
protected:
    struct Box {
        QString text, caption;
        UINT style;
    };

    void SetUp() override
    {
        DialbookTest::SetUp();
        boxes.clear();
        // The handler holds this fixture's pointer and reads answer at the time of each box, not
        // when it is installed.
        dialbook::SetCaptionedMessageHandler([this](const QString& text, const QString& caption, UINT style) {
            boxes.push_back({text, caption, style});
            return answer;
        });
    }
    void TearDown() override
    {
        // Removed before the base class tears down, so a late box can't reach this fixture through
        // the captured pointer.
        dialbook::SetCaptionedMessageHandler({});
        DialbookTest::TearDown();
    }

    LONG addCustomer(const QString& name, const QString& phone = {}, const QString& mobile = {},
                     const QString& home = {})
    {
        exec("INSERT INTO Customer (Name, JuminID, Phone, Fax, Mobile, Address, HomePhone, Email, Notes, "
             "GreetingFile, BellFile, CallReject) VALUES (?, '', ?, '', ?, '', ?, '', '', '', '', 0)",
             {name, phone, mobile, home});
        return rows("SELECT max(CustomerID) FROM Customer").value(0).value(0).toInt();
    }
    // The end is start plus duration: 09:26:53 with 75 seconds ends at 09:28:08. With customer 0
    // the list shows the given name, otherwise the customer's.
    void addIncoming(const QDateTime& start, int duration, LONG customer, const QString& number,
                     const QString& name, int flag = 0)
    {
        exec("INSERT INTO CallerLog (StartDateTime, EndDateTime, Duration, CustomerID, CallerID, CallerName, "
             "CallKind, CallMoney, CallFlag) VALUES (?, ?, ?, ?, ?, ?, '0', 0, ?)",
             {start, start.addSecs(duration), duration, customer, number, name, flag});
    }
    LONG addOutgoing(const QDateTime& start, int duration, LONG customer, const QString& number,
                     const QString& user = "USER")
    {
        exec("INSERT INTO Dialbook (CustomerID, DialedNo, StartDateTime, EndDateTime, Duration, CallKind, "
             "CallMoney, CallUser) VALUES (?, ?, ?, ?, ?, '0', 0, ?)",
             {customer, number, start, start.addSecs(duration), duration, user});
        // The highest key is the row just added, as long as nothing else inserts meanwhile.
        return rows("SELECT max(DialbookgingID) FROM Dialbook").value(0).value(0).toInt();
    }

    // Starts the viewer and lists the period in the given direction (0 outgoing, 1 incoming).
    CCallListView* showCalls(int direction, const QDateTime& from, const QDateTime& to)
    {
        frame = startViewer();
        if (!frame)
            return nullptr;
        // The viewer starts on the outgoing list, so only incoming needs a click, and before the
        // search, which fills the active view.
        if (direction == 1)
            QTest::mouseClick(frame->m_wndSearchBar->m_ctlIncoming, Qt::LeftButton);
        search(from, to);
        return frame->GetActiveView();
    }
    void search(const QDateTime& from, const QDateTime& to)
    {
        CLogSearchBar* bar = frame->m_wndSearchBar;
        bar->m_ctlFromDate->setDate(from.date());
        bar->m_ctlFromTime->setTime(from.time());
        bar->m_ctlToDate->setDate(to.date());
        bar->m_ctlToTime->setTime(to.time());
        frame->OnCommand(dialbook::ID_LOG_SEARCH);
        // Loading goes on after the command returns; without the wait a test could read old rows
        // or totals.
        frame->GetActiveView()->WaitUntilLoaded();
    }
    QString countText() const { return frame->m_wndTotalsBar->GetItemText(CLogTotalsBar::IDC_COUNT); }
    QString totalText() const { return frame->m_wndTotalsBar->GetItemText(CLogTotalsBar::IDC_TOTAL_TIME); }
    static QString header(const CCallListView* view, int column)
    {
        return view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    static QVariant cell(const CCallListView* view, int row, int column, int role)
    {
        return view->model()->index(row, column).data(role);
    }
    static QStringList rowTexts(const CCallListView* view, int row)
    {
        QStringList texts;
        // Hidden columns count too, so the customer id is the last text.
        for (int c = 0; c < view->model()->columnCount(); ++c)
            texts << view->GetItemText(row, c);
        return texts;
    }
    static void selectRows(CCallListView* view, std::initializer_list<int> rows)
    {
        view->SelectRows(std::vector<int>(rows));
    }

    dialbook::CMainFrame* frame = nullptr;
    std::vector<Box> boxes;
    int answer = IDOK;
};
