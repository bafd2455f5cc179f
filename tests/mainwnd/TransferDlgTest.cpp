#include "MainWndFixture.h"
#include "core/ThreadMessages.h"
#include "mainwnd/TransferDlg.h"
#include "platform/msg/MessageThread.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <mutex>

namespace {

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    QString transferNumber;   // as it stood when the message arrived
};

class TransferDlgTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        mwtest::ResetLine();
        ASSERT_TRUE(callThread.start([this](const vl::ThreadMessage& m) {
            std::lock_guard lock(mutex);
            seen.push_back({m.message, m.wParam, m.lParam, g_env.m_line.strTransferNumber.get()});
        }));
        theApp.m_nCallThreadId = callThread.threadId();
    }
    void TearDown() override
    {
        callThread.quit();
        callThread.wait(10000);
        theApp.m_nCallThreadId = 0;
        mwtest::ResetLine();
        g_env.m_line.strTransferNumber = QString();
        DataTest::TearDown();
    }

    void addExtension(const QString& name, const QString& number)
    {
        exec("INSERT INTO MRUInfo (MruDialNo, Flag, Content) VALUES (?, 3, ?)", {number, name});
    }
    // The stored extensions by name: "name=number".
    QStringList stored()
    {
        QStringList out;
        for (const QVariantList& r : rows("SELECT Content, MruDialNo FROM MRUInfo WHERE Flag = 3 ORDER BY Content"))
            out << r[0].toString() + "=" + r[1].toString();
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < dlg.NameCombo()->count(); ++i)
            out << dlg.NameCombo()->itemText(i);
        return out;
    }
    // Which of "등록", "저장", "삭제" are enabled.
    std::vector<bool> buttons() const
    {
        return {dlg.NewButton()->isEnabled(), dlg.SaveButton()->isEnabled(), dlg.DeleteButton()->isEnabled()};
    }
    std::vector<Seen> seenSoFar()
    {
        callThread.post(0);
        velmora::test::PumpUntil([&] {
            std::lock_guard lock(mutex);
            return !seen.empty() && seen.back().message == 0;
        },
                                 10000);
        std::lock_guard lock(mutex);
        std::erase_if(seen, [](const Seen& s) { return s.message == 0; });
        return seen;
    }
    void open()
    {
        dlg.OnInitDialog();
        dlg.show();
    }
    void type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Runs the dialog modally, does `act` inside it and returns once it has closed.
    void runModal(const std::function<void()>& act)
    {
        bool acted = false;
        QTimer::singleShot(0, &dlg, [&] {
            acted = true;
            act();
        });
        dlg.DoModal();
        EXPECT_TRUE(acted);
        EXPECT_FALSE(dlg.isVisible());
    }

    vl::MessageThread callThread{QStringLiteral("call")};
    std::mutex mutex;
    std::vector<Seen> seen;
    CTransferDlg dlg;
};

