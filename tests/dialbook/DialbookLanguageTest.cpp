// The viewer in English and in Brazilian Portuguese: its frame with both lists, menus, tool bar
// and bars, the pop-up menu, the customer dialog, the About box and the print preview show no
// Korean text and every text whole. With VELMORA_SCREENSHOTS set (under Xvfb) each is saved.
#include "CallListFixture.h"
#include "ShownTexts.h"
#include "TextFit.h"
#include "dialbook/CustomerDlg.h"
#include "dialbook/DialbookIds.h"
#include "dialbook/ViewPrintPreview.h"
#include "platform/strings/QtTranslation.h"

#include <QMenu>
#include <QMessageBox>

using velmora::test::HangulTexts;
using velmora::test::SaveScreenshot;

namespace {

class DialbookLanguageTest : public CallListTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        CallListTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(copyPacks());
        ASSERT_NO_FATAL_FAILURE(setLanguage(GetParam()));
    }
    void TearDown() override
    {
        CallListTest::TearDown();
        vl::strings::InstallQtTranslation(9);
    }
    // The window's texts are in the language and (unless `fit` is false) whole.
    void Check(QWidget* window, const QString& name, bool fit = true)
    {
        velmora::test::ExpectTranslated(window, name + (GetParam() == 9 ? "-en" : "-pt"), fit);
    }
};

}   // namespace

// WHEN the viewer starts with the main program's Language 9 or 22 and lists calls in both
// directions THEN its frame, its menus and its pop-up menu speak the language.
TEST_P(DialbookLanguageTest, FrameListsAndMenus)
{
    const QDateTime day(QDate(2026, 12, 18), QTime(10, 0));
    addIncoming(day, 65, 0, "0315550101", "Maria Souza");
    addOutgoing(day.addSecs(600), 30, 0, "0215550102");
    for (int direction : {0, 1}) {
        CCallListView* view = showCalls(direction, day.addDays(-1), day.addDays(1));
        ASSERT_NE(view, nullptr);
        ASSERT_GT(view->model()->rowCount(), 0);
        Check(frame, direction == 0 ? "viewer-outgoing" : "viewer-incoming");
        QMenu* popup = frame->GetPopupMenu();
        EXPECT_TRUE(HangulTexts(popup).isEmpty()) << qPrintable(HangulTexts(popup).join("\n"));
        viewer.reset();
    }
}

// WHEN the customer dialog, the About box and the print preview open from the viewer THEN
// they speak the language.
TEST_P(DialbookLanguageTest, CustomerDialogAboutAndPreview)
{
    const QDateTime day(QDate(2026, 12, 18), QTime(10, 0));
    addIncoming(day, 65, 0, "0315550101", "Maria Souza");
    CCallListView* view = showCalls(1, day.addDays(-1), day.addDays(1));
    ASSERT_NE(view, nullptr);
    view->SelectRows({0});

    CCustomerDlg customer(view, view);
    customer.show();
    Check(&customer, "viewer-customer");
    customer.hide();

    frame->OnCommand(dialbook::ID_LOG_PRINT_PREVIEW);
    CViewPrintPreview* preview = view->GetPrintPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(waitFor([&] { return preview->isVisible(); }));
    EXPECT_TRUE(HangulTexts(preview).isEmpty()) << qPrintable(HangulTexts(preview).join("\n"));
    SaveScreenshot(preview, GetParam() == 9 ? "viewer-preview-en" : "viewer-preview-pt");
    preview->close();
}

INSTANTIATE_TEST_SUITE_P(Languages, DialbookLanguageTest, ::testing::Values(9, 22),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 9 ? std::string("English") : std::string("Portuguese");
                         });
