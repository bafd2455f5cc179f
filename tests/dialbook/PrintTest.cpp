#include "CallListFixture.h"
#include "dialbook/ViewPrintPreview.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTimer>
#include <climits>

using namespace dialbook;

namespace {

const QDate kDay(2026, 7, 1);
const QDateTime kFrom(kDay, QTime(0, 0));
const QDateTime kTo(kDay.addDays(1), QTime(0, 0));

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& pdf)
{
    for (const QString& line : run("pdfinfo", {pdf}).split('\n')) {
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

QString pdfPageText(const QString& pdf, int page)
{
    return run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-layout", pdf, "-"});
}

// A PDF printer without margins, so the printable area starts at the page's corner.
void pdfPrinter(QPrinter& printer, const QString& path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QString callerName(int i) { return QStringLiteral("Caller%1").arg(i, 2, 10, QLatin1Char('0')); }

}   // namespace

class PrintTest : public CallListTest {
protected:
    // `count` incoming calls; the list shows Caller01 (the latest) first.
    // The list printed to a PDF file, its first page as an image of 144 dots an inch (10 twips a
    // dot); null when that fails.
    QImage printFirstPage(CCallListView* view, const QString& name)
    {
        const QString pdf = home->path(name + ".pdf");
        QPrinter printer(QPrinter::HighResolution);
        pdfPrinter(printer, pdf);
        if (!view->PrintDocument(printer))
            return {};
        run("pdftoppm", {"-r", "144", "-png", "-f", "1", "-l", "1", "-singlefile", pdf, home->path(name)});
        return QImage(home->path(name + ".png"));
    }

    CCallListView* listIncoming(int count)
    {
        for (int i = 1; i <= count; ++i)
            addIncoming(QDateTime(kDay, QTime(23, 0)).addSecs(-60 * i), 65, 0, QStringLiteral("0100%1").arg(i), callerName(i));
        return showCalls(1, kFrom, kTo);
    }
};

// WHEN a list of 40 or 41 calls is printed THEN it has 1 or 2 pages of 40 rows, each with the
// title, the header and the footer "-page/pages-"; row numbers go on across pages; the cells hold
// the row's number, name, number, date, times without blanks and the call result; "Printing OK!"
// follows under the list's title.
TEST_F(PrintTest, RowsPrintFortyToAPage)
{
    const struct {
        int rows, pages;
    } cases[] = {{40, 1}, {41, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        exec("DELETE FROM CallerLog");
        CCallListView* view = listIncoming(c.rows);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->GetItemCount(), c.rows);
        EXPECT_EQ(view->GetPageCount(), c.pages);

        const QString pdf = home->path(QStringLiteral("calls-%1.pdf").arg(c.rows));
        QPrinter printer(QPrinter::HighResolution);
        pdfPrinter(printer, pdf);
        boxes.clear();
        ASSERT_TRUE(view->PrintDocument(printer));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Printing OK!");
        EXPECT_EQ(boxes[0].caption, "벨모라 데스크 수신내역");
        ASSERT_EQ(pdfPages(pdf), c.pages);

        for (int page = 1; page <= c.pages; ++page) {
            SCOPED_TRACE(page);
            const QString text = pdfPageText(pdf, page);
            EXPECT_TRUE(text.contains("벨모라 데스크 수신내역")) << text.toStdString();
            for (const char* label : {"No", "발신자", "전화번호", "통화일자", "시작시간", "종료시간", "통화시간", "통화여부"})
                EXPECT_TRUE(text.contains(QString::fromUtf8(label))) << label;
            EXPECT_TRUE(text.contains(QStringLiteral("-%1/%2-").arg(page).arg(c.pages))) << text.toStdString();
            const int first = (page - 1) * 40 + 1;
            const int last = std::min(page * 40, c.rows);
            EXPECT_TRUE(text.contains(callerName(first)));
            EXPECT_TRUE(text.contains(callerName(last)));
            if (page > 1) {
                EXPECT_FALSE(text.contains(callerName(first - 1)));
            }
            if (last < c.rows) {
                EXPECT_FALSE(text.contains(callerName(last + 1)));
            }
        }
        // Row 41 is the first of page 2, with all its cells.
        if (c.rows == 41) {
            const QString line = pdfPageText(pdf, 2).split('\n').filter(callerName(41)).value(0).simplified();
            EXPECT_EQ(line, "41 Caller41 010041 2026-07-01 22:19:00 22:20:05 0:01:05 통화") << line.toStdString();
        }
        viewer.reset();
    }
}

// WHEN the Language code is 18 THEN the incoming title and its lines span x 2600 to 9000,
// otherwise 2100 to 9500, and the table's eighth edge is 9900 instead of 9800; the outgoing
// title always spans 2600 to 9000. The lines are checked on the printed page.
TEST_F(PrintTest, LanguageCode18MovesTheTitleAndTheTable)
{
    addOutgoing(QDateTime(kDay, QTime(9, 0)), 5, 0, "0101");
    const struct {
        int direction, language;
        bool lineAt2300;   // between 2100 and 2600
        int cell7Left;
    } cases[] = {
        {1, 0, true, 9800 + 100 + 140},
        {1, 18, false, 9900 + 100 + 140},
        {0, 0, false, 9200 + 400 + 140},
        {0, 18, false, 9200 + 400 + 140},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << ", language " << c.language);
        CCallListView* view = c.direction == 1 ? listIncoming(1) : showCalls(0, kFrom, kTo);
        ASSERT_NE(view, nullptr);
        ASSERT_GT(view->GetItemCount(), 0);
        viewer->m_nLanguage = c.language;
        const auto layout = view->GetPrintLayout(c.language);
        EXPECT_EQ(view->CellRect(layout, 7, -1).left(), c.cell7Left);
        EXPECT_EQ(view->CellRect(layout, 0, 1), QRect(layout.cellShift, 2360, layout.edges[1], 300));

        const QImage image = printFirstPage(view, "layout");
        ASSERT_FALSE(image.isNull());
        auto darkAround = [&image](int xTwips, int yTwips) {
            int darkest = 255;
            for (int y = yTwips / 10 - 3; y <= yTwips / 10 + 3; ++y)
                darkest = std::min(darkest, qGray(image.pixel(xTwips / 10, y)));
            return darkest < 160;
        };
        EXPECT_TRUE(darkAround(5800, 1400));
        EXPECT_TRUE(darkAround(5800, 1450));
        EXPECT_EQ(darkAround(2300, 1400), c.lineAt2300);
        EXPECT_EQ(darkAround(2300, 1450), c.lineAt2300);
        EXPECT_FALSE(darkAround(1800, 1400));
        viewer.reset();
        exec("DELETE FROM CallerLog");
    }
}

// WHEN the preview command runs THEN the list's pages open in a maximised window of its own under
// the list's title; the command again only brings it forward; closing it shows the frame again and
// lets the list open another; the frame's end closes an open preview.
TEST_F(PrintTest, PreviewOpensOncePerListAndEndsWithTheFrame)
{
    CCallListView* view = listIncoming(41);
    ASSERT_NE(view, nullptr);
    frame->OnCommand(ID_LOG_PRINT_PREVIEW);
    CViewPrintPreview* preview = view->GetPrintPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(waitFor([&] { return preview->isVisible(); }));
    EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(preview->windowTitle(), "벨모라 데스크 수신내역");
    EXPECT_EQ(preview->GetListView(), view);
    EXPECT_EQ(preview->GetPreviousMainWindow(), frame);
    EXPECT_TRUE(waitFor([&] { return preview->GetPageCount() == 2; }));

    frame->OnCommand(ID_LOG_PRINT_PREVIEW);
    EXPECT_EQ(view->GetPrintPreview(), preview);

    frame->showMinimized();
    preview->close();
    EXPECT_FALSE(view->IsPreviewOpen());
    EXPECT_TRUE(waitFor([&] { return frame->isVisible() && !frame->isMinimized(); }));

    frame->OnCommand(ID_LOG_PRINT_PREVIEW);
    QPointer<CViewPrintPreview> second = view->GetPrintPreview();
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(second.data(), nullptr);
    frame->DestroyWindow();
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(boxes.empty());
}

// WHEN Print is chosen with no printer installed THEN a message says so and the print dialog
// offers a PDF file; accepted, the list is in that file.
TEST_F(PrintTest, PrintWithoutAPrinterGoesToAPdfFile)
{
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().isEmpty()) << "the test needs a machine without printers";
    CCallListView* view = listIncoming(3);
    ASSERT_NE(view, nullptr);
    const QString pdf = home->path("printed.pdf");
    bool dialogSeen = false;
    QTimer::singleShot(0, [&] {
        // The dialog's file field takes the test's file; the dialog is accepted as the user would.
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialogSeen = true;
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            if (edit->text().endsWith(".pdf"))
                edit->setText(pdf);
        }
        dialog->accept();
    });
    frame->OnCommand(ID_LOG_PRINT);
    EXPECT_TRUE(dialogSeen);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].text.startsWith("설치된 프린터가 없습니다.")) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[1].text, "Printing OK!");
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = pdfPageText(pdf, 1);
    EXPECT_TRUE(text.contains("벨모라 데스크 수신내역"));
    EXPECT_TRUE(text.contains(callerName(1)) && text.contains(callerName(3))) << text.toStdString();
}

