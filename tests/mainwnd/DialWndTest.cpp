#include "MainWndFixture.h"
#include "core/DialRequest.h"
#include "core/ThreadMessages.h"
#include "mainwnd/DialNumberCombo.h"
#include "mainwnd/DialWnd.h"
#include "platform/ipc/Ipc.h"
#include "platform/msg/MessageThread.h"
#include "platform/profile/Profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QtEndian>
#include <mutex>

namespace {

// What the call thread saw: each message with the dial fields as they stood when it arrived.
struct Seen {
    UINT message;
    WPARAM wParam;
    QString number, name, juminId;
};

// The main window as the dial window uses it: its prefix list and its number box.
class HostWindow : public mwtest::RecordingMainWindow {
public:
    QStringList GetPrefixes() const override { return prefixList; }
    BOOL AddRecentNumber(const QString& number) override { return numberBox.AddNumber(number); }
    QStringList prefixList;
    CDialNumberCombo numberBox;
};

class DialWndTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        mwtest::ResetLine();
        g_env.m_line.nLineState = LINE_IDLE;
        theApp.m_fIButton = 0;
        theApp.m_nLanguage = 18;
        g_env.m_pBackMainWnd = &host;
        host.prefixList = {QString(), QStringLiteral("9,"), QStringLiteral("8,")};
        ASSERT_TRUE(callThread.start([this](const vl::ThreadMessage& m) {
            std::lock_guard lock(mutex);
            seen.push_back({m.message, m.wParam, g_env.m_line.strDialNumber.get(), g_env.m_line.strDialName.get(),
                            g_env.m_line.strDialJuminID.get()});
        }));
        theApp.m_nCallThreadId = callThread.threadId();
    }
    void TearDown() override
    {
        wnd.DestroyWindow();
        callThread.quit();
        callThread.wait(10000);
        theApp.m_nCallThreadId = 0;
        theApp.m_fIButton = 0;
        g_env.m_pBackMainWnd = nullptr;
        mwtest::ResetLine();
        g_env.m_line.strDialNumber = QString();
        CDialDlg::s_nInPlaceNames = 2000;
        DataTest::TearDown();
    }

    void addCustomer(const QString& name, const QString& phone, const QString& home, const QString& mobile,
                     const QString& jumin = QString())
    {
        exec("INSERT INTO Customer (Name, JuminID, Phone, HomePhone, Mobile) VALUES (?, ?, ?, ?, ?)",
             {name, jumin, phone, home, mobile});
    }
    QStringList entries(QComboBox* combo) const
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
    // Waits until the call thread has taken everything posted so far.
    std::vector<Seen> seenSoFar()
    {
        callThread.post(WM_NULL);
        velmora::test::PumpUntil([&] {
            std::lock_guard lock(mutex);
            return !seen.empty() && seen.back().message == WM_NULL;
        },
                                 10000);
        std::lock_guard lock(mutex);
        std::erase_if(seen, [](const Seen& s) { return s.message == WM_NULL; });
        return seen;
    }
    // The recent numbers, each without the customer's name that the number box puts after it.
    QStringList recentRows()
    {
        QStringList out;
        for (const QVariantList& r : rows("SELECT MruDialNo FROM MRUInfo WHERE Flag = 1 ORDER BY MruID"))
            out << r[0].toString().section(QLatin1Char('('), 0, 0);
        return out;
    }

    static constexpr UINT WM_NULL = 0;
    HostWindow host;
    vl::MessageThread callThread{QStringLiteral("call")};
    std::mutex mutex;
    std::vector<Seen> seen;
    CDialWnd wnd;
};

