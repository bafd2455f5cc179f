#include "AddrBookFixture.h"
#include "addrbook/AddrBookLink.h"
#include "addrbook/AddressBookDlg.h"
#include "addrbook/AddrListModel.h"
#include "addrbook/RecipientsDlg.h"
#include "addrimport/AddrImportApp.h"
#include "addrimport/ImportPreviewDlg.h"
#include "addrimport/ImportTexts.h"
#include "platform/msg/Clock.h"
#include "platform/strings/StringTable.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace addrimport;
using vl::strings::LoadString;

namespace {

class NoHost : public IAddressBookHost {
public:
    QStringList Prefixes() const override { return {QString()}; }
    QString CurrentPrefix() const override { return {}; }
    void AddDialNumber(const QString&) override {}
    void ClearPopupPending() override {}
};

struct ProgramRun {
    int exitCode = -1;
    QString out, err;
};

// The address book window open on the test's database, and the import program beside it.
class AddrImportProgramTest : public AddrBookTest {
protected:
    void SetUp() override
    {
        AddrBookTest::SetUp();
        clock = std::make_unique<vl::ManualClock>();   // the address book's wait before it reloads
        useClock = std::make_unique<vl::ScopedClock>(*clock);
    }
    void TearDown() override
    {
        book.reset();
        useClock.reset();
        AddrBookTest::TearDown();
    }
    void openBook()
    {
        book = std::make_unique<CAddressBookDlg>(&host);
        book->Open();
    }
    // The names the address book lists, in name order.
    QStringList listed()
    {
        QStringList out;
        for (int row = 0; row < book->m_pList->RowCount(); ++row)
            out << book->m_pList->Text(row, CAddressBookDlg::kName);
        out.sort();
        return out;
    }
    // Runs the real program as the address book's import program, with its window's handle.
    ProgramRun runProgram(const QStringList& arguments)
    {
        QProcess p;
        p.setWorkingDirectory(home->home());
        p.start(QStringLiteral(ADDRIMPORT_PROGRAM), QStringList{QString::number(book->ImportHandle())} + arguments);
        ProgramRun run;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
        }
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        run.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return run;
    }
    static QString fixture(const char* name) { return QStringLiteral(ADDRIMPORT_DATA "/") + QLatin1String(name); }

    NoHost host;
    std::unique_ptr<CAddressBookDlg> book;
    std::unique_ptr<vl::ManualClock> clock;
    std::unique_ptr<vl::ScopedClock> useClock;
};

}   // namespace

// WHEN the import program is run with the address book's handle on a vCard of each version and on
// a CSV with Korean names, commas and quotes THEN after each run's completion command the address
// book lists the file's customers, a customer whose number was there already only once.
TEST_F(AddrImportProgramTest, EachFileAppearsInTheAddressBookAfterTheNotice)
{
    addCustomer("김철수", "", "", "", "010 1234 5678");
    openBook();
    ASSERT_NE(book->ImportHandle(), 0u);
    QStringList expected = {"김철수"};
    ASSERT_EQ(listed(), expected);

    const struct {
        const char* file;
        QStringList added;
    } files[] = {
        {"phone21.vcf", {"이순신"}},
        {"desktop30.vcf", {"John Smith", "박영희"}},
        {"mail40.vcf", {"Maria Souza"}},
        {"contacts.csv", {"최민수", "정, 수진", "한지민"}},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const ProgramRun run = runProgram({"--yes", fixture(f.file)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, LoadString(IDS_DONE).arg(f.added.size()));
        expected += f.added;
        expected.sort();
        QTRY_COMPARE_WITH_TIMEOUT(listed(), expected, 20000);
    }
    EXPECT_EQ(count("SELECT count(*) FROM Customer WHERE Name = '김철수'"), 1);
    EXPECT_EQ(rows("SELECT Notes, Address FROM Customer WHERE Name = '최민수'").value(0),
              (QVariantList{"별명 \"민이\", 주말에 연락", "서울시 강남구 역삼동, 101동 202호"}));
}

// WHEN the program is given a malformed file THEN it names the line in the user's language, adds
// nothing (also not the good card before the bad one) and the address book still lists what it had.
TEST_F(AddrImportProgramTest, MalformedFileChangesNothing)
{
    addCustomer("김철수", "", "", "", "010-1234-5678");
    openBook();
    const struct {
        const char* file;
        int language;
        QString message;
    } cases[] = {
        {"broken.vcf", 18, "9번째 줄: quoted-printable 부호가 잘못되었습니다."},
        {"broken.csv", 18, "3번째 줄: 닫히지 않은 따옴표가 있습니다."},
        {"broken.vcf", 9, "Line 9: Bad quoted-printable code."},
        {"broken.csv", 22, "Linha 3: Há aspas que não foram fechadas."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        vl::Profile::user().WriteProfileInt(QString(), "Language", c.language);
        ASSERT_TRUE(vl::Profile::user().Sync());
        const ProgramRun run = runProgram({"--yes", fixture(c.file)});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.section(QLatin1Char('\n'), -1), c.message) << run.err.toStdString();   // after Qt's own warnings
        EXPECT_EQ(count("SELECT count(*) FROM Customer WHERE CustomerID <> 1"), 1);
    }
    QTest::qWait(100);
    EXPECT_EQ(listed(), QStringList{"김철수"});
}

// WHEN the program runs for the user THEN the preview lists every contact of the file with what will
// become of it; Cancel adds nothing, OK adds the new ones, and both tell the address book.
TEST_F(AddrImportProgramTest, PreviewLetsTheUserDecide)
{
    addCustomer("최민수", "", "", "", "01011112222");
    openBook();
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        QStringList statuses, names;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CImportPreviewDlg*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            answer.stop();
            for (int i = 0; i < dlg->m_pList->topLevelItemCount(); ++i) {
                statuses << dlg->m_pList->topLevelItem(i)->text(CImportPreviewDlg::kStatus);
                names << dlg->m_pList->topLevelItem(i)->text(CImportPreviewDlg::kName);
            }
            QTest::mouseClick(ok ? dlg->m_pOk : dlg->m_pCancel, Qt::LeftButton);
        });
        answer.start();
        AddrImportOptions options;
        options.addressBook = book->ImportHandle();
        options.file = fixture("contacts.csv");
        messages.clear();
        EXPECT_EQ(CAddrImportApp(options).Run(), 0);
        EXPECT_EQ(names, (QStringList{"최민수", "정, 수진", "한지민"}));
        EXPECT_EQ(statuses, (QStringList{LoadString(IDS_KNOWN), LoadString(IDS_ADD), LoadString(IDS_ADD)}));
        const QStringList after = ok ? QStringList{"정, 수진", "최민수", "한지민"} : QStringList{"최민수"};
        QTRY_COMPARE_WITH_TIMEOUT(listed(), after, 20000);
        EXPECT_EQ(messages, ok ? QStringList{LoadString(IDS_DONE).arg(2)} : QStringList());
    }
}