// WHEN Korean texts are printed in the table THEN every dark pixel of a cell's text lies inside
// its cell, and the text is centred on the cell's height (within a few points).
TEST_F(PrintTest, KoreanCellTextLiesInsideItsCell)
{
    addIncoming(QDateTime(kDay, QTime(9, 0)), 65, 0, "0101", "홍길동 김철수", 0);
    CCallListView* view = showCalls(1, kFrom, kTo);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetItemCount(), 1);
    const QImage image = printFirstPage(view, "korean");
    ASSERT_FALSE(image.isNull());
    const auto layout = view->GetPrintLayout(0);
    // The header's label "발신자" and the row's name, both Korean.
    for (int row : {-1, 0}) {
        SCOPED_TRACE(row);
        const QRect cell = view->CellRect(layout, 1, row);
        const QRect dots(cell.left() / 10, cell.top() / 10, cell.width() / 10, cell.height() / 10);
        // The band of the cell's own column, from above to below the cell: ink there is the
        // text (inside, two dots from the borders) or a border line.
        int top = INT_MAX, bottom = -1;
        for (int y = dots.top() - 8; y <= dots.bottom() + 8; ++y) {
            for (int x = dots.left() + 8; x <= dots.right() - 8; ++x) {
                if (qGray(image.pixel(x, y)) >= 128)
                    continue;
                const bool border = y <= dots.top() + 1 || y >= dots.bottom() - 1;
                if (border)
                    continue;
                EXPECT_TRUE(dots.adjusted(0, 2, 0, -2).contains(x, y)) << x << "," << y;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        ASSERT_LE(top, bottom) << "no text in the cell";
        EXPECT_GT(top, dots.top() + 2);
        EXPECT_LT(bottom, dots.bottom() - 2);
        const int middle = (top + bottom) / 2, cellMiddle = dots.center().y();
        EXPECT_LE(std::abs(middle - cellMiddle), 3) << "text " << top << "-" << bottom << ", cell " << dots.top() << "-" << dots.bottom();
    }
}
