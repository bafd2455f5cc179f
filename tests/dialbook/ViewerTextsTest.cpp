// The viewer's bars show their texts whole at the frame's default size: the period's date and
// time pickers, the direction choice and the totals.
#include "DialbookFixture.h"
#include "TextFit.h"
#include "dialbook/LogBars.h"

#include <QCoreApplication>

TEST_F(DialbookTest, BarsShowTheirTextsWholeAtTheDefaultSize)
{
    dialbook::CMainFrame* frame = startViewer();
    ASSERT_NE(frame, nullptr);
    frame->show();
    ASSERT_TRUE(waitFor([&] { return frame->isVisible(); }));
    QCoreApplication::processEvents();
    velmora::test::SaveScreenshot(frame, QStringLiteral("viewer"));
    for (QWidget* bar : {static_cast<QWidget*>(frame->m_wndSearchBar), static_cast<QWidget*>(frame->m_wndTotalsBar)}) {
        ASSERT_NE(bar, nullptr);
        const QStringList unfit = velmora::test::UnfitTexts(bar);
        EXPECT_TRUE(unfit.isEmpty()) << qPrintable(unfit.join('\n'));
    }
}