// WHEN a customer is chosen and one of the numbers dialled THEN the call thread gets the dial
// with the number built by the options (prefix in front, own area code dropped only from a
// number that begins with it), the customer's name and resident number; the number without
// prefix joins the recent numbers; the window stays open.
TEST_F(DialWndTest, DialsTheChosenCustomersNumber)
{
    addCustomer("홍길동", "02 123 4567", "", "010-9999-0000", "8001011234567");
    addCustomer("Alpha", "031-555-0101", "", "");
    ASSERT_TRUE(wnd.Create());
    wnd.show();
    CDialDlg& dlg = wnd.m_dlg;
    // The reserved customer of callers without an entry is one of them.
    EXPECT_EQ(entries(dlg.NameCombo()), (QStringList{"[Noname]", "Alpha", "홍길동"}));
    EXPECT_EQ(entries(dlg.PrefixCombo()), (QStringList{"8,", "9,"}));   // sorted, without the empty one
    EXPECT_TRUE(dlg.PrefixCheck()->isChecked());
    EXPECT_TRUE(dlg.AreaCodeCheck()->isChecked());
    EXPECT_EQ(dlg.AreaCodeEdit()->text(), "02");

    dlg.SelectCustomer("홍길동");
    EXPECT_EQ(entries(dlg.NumberCombo()), (QStringList{"전화번호 021234567", "휴대전화 010-9999-0000"}));
    EXPECT_EQ(dlg.JuminEdit()->text(), "8001011234567");

    const struct {
        const char* name;
        int entry;
        bool prefix, dropAreaCode;
        QString dialled, recorded;
    } cases[] = {
        {"prefix and area code dropped", 0, true, true, "8,1234567", "1234567"},
        {"no prefix", 0, false, true, "1234567", "1234567"},
        {"area code kept", 0, false, false, "021234567", "021234567"},
        {"number not beginning with it", 1, true, true, "8,01099990000", "01099990000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dlg.NumberCombo()->setCurrentIndex(c.entry);
        dlg.PrefixCheck()->setChecked(c.prefix);
        dlg.AreaCodeCheck()->setChecked(c.dropAreaCode);
        g_env.m_line.nLineState = LINE_IDLE;
        {
            std::lock_guard lock(mutex);
            seen.clear();
        }
        QTest::mouseClick(dlg.DialButton(), Qt::LeftButton);
        const std::vector<Seen> got = seenSoFar();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, TM_CALL_DIAL);
        EXPECT_NE(got[0].wParam, 0u);
        EXPECT_EQ(got[0].number, c.dialled);
        EXPECT_EQ(got[0].name, "홍길동");
        EXPECT_EQ(got[0].juminId, "8001011234567");
        EXPECT_EQ(g_env.m_line.nLineState, LINE_DIAL);
        EXPECT_TRUE(recentRows().contains(c.recorded));
        EXPECT_TRUE(wnd.IsWindow());
        EXPECT_TRUE(wnd.isVisible());
    }
}

// WHEN the line is not idle THEN "걸기" does nothing at all.
TEST_F(DialWndTest, BusyLineDialsNothing)
{
    addCustomer("Kim", "0325551234", "", "");
    ASSERT_TRUE(wnd.Create());
    wnd.m_dlg.SelectCustomer("Kim");
    g_env.m_line.nLineState = LINE_RINGING;
    QTest::mouseClick(wnd.m_dlg.DialButton(), Qt::LeftButton);
    EXPECT_TRUE(seenSoFar().empty());
    EXPECT_EQ(g_env.m_line.nLineState, LINE_RINGING);
    EXPECT_TRUE(recentRows().isEmpty());
}