// WHEN no extension is stored THEN the dialog opens with empty fields and only "저장" enabled.
TEST_F(TransferDlgTest, WithoutExtensionsOnlySaveIsEnabled)
{
    open();
    EXPECT_EQ(dlg.NameCombo()->count(), 0);
    EXPECT_EQ(dlg.NameCombo()->currentText(), "");
    EXPECT_EQ(dlg.ExtensionEdit()->text(), "");
    EXPECT_EQ(buttons(), (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(dlg.m_bListMode);
}

// WHEN extensions are stored THEN they are listed by name, the first shown; choosing another
// shows its number; a change of the shown entry enables "저장" and "삭제".
TEST_F(TransferDlgTest, ExtensionsAreListedByNameAndShown)
{
    addExtension("영업부", "201");
    addExtension("Accounts", "305");
    addExtension("Boss", "100");
    exec("INSERT INTO MRUInfo (MruDialNo, Flag, Content) VALUES ('9,', 2, 'a prefix')");
    open();
    EXPECT_EQ(names(), (QStringList{"Accounts", "Boss", "영업부"}));
    EXPECT_EQ(dlg.NameCombo()->currentText(), "Accounts");
    EXPECT_EQ(dlg.ExtensionEdit()->text(), "305");
    EXPECT_EQ(buttons(), (std::vector<bool>{true, false, true}));

    QTest::keyClick(dlg.NameCombo(), Qt::Key_Down);
    EXPECT_EQ(dlg.NameCombo()->currentText(), "Boss");
    EXPECT_EQ(dlg.ExtensionEdit()->text(), "100");

    QTest::keyClicks(dlg.ExtensionEdit(), "1");
    EXPECT_EQ(dlg.GetState(), CTransferDlg::kStateChanged);
    EXPECT_EQ(buttons(), (std::vector<bool>{false, true, true}));
}

// WHEN entries are added, changed and deleted THEN the extensions stored are those shown; a new
// entry under a name already listed is refused and a second save still changes no other row.
TEST_F(TransferDlgTest, EntriesAreStoredChangedAndDeleted)
{
    addExtension("Boss", "100");
    open();

    QTest::mouseClick(dlg.NewButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.NameCombo()->currentText(), "");
    EXPECT_EQ(buttons(), (std::vector<bool>{false, true, false}));
    type(dlg.NameCombo()->lineEdit(), "Accounts");
    type(dlg.ExtensionEdit(), "305");
    QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
    EXPECT_EQ(stored(), (QStringList{"Accounts=305", "Boss=100"}));
    EXPECT_EQ(names(), (QStringList{"Accounts", "Boss"}));
    EXPECT_EQ(dlg.GetState(), CTransferDlg::kStateShown);

    // A name already listed.
    QTest::mouseClick(dlg.NewButton(), Qt::LeftButton);
    type(dlg.NameCombo()->lineEdit(), "Boss");
    type(dlg.ExtensionEdit(), "999");
    QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
    QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
    EXPECT_EQ(stored(), (QStringList{"Accounts=305", "Boss=100"}));

    // An empty name saves nothing.
    QTest::mouseClick(dlg.NewButton(), Qt::LeftButton);
    type(dlg.ExtensionEdit(), "400");
    QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
    EXPECT_EQ(stored(), (QStringList{"Accounts=305", "Boss=100"}));

    // Changing the shown entry.
    open();
    dlg.NameCombo()->setCurrentIndex(1);
    emit dlg.NameCombo()->activated(1);
    type(dlg.ExtensionEdit(), "101");
    type(dlg.NameCombo()->lineEdit(), "Chief");
    QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
    EXPECT_EQ(stored(), (QStringList{"Accounts=305", "Chief=101"}));
    EXPECT_EQ(dlg.GetState(), CTransferDlg::kStateShown);

    // Deleting the shown entry, without asking; then the last one.
    QTest::mouseClick(dlg.DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(stored(), QStringList{"Accounts=305"});
    EXPECT_EQ(names(), QStringList{"Accounts"});
    EXPECT_EQ(dlg.GetState(), CTransferDlg::kStateShown);
    QTest::mouseClick(dlg.DeleteButton(), Qt::LeftButton);
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(dlg.GetState(), CTransferDlg::kStateNew);
    EXPECT_FALSE(dlg.m_bListMode);
    EXPECT_TRUE(messages.isEmpty());
}

// WHEN the big button is pressed THEN the first press dials the shown extension (transfer state,
// its number set before the message) and changes the icon, the second completes the transfer
// and changes it back, a third dials again; Enter presses it too. The dialog stays open.
TEST_F(TransferDlgTest, FirstPressDialsTheExtensionSecondCompletes)
{
    addExtension("Boss", "100");
    open();
    EXPECT_EQ(dlg.TransferButton()->icon().cacheKey(), dlg.TransferIcon().cacheKey());

    QTest::mouseClick(dlg.TransferButton(), Qt::LeftButton);
    EXPECT_EQ(g_env.m_line.nLineState, LINE_TRANSFER);
    EXPECT_TRUE(dlg.m_bTransferring);
    EXPECT_EQ(dlg.TransferButton()->icon().cacheKey(), dlg.CompleteIcon().cacheKey());
    std::vector<Seen> got = seenSoFar();   // taken before the number changes again
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, TM_TRANSFER_DIAL);
    EXPECT_EQ(got[0].transferNumber, "100");

    QTest::mouseClick(dlg.TransferButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.TransferButton()->icon().cacheKey(), dlg.TransferIcon().cacheKey());
    type(dlg.ExtensionEdit(), "205");
    QTest::keyClick(dlg.ExtensionEdit(), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());

    got = seenSoFar();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].message, TM_TRANSFER_RELEASE);
    EXPECT_EQ(got[2].message, TM_TRANSFER_DIAL);
    EXPECT_EQ(got[2].transferNumber, "205");
    for (const Seen& s : got)
        EXPECT_EQ(std::make_pair(s.wParam, s.lParam), std::make_pair(WPARAM(0), LPARAM(0)));

    // Every opening starts with the first press again.
    open();
    EXPECT_FALSE(dlg.m_bTransferring);
    EXPECT_TRUE(dlg.m_bFirstPress);
    EXPECT_EQ(dlg.TransferButton()->icon().cacheKey(), dlg.TransferIcon().cacheKey());
}

// WHEN the dialog is closed with "취소" THEN the call goes on; WHEN with "전화끊기", Escape or
// the close box THEN the main window is to end the call.
TEST_F(TransferDlgTest, CancelKeepsTheCallTheOtherWaysEndIt)
{
    const struct {
        const char* name;
        std::function<void(CTransferDlg&)> close;
        BOOL closeOnly;
    } cases[] = {
        {"취소", [](CTransferDlg& d) { QTest::mouseClick(d.findChild<QPushButton*>("button3"), Qt::LeftButton); }, TRUE},
        {"전화끊기", [](CTransferDlg& d) { QTest::mouseClick(d.findChild<QPushButton*>("button2"), Qt::LeftButton); }, FALSE},
        {"Escape", [](CTransferDlg& d) { QTest::keyClick(d.ExtensionEdit(), Qt::Key_Escape); }, FALSE},
        {"close box", [](CTransferDlg& d) { d.close(); }, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dlg.m_bCloseOnly = !c.closeOnly;
        runModal([&] { c.close(dlg); });
        EXPECT_EQ(dlg.m_bCloseOnly, c.closeOnly);
    }
    EXPECT_TRUE(seenSoFar().empty());
}

}   // namespace
