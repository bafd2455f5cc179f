// The program's own wiring of what its pieces call: the dial window's prefixes and recent numbers
// from the main window, the address book's message sheet, the search lists' dialling in the main
// window's dial window, and the clean-up's progress window and the settings' folder picker that
// start-up links. Each runs through the real main window and the links made at start-up, not
// through a test's stand-in.
#include "ProgramFixture.h"
#include "core/Log.h"
#include "core/ThreadMessages.h"
#include "mainwnd/PurgeProgressDlg.h"
#include "messaging/ComposeSupport.h"
#include "messaging/VoiceMessageDlg.h"
#include "search/MainFrame.h"
#include "search/RecordView.h"
#include "search/StampMailView.h"
#include "search/VoiceMailView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using velmora::test::PumpUntil;

namespace {

class WiringTest : public ProgramWindowTest<CProgramMainWnd> {
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        InstallProgramLinks();   // as the program's start-up does
        g_env.m_line.nLineState = LINE_IDLE;
        g_env.m_line.m_chStatusI = 'i';
        theApp.m_fIButton = 0;
    }
    void addPrefix(const QString& text, int uses)
    {
        exec("INSERT INTO MRUInfo (MruDialNo, Flag, Param, Content) VALUES (?, 2, ?, '')", {text, uses});
    }
    QStringList items(const QComboBox* combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
    CDialDlg& dial() { return window->m_dialWnd.m_dlg; }
};

// WHEN prefixes are registered and the dial window opens from the main window THEN it offers them;
// WHEN it dials THEN the number joins the main window's recent numbers.
TEST_F(WiringTest, DialWindowTakesPrefixesAndRecentNumbersFromTheMainWindow)
{
    addPrefix(QStringLiteral("9,"), 3);
    addPrefix(QStringLiteral("0,"), 1);
    exec("INSERT INTO Customer (CustomerID, Name, Phone) VALUES (20, '홍길동', '031 555 0101')");
    ASSERT_NO_FATAL_FAILURE(Open());
    window->OnCommandRange(main_cmd::kDialWindow);
    ASSERT_TRUE(window->m_dialWnd.isVisible());
    EXPECT_EQ(items(dial().PrefixCombo()), (QStringList{"0,", "9,"}));

    dial().SelectCustomer(QStringLiteral("홍길동"));
    dial().AreaCodeCheck()->setChecked(false);
    dial().DialButton()->click();
    EXPECT_EQ(g_env.m_line.strDialNumber.get(), QStringLiteral("0,0315550101"));
    ASSERT_GT(window->m_dialCombo.count(), 0);
    EXPECT_EQ(window->m_dialCombo.itemText(0), QStringLiteral("0315550101(홍길동)"));
}

// WHEN "write a message" is pressed on a customer of the address book THEN the voice-message sheet
// opens on its mail page with that customer as the first recipient.
TEST_F(WiringTest, AddressBookMessageOpensTheSheetForTheRow)
{
    exec("INSERT INTO Customer (CustomerID, Name, Email) VALUES (21, '김철수', 'kim@example.com')");
    ASSERT_NO_FATAL_FAILURE(Open());
    window->OnCommandRange(main_cmd::kAddressBook);
    CAddressBookDlg& book = window->m_addressBook;
    ASSERT_TRUE(book.IsWindowOpen());
    book.m_pFind->setText(QStringLiteral("김철"));   // the user finds the row by name

    QList<RecipientEntry> to;
    bool onMailPage = false;
    WhenShown<CVoiceMessageDlg>([&](CVoiceMessageDlg* sheet) {
        onMailPage = sheet->MailPage()->isVisible() && !sheet->PhonePage()->isVisible();
        to = sheet->MailPage()->ToBox()->Entries();
        sheet->reject();
    });
    book.m_pMail->click();
    EXPECT_TRUE(onMailPage);
    ASSERT_EQ(to.size(), 1);
    EXPECT_EQ(to[0].text, QStringLiteral("김철수"));
    EXPECT_EQ(to[0].value, QStringLiteral("kim@example.com"));
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
}

// WHEN "자동전화걸기" is chosen in the message-queue and voice-mail lists THEN the main window's dial
// window opens with the row's number: a telephone message's recipient, none for an e-mail
// message, a voice mail's contact number; without a selection it opens as it was.
TEST_F(WiringTest, MessageListsDialInTheMainWindowsDialWindow)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // A list of `columns` columns with a row of these texts by column, made current.
    auto addRow = [](CSearchView& list, int columns, const QMap<int, QString>& cells) {
        if (list.Model().columnCount() != columns)
            list.Model().SetColumns(QList<search::CSearchListModel::Column>(columns));
        QList<QString> texts(columns);
        for (auto it = cells.begin(); it != cells.end(); ++it)
            texts[it.key()] = it.value();
        std::vector<search::ListRow> rows{search::ListRow::Make(texts.constData(), columns, 0)};
        list.Model().Append(std::move(rows));
        return list.Model().index(list.RowCount() - 1, 0);
    };
    CStampMailView queue;
    const QModelIndex phoneRow = addRow(queue, CStampMailView::kColumnCount, {{CStampMailView::kTo, QStringLiteral("전화번호 0315550101")}, {CStampMailView::kSendKind, QStringLiteral("1")}});
    const QModelIndex mailRow = addRow(queue, CStampMailView::kColumnCount, {{CStampMailView::kTo, QStringLiteral("kim@example.com")}, {CStampMailView::kSendKind, QStringLiteral("0")}});