// WHEN a customer has only a mobile number THEN one entry is offered: the label, a blank and the
// number without its blanks. WHEN no customer exists THEN the lists stay empty, prefixes too.
TEST_F(DialWndTest, NumbersOfACustomerAndAnEmptyAddressBook)
{
    exec("DELETE FROM Customer");
    ASSERT_TRUE(wnd.Create());
    EXPECT_EQ(wnd.m_dlg.NameCombo()->count(), 0);
    EXPECT_EQ(wnd.m_dlg.PrefixCombo()->count(), 0);
    QTest::mouseClick(wnd.m_dlg.CloseButton(), Qt::LeftButton);

    addCustomer("Park", "", "", "010 1234 5678");
    ASSERT_TRUE(wnd.Create());
    wnd.m_dlg.SelectCustomer("Park");
    EXPECT_EQ(entries(wnd.m_dlg.NumberCombo()), QStringList{"휴대전화 01012345678"});
    EXPECT_EQ(wnd.m_dlg.NumberCombo()->currentText(), "휴대전화 01012345678");
    wnd.m_dlg.SelectCustomer("Nobody");   // not listed: no change
    EXPECT_EQ(entries(wnd.m_dlg.NumberCombo()), QStringList{"휴대전화 01012345678"});
}

// WHEN the window is closed with "종료" and built again THEN the options and the position are
// those it had; the numbers and customer last given are offered again.
TEST_F(DialWndTest, ReopenedWindowKeepsItsOptionsAndPosition)
{
    addCustomer("Lee", "0215550000", "", "");
    ASSERT_TRUE(wnd.Create());
    wnd.show();
    EXPECT_EQ(wnd.pos(), QPoint(100, 100));
    wnd.m_dlg.PrefixCheck()->setChecked(false);
    wnd.m_dlg.AreaCodeEdit()->clear();
    QTest::keyClicks(wnd.m_dlg.AreaCodeEdit(), "03a1");   // digits only
    wnd.move(250, 160);
    wnd.m_dlg.SetNumberList({"0311112222", "", "0212345678"});
    wnd.m_dlg.SelectCustomer("Lee");
    QTest::mouseClick(wnd.m_dlg.CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(wnd.IsWindow());
    EXPECT_FALSE(wnd.isVisible());
    EXPECT_EQ(vl::Profile::user().GetProfileInt("UI", "nPrefix", -1), 0);
    EXPECT_EQ(vl::Profile::user().GetProfileString("UI", "strAreaCode"), "031");

    ASSERT_TRUE(wnd.Create());
    wnd.show();
    EXPECT_EQ(wnd.pos(), QPoint(250, 160));
    EXPECT_FALSE(wnd.m_dlg.PrefixCheck()->isChecked());
    EXPECT_TRUE(wnd.m_dlg.AreaCodeCheck()->isChecked());
    EXPECT_EQ(wnd.m_dlg.AreaCodeEdit()->text(), "031");
    EXPECT_EQ(wnd.m_dlg.NameCombo()->currentText(), "Lee");
    EXPECT_EQ(entries(wnd.m_dlg.NumberCombo()), (QStringList{"0212345678", "0311112222"}));
    EXPECT_EQ(wnd.m_dlg.NumberCombo()->currentText(), "0212345678");

    // The system menu cannot close it.
    wnd.close();
    EXPECT_TRUE(wnd.IsWindow());
    EXPECT_TRUE(wnd.isVisible());
}

// WHEN the telephone is in internet-phone mode THEN the number goes to the internet-phone
// program as a 4100-byte request of kind 100 without prefix, and the line state stays; without
// that program nothing happens at all.
TEST_F(DialWndTest, InternetPhoneModeHandsTheNumberToTheInternetPhoneProgram)
{
    addCustomer("Choi", "02-777-8888", "", "");
    theApp.m_fIButton = 1;
    g_env.m_line.m_chStatusI = 'I';
    ASSERT_TRUE(wnd.Create());
    wnd.m_dlg.SelectCustomer("Choi");

    QTest::mouseClick(wnd.m_dlg.DialButton(), Qt::LeftButton);   // no internet-phone program
    EXPECT_EQ(g_env.m_line.nLineState, LINE_IDLE);
    EXPECT_TRUE(messages.isEmpty());

    vl::ipc::IpcWindow webtel(QStringLiteral("Velmora Webtel"));
    std::vector<QByteArray> received;
    webtel.onCopyData = [&](ULONG_PTR dwData, const QByteArray& data) {
        EXPECT_EQ(dwData, 0u);
        received.push_back(data);
        return LRESULT(0);
    };
    ASSERT_TRUE(webtel.open());
    QTest::mouseClick(wnd.m_dlg.DialButton(), Qt::LeftButton);
    ASSERT_EQ(received.size(), 1u);
    const QByteArray& r = received[0];
    ASSERT_EQ(r.size(), 4100);
    EXPECT_EQ(qFromLittleEndian<qint32>(r.constData()), DIALREQ_WEBTEL_DIAL);
    EXPECT_EQ(r.mid(4, 30), QByteArray("7778888").leftJustified(30, '\0'));
    EXPECT_EQ(r.mid(34), QByteArray(4066, '\0'));
    EXPECT_EQ(g_env.m_line.nLineState, LINE_IDLE);
    EXPECT_TRUE(seenSoFar().empty());

    // Another language: the telephone dials as usual.
    theApp.m_nLanguage = 1;
    QTest::mouseClick(wnd.m_dlg.DialButton(), Qt::LeftButton);
    EXPECT_EQ(received.size(), 1u);
    const std::vector<Seen> got = seenSoFar();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].number, "7778888");   // the internet-phone key still drops the prefix
}