    queue.setCurrentIndex(phoneRow);
    queue.DialSelected();
    ASSERT_TRUE(window->m_dialWnd.isVisible());
    EXPECT_EQ(dial().NumberCombo()->currentText(), QStringLiteral("전화번호 0315550101"));
    queue.setCurrentIndex(mailRow);
    queue.DialSelected();
    EXPECT_EQ(dial().NumberCombo()->currentText(), QString());

    dial().CloseButton()->click();
    ASSERT_FALSE(window->m_dialWnd.isVisible());
    CVoiceMailView voice;
    const QModelIndex voiceRow = addRow(voice, CVoiceMailView::kColumnCount, {{CVoiceMailView::kNumber, QStringLiteral("0317654321")}});
    voice.DialSelected();
    EXPECT_TRUE(window->m_dialWnd.isVisible()) << "opens without a selection too";
    voice.setCurrentIndex(voiceRow);
    voice.DialSelected();
    EXPECT_EQ(dial().NumberCombo()->currentText(), QStringLiteral("0317654321"));
}

// WHEN a call recording's row is dialled in the information search THEN the main window's own
// dial window opens on the row's customer.
TEST_F(WiringTest, RecordingListDialsInTheMainWindowsDialWindow)
{
    const QDate today = vl::currentClock().localNow().date();
    exec("INSERT INTO Customer (CustomerID, Name, Phone) VALUES (22, '이영희', '0319990000')");
    exec("INSERT INTO CallInfo (CallInfoID, CustomerID, StartDate, StartTime, EndDate, EndTime, Duration, WaveFile,"
         " WaveFileSize, Priority, fCompressed, fHaveSentToServer, CallTypeName, Contents) VALUES "
         "(1, 22, ?, '093000', ?, '093100', 60, '/rec/a.wav', 1000, 5, 0, 0, '수신', '')",
         {today.toString("yyyyMMdd"), today.toString("yyyyMMdd")});
    ASSERT_NO_FATAL_FAILURE(Open());
    window->OnCommandRange(main_cmd::kSearch);
    search::CMainFrame* frame = theApp.m_pSearchFrame.load();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return frame->m_pRecordView && frame->m_pRecordView->RowCount() > 0; }, 10000))
        << qPrintable(messages.join('\n'));
    CVelmoraView* list = frame->m_pRecordView;
    list->setCurrentIndex(list->model()->index(0, 0));
    list->DialSelected();
    ASSERT_TRUE(window->m_dialWnd.isVisible());
    EXPECT_EQ(dial().NameCombo()->currentText(), QStringLiteral("이영희"));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<CDialWnd*>(w) && w != &window->m_dialWnd && w->isVisible())
            << "a second dial window";
}

// WHEN start-up removes old recordings THEN the clean-up shows its progress window over the rows
// with the cut-off date; WHEN a settings page asks for a folder THEN the folder picker opens.
TEST_F(WiringTest, StartUpLinksTheCleanUpWindowAndTheFolderPicker)
{
    const QString wave = home->path("Wave");
    QDir().mkpath(wave);
    theApp.m_strWavePath = wave;
    theApp.m_nAutoDeleteMonth = 1;
    for (int id : {1, 2, 3}) {
        velmora::test::writeFile(wave + QStringLiteral("/%1.wav").arg(id), "RIFF");   // this desk's recordings
        exec("INSERT INTO CallInfo (CallInfoID, CustomerID, StartDate, StartTime, WaveFile) VALUES (?, 1, '20000101', "
             "'100000', ?)",
             {id, wave + QStringLiteral("/%1.wav").arg(id)});
    }

    struct ShownWindow : QObject {
        QString title, text;
        int maximum = -1;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (auto* dlg = qobject_cast<CPurgeProgressDlg*>(o); dlg && e->type() == QEvent::Show) {
                title = dlg->windowTitle();
                text = dlg->Text()->text();
                maximum = dlg->Bar()->maximum();
            }
            return false;
        }
    } shown;
    qApp->installEventFilter(&shown);
    theApp.AutoRemoveOldData();
    qApp->removeEventFilter(&shown);
    EXPECT_EQ(shown.title, QStringLiteral("데이터 자동 정리"));
    EXPECT_EQ(shown.maximum, 3);
    const QString cutoff = vl::currentClock().localNow().addSecs(-2592000).toString("yyyyMMdd");
    EXPECT_EQ(shown.text, cutoff + QStringLiteral(" 이전의 데이타를 삭제 중입니다......"));
    EXPECT_TRUE(rows("SELECT CallInfoID FROM CallInfo WHERE StartDate = '20000101'").isEmpty());

    QString pickerTitle;
    WhenShown<QFileDialog>([&](QFileDialog* picker) {
        pickerTitle = picker->windowTitle();
        picker->reject();
    });
    QString folder = QStringLiteral("/kept");
    EXPECT_FALSE(BrowseForFolder(QStringLiteral("녹음 폴더를 선택하십시오."), &folder));
    EXPECT_EQ(pickerTitle, QStringLiteral("녹음 폴더를 선택하십시오."));
    EXPECT_EQ(folder, QStringLiteral("/kept"));
}

}   // namespace