// WHEN a number longer than the request's field is handed over THEN it is cut to 29 characters
// and a NUL.
TEST(WebtelDialRequest, NumberIsCutToItsField)
{
    const QByteArray r = MakeDialRequestRecord(DIALREQ_WEBTEL_DIAL, QString(40, '5'));
    ASSERT_EQ(r.size(), 4100);
    EXPECT_EQ(r.mid(4, 30), QByteArray(29, '5') + '\0');
}

}   // namespace

// WHEN the customers' names come after the window opened THEN the list is the one read at once
// (ignoring case), a customer chosen before they came has its numbers at once
// and is the selected entry once they are listed, and "걸기" dials that customer.
TEST_F(DialWndTest, NamesThatComeLaterListAsAtOnceAndKeepTheChosenCustomer)
{
    const QString longName = QString(400, QChar(0xBA54));   // longer than any name the program writes
    for (const QString& name : {QString("bravo"), QString("Alpha"), QString("홍길동"), longName, QString("Charlie"), QString("김철수"), QString("delta")})
        addCustomer(name, "", "", "");
    addCustomer("Echo", "02 777 8888", "", "010-1234-0000", "7001011234567");
    ASSERT_TRUE(wnd.Create());
    const QStringList atOnce = entries(wnd.m_dlg.NameCombo());
    wnd.DestroyWindow();
    EXPECT_EQ(atOnce, (QStringList{"[Noname]", "Alpha", "bravo", "Charlie", "delta", "Echo", "김철수", longName, "홍길동"}));

    CDialDlg::s_nInPlaceNames = 0;   // read apart, as an office's customers are
    ASSERT_TRUE(wnd.Create());
    CDialDlg& dlg = wnd.m_dlg;
    dlg.SelectCustomer("Echo");
    EXPECT_EQ(dlg.NameCombo()->currentText(), "Echo");
    EXPECT_EQ(entries(dlg.NumberCombo()), (QStringList{"전화번호 027778888", "휴대전화 010-1234-0000"}));
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return dlg.NamesListed(); }, 10000));
    EXPECT_EQ(entries(dlg.NameCombo()), atOnce);
    EXPECT_EQ(dlg.NameCombo()->currentIndex(), atOnce.indexOf("Echo"));
    EXPECT_EQ(entries(dlg.NumberCombo()), (QStringList{"전화번호 027778888", "휴대전화 010-1234-0000"}));
    dlg.PrefixCheck()->setChecked(false);
    dlg.AreaCodeCheck()->setChecked(false);
    QTest::mouseClick(dlg.DialButton(), Qt::LeftButton);
    const std::vector<Seen> got = seenSoFar();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].number, "027778888");
    EXPECT_EQ(got[0].name, "Echo");
    EXPECT_EQ(got[0].juminId, "7001011234567");
}
