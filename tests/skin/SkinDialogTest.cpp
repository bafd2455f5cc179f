#include "SkinFixture.h"
#include "Wait.h"
#include "core/Log.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <thread>

using namespace skintest;
using namespace vl::skin;

namespace {

QRgb PixelOf(const QPixmap& pixmap, int x = 0, int y = 0)
{
    return pixmap.toImage().pixel(x, y) | 0xFF000000u;
}

bool SameArea(const QRegion& a, const QRegion& b)
{
    return a.xored(b).isEmpty();
}

}   // namespace

// WHEN a skin with both button forms, a text and control entries loads THEN the window takes the
// Main image's size and every element its rectangle, looks, tooltip, flags, font and colours.
TEST_F(SkinTest, LoadBuildsWindowAndElements)
{
    SaveScreenImages();
    SaveImage("rec_n.png", Filled(8, 6, qRgb(1, 2, 3)), "PNG");
    SaveImage("rec_o.png", Filled(8, 6, qRgb(4, 5, 6)), "PNG");
    SaveImage("rec_x.jpg", Filled(8, 6, qRgb(0, 0, 0)), "JPG");
    WriteIni(Screen() + "[BUTTONS]\n"
                        "1=Play, 10, 20, 30, 15, Play it, F\n"
                        "2=Rec, rec_n.png, rec_o.png, missing.png, rec_x.jpg, 50, 5, 8, 6, Record, TRUE, Arial, T, F, 9\n"
                        "[TEXTS]\n"
                        "1=Phone, Liberation Sans, True, False, -14, 255, 0, 0, 100, 50, 80, 20, R, M, 0, 0, 0, hello, x\n");
    auto dialog = MakeDialog();
    dialog->resize(50, 50);
    dialog->show();

    EXPECT_EQ(dialog->size(), QSize(200, 100));
    EXPECT_EQ(dialog->GetLoadedFile(), Ini());
    EXPECT_TRUE(dialog->IsDragEnabled());
    ASSERT_EQ(dialog->Buttons().size(), 2);

    CSkinButton* play = dialog->Buttons()[0];
    EXPECT_EQ(play->m_strName, "Play");
    EXPECT_EQ(play->m_nIndex, 0);
    EXPECT_EQ(play->geometry(), QRect(10, 20, 30, 15));
    EXPECT_TRUE(play->isVisible());
    EXPECT_EQ(play->GetTooltipText(), "Play it");
    EXPECT_EQ(play->toolTip(), "Play it");
    EXPECT_FALSE(play->IsStatic());
    EXPECT_EQ(CSkinDialog::GetDlgCtrlID(play), 0);
    // Cut form: the part of each screen image under the rectangle.
    const int tags[LookCount] = {10, 20, 30, 40};
    for (int look = 0; look < LookCount; ++look) {
        EXPECT_EQ(play->GetLook(Look(look)).size(), QSize(30, 15));
        EXPECT_EQ(PixelOf(play->GetLook(Look(look))), qRgb(10, 20, tags[look])) << look;
        EXPECT_EQ(PixelOf(play->GetLook(Look(look)), 29, 14), qRgb(39, 34, tags[look])) << look;
    }

    // File form: part (0, 0, width, height) of its own files; a missing file leaves that look out.
    CSkinButton* rec = dialog->Buttons()[1];
    EXPECT_EQ(rec->geometry(), QRect(50, 5, 8, 6));
    EXPECT_TRUE(rec->IsStatic());
    EXPECT_EQ(PixelOf(rec->GetLook(LookNormal)), qRgb(1, 2, 3));
    EXPECT_EQ(PixelOf(rec->GetLook(LookOver)), qRgb(4, 5, 6));
    EXPECT_TRUE(rec->GetLook(LookDown).isNull());
    EXPECT_EQ(rec->GetLook(LookDisabled).size(), QSize(8, 6));

    // A cut reaching past its image keeps the element's size.
    const QPixmap past = CSkinDialog::CutImage(QPixmap::fromImage(Filled(4, 4, qRgb(1, 1, 1))), QRect(2, 2, 8, 6));
    EXPECT_EQ(past.size(), QSize(8, 6));
    EXPECT_EQ(PixelOf(past, 1, 1), qRgb(1, 1, 1));
    EXPECT_EQ(PixelOf(past, 2, 2), qRgb(0, 0, 0));
    EXPECT_TRUE(CSkinDialog::CutImage(QPixmap(), QRect(0, 0, 8, 6)).isNull());
    EXPECT_TRUE(CSkinDialog::CutImage(QPixmap::fromImage(Filled(4, 4, 0)), QRect(0, 0, 0, 6)).isNull());

    ASSERT_EQ(dialog->Texts().size(), 1);
    CSkinText* phone = dialog->Texts()[0];
    EXPECT_EQ(phone->geometry(), QRect(100, 50, 80, 20));
    EXPECT_TRUE(phone->isVisible());
    EXPECT_EQ(PixelOf(phone->GetBackground()), qRgb(100, 50, 10));
    EXPECT_EQ(phone->GetText(), "hello");
    EXPECT_EQ(phone->GetWindowText(), "hello");
    EXPECT_EQ(phone->GetTextColor(), COLORREF(0x0000FF));
    EXPECT_EQ(phone->GetAlignment(), "R");
    EXPECT_TRUE(phone->m_bStyleM);
    EXPECT_EQ(phone->GetTextFont().pixelSize(), 14);
    EXPECT_EQ(phone->GetTextFont().weight(), QFont::Bold);
    EXPECT_FALSE(phone->GetTextFont().italic());
}

// WHEN Main is written in any of the accepted formats (whatever its name says) THEN it decodes.
TEST_F(SkinTest, ImagesDecodeByContent)
{
    // A 1 x 1 GIF: Qt reads GIF but does not write it.
    const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
    const struct {
        const char* format;
        QSize size;
    } cases[] = {{"BMP", {40, 30}}, {"PNG", {41, 31}}, {"JPG", {42, 32}}, {"ICO", {32, 32}}, {"GIF", {1, 1}}};
    for (const auto& c : cases) {
        if (QByteArray(c.format) == "GIF")
            velmora::test::writeFile(Folder() + "/main.img", gif);
        else
            SaveImage("main.img", Filled(c.size.width(), c.size.height(), qRgb(9, 9, 9)), c.format);
        WriteIni("[SCREEN]\nMain=main.img\n");
        RecordingDialog dialog;
        dialog.SetSkinFile(Ini());
        dialog.SetSections("SCREEN", "", "", "", false);
        dialog.LoadSkin();
        EXPECT_EQ(dialog.size(), c.size) << c.format;
        EXPECT_FALSE(dialog.GetImage(CSkinDialog::ImageMain).isNull()) << c.format;
    }
}

// WHEN a dialog is created hidden THEN its skin is there before it is shown, and showing it
// later does not load it again.
TEST_F(SkinTest, CreatedHiddenLoadsOnce)
{
    SaveScreenImages();
    WriteIni(Screen() + "[TEXTS]\n1=Phone, , F, F, 0, 0,0,0, 0, 50, 80, 20, , , 0,0,0, idle, x\n");
    auto dialog = MakeDialog();
    dialog->Create();
    EXPECT_FALSE(dialog->isVisible());
    dialog->SetSkinText("Phone", "ringing");
    QPointer<CSkinText> phone = dialog->Texts().value(0);
    dialog->show();
    EXPECT_EQ(dialog->Texts().value(0), phone.data());
    EXPECT_EQ(dialog->GetSkinText("Phone"), "ringing");
    EXPECT_TRUE(phone->isVisible());
}

// WHEN there is no skin file, or the images are missing THEN the window keeps its size, and a
// load goes on without them.
TEST_F(SkinTest, MissingFileOrImages)
{
    auto none = MakeDialog();
    none->resize(123, 45);
    none->show();
    EXPECT_EQ(none->size(), QSize(123, 45));
    EXPECT_TRUE(none->Buttons().isEmpty());
    EXPECT_TRUE(none->GetLoadedFile().isEmpty());

    SaveImage("over.bmp", Pattern(200, 100, 20));
    velmora::test::writeFile(Folder() + "/broken.bmp", "not an image");
    WriteIni("[SCREEN]\nMain=nothing.bmp\nOver=over.bmp\nDown=broken.bmp\n"
             "[BUTTONS]\n1=Play, 10, 20, 30, 15, tip, F\n"
             "[TEXTS]\n1=Phone, , F, F, 0, 0, 0, 0, 1, 1, 50, 10, L, , 0, 0, 0, text, x\n");
    auto dialog = MakeDialog();
    dialog->resize(77, 66);
    dialog->show();
    EXPECT_EQ(dialog->size(), QSize(77, 66));
    EXPECT_TRUE(dialog->GetImage(CSkinDialog::ImageMain).isNull());
    EXPECT_TRUE(dialog->GetImage(CSkinDialog::ImageDown).isNull());
    ASSERT_EQ(dialog->Buttons().size(), 1);
    EXPECT_TRUE(dialog->Buttons()[0]->GetLook(LookNormal).isNull());
    EXPECT_EQ(PixelOf(dialog->Buttons()[0]->GetLook(LookOver)), qRgb(10, 20, 20));
    ASSERT_EQ(dialog->Texts().size(), 1);
    EXPECT_TRUE(dialog->Texts()[0]->GetBackground().isNull());
    EXPECT_EQ(dialog->GetSkinText("Phone"), "text");
}

// WHEN entry "2" is empty THEN the element of entry "3" has index 1 and its hooks carry its
// own name; of the keys "1", "2", "5" only "1" and "2" are entries.
TEST_F(SkinTest, EntryNumberingAndHookNames)
{
    SaveScreenImages();
    WriteIni(Screen() + "[BUTTONS]\n1=A, 0, 0, 10, 10, , F\n2=\n3=C, 20, 0, 10, 10, , F\n"
                        "[TEXTS]\n1=T1, , F, F, 0, 0,0,0, 0, 50, 20, 10, , , 0,0,0, one, x\n"
                        "2=T2, , F, F, 0, 0,0,0, 30, 50, 20, 10, , , 0,0,0, two, x\n"
                        "5=T5, , F, F, 0, 0,0,0, 60, 50, 20, 10, , , 0,0,0, five, x\n");
    auto dialog = MakeDialog();
    dialog->show();
    ASSERT_EQ(dialog->Buttons().size(), 2);
    CSkinButton* c = dialog->Buttons()[1];
    EXPECT_EQ(c->m_strName, "C");
    EXPECT_EQ(c->m_nIndex, 1);
    ASSERT_EQ(dialog->Texts().size(), 2);
    EXPECT_EQ(dialog->Texts()[1]->m_strName, "T2");

    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(dialog->Texts()[1], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dialog->events, (QStringList{"down:C", "click:C", "text:T2"}));

    dialog->events.clear();
    dialog->OnSkinButtonDownIndex(0);
    dialog->OnSkinTextDblClkIndex(1);
    dialog->OnSkinButtonClickedIndex(2);   // no such button
    EXPECT_EQ(dialog->events, (QStringList{"down:A", "dbl:T2"}));
}

// WHEN the skin loads a second time THEN one set of elements and placements remains.
TEST_F(SkinTest, LoadingTwiceLeavesOneSet)
{
    SaveScreenImages();
    WriteIni(Screen() + "[BUTTONS]\n1=A, 0, 0, 10, 10, , F\n2=B, 20, 0, 10, 10, , F\n"
                        "[TEXTS]\n1=T, , F, F, 0, 0,0,0, 0, 50, 20, 10, , , 0,0,0, one, x\n"
                        "[CONTROLS]\n1=1005, 1, 2, 3, 4\n");
    auto dialog = MakeDialog();
    dialog->show();
    QPointer<CSkinButton> first = dialog->Buttons()[0];
    dialog->LoadSkin();
    EXPECT_EQ(dialog->Buttons().size(), 2);
    EXPECT_EQ(dialog->Texts().size(), 1);
    EXPECT_EQ(dialog->Controls().size(), 1);
    EXPECT_EQ(dialog->findChildren<CSkinButton*>().size(), 2);
    EXPECT_EQ(dialog->findChildren<CSkinText*>().size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

// WHEN a hook reloads the skin from inside the element's own press THEN nothing breaks.
TEST_F(SkinTest, HookMayReloadTheSkin)
{
    SaveScreenImages();
    WriteIni(Screen() + "[BUTTONS]\n1=Reload, 0, 0, 10, 10, , F\n");
    struct Reloading : RecordingDialog {
        void OnSkinButtonDown(const QString& name) override
        {
            RecordingDialog::OnSkinButtonDown(name);
            LoadSkin();
        }
    } dialog;
    dialog.SetSkinFile(Ini());
    dialog.SetSections("SCREEN", "BUTTONS", "", "", false);
    dialog.show();
    QTest::mouseClick(dialog.Buttons()[0], Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialog.events.value(0), "down:Reload");
    EXPECT_EQ(dialog.Buttons().size(), 1);
}

// WHEN controls are placed THEN an existing control moves, an empty rectangle is ignored, an id
// without a control still answers, and the first entry of an id answers.
TEST_F(SkinTest, ControlPlacements)
{
    SaveScreenImages();
    WriteIni(Screen() + "[CONTROLS]\n"
                        "1=1005, 10, 20, 30, 40\n"
                        "2=1006, 1, 1, 0, 5\n"
                        "3=1007, 5, 6, 7, 8\n"
                        "4=1005, 99, 99, 9, 9\n");
    auto dialog = MakeDialog();
    auto* edit = new QLineEdit(dialog.get());
    CSkinDialog::SetDlgCtrlID(edit, 1005);
    auto* other = new QLineEdit(dialog.get());
    CSkinDialog::SetDlgCtrlID(other, 1006);
    other->setGeometry(0, 0, 5, 5);
    dialog->show();

    // Every entry of an id moves its control; the first one answers GetControlRect.
    EXPECT_EQ(dialog->GetControlRect(1005), QRect(10, 20, 30, 40));
    EXPECT_EQ(edit->geometry(), QRect(99, 99, 9, 9));
    EXPECT_EQ(dialog->GetControlRect(1006), QRect(0, 0, 0, 0));
    EXPECT_EQ(other->geometry(), QRect(0, 0, 5, 5));
    EXPECT_EQ(dialog->GetControlRect(1007), QRect(5, 6, 7, 8));
    EXPECT_EQ(dialog->GetControlRect(999), QRect(0, 0, 0, 0));

    ASSERT_EQ(dialog->Controls().size(), 3);
    EXPECT_EQ(dialog->Controls()[2].nEntry, 4);
    EXPECT_EQ(dialog->Controls()[0].nEntry, 1);
    EXPECT_EQ(dialog->Controls()[0].pWnd, edit);
    EXPECT_EQ(dialog->Controls()[1].nEntry, 3);
    EXPECT_TRUE(dialog->Controls()[1].pWnd.isNull());
}

// WHEN another thread sets and reads a text THEN the work is done on the UI thread and the
// thread reads what it set; an unknown name changes nothing and reads empty.
TEST_F(SkinTest, SkinTextFromAnyThread)
{
    SaveScreenImages();
    WriteIni(Screen() + "[TEXTS]\n1=Phone, , F, F, 0, 0,0,0, 0, 50, 80, 20, , , 0,0,0, idle, x\n");
    auto dialog = MakeDialog();
    dialog->show();

    EXPECT_EQ(dialog->GetSkinText("Phone"), "idle");
    dialog->SetSkinText("Phone", "on the UI thread");
    EXPECT_EQ(dialog->Texts()[0]->GetText(), "on the UI thread");

    QString read, unknown = "unset";
    std::atomic<bool> done{false};
    std::thread caller([&] {
        dialog->SetSkinText("Phone", "010-555-1234");
        read = dialog->GetSkinText("Phone");
        dialog->SetSkinText("Nobody", "x");
        unknown = dialog->GetSkinText("Nobody");
        done = true;
    });
    EXPECT_TRUE(velmora::test::PumpUntil([&] { return done.load(); }, 10000));
    caller.join();
    EXPECT_EQ(read, "010-555-1234");
    EXPECT_EQ(unknown, "");
    EXPECT_EQ(dialog->Texts()[0]->GetText(), "010-555-1234");
    EXPECT_EQ(dialog->GetSkinText("Nobody"), "");
}

// WHEN a button is disabled or hidden by name THEN it shows its disabled look, reports nothing,
// and hides and shows with the show commands.
TEST_F(SkinTest, EnableAndShowButtons)
{
    SaveScreenImages();
    WriteIni(Screen() + "[BUTTONS]\n1=Play, 10, 20, 30, 15, , F\n2=Play, 50, 20, 30, 15, , F\n");
    auto dialog = MakeDialog();
    dialog->show();
    CSkinButton* play = dialog->Buttons()[0];
    dialog->EnableButton("Play", false);
    EXPECT_FALSE(play->isEnabled());
    EXPECT_TRUE(dialog->Buttons()[1]->isEnabled());   // the first of a name answers
    EXPECT_EQ(play->CurrentLook(), LookDisabled);
    QTest::mouseClick(play, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(dialog->events.isEmpty());
    dialog->EnableButton("Play", true);
    EXPECT_EQ(play->CurrentLook(), LookNormal);

    dialog->ShowButton("Play", SW_HIDE);
    EXPECT_FALSE(play->isVisible());
    dialog->ShowButton("Play", SW_SHOW);
    EXPECT_TRUE(play->isVisible());
    dialog->ShowButton("Nobody", SW_HIDE);
    dialog->EnableButton("Nobody", false);
}

// WHEN the mask is used THEN its size becomes the window size and its white pixels are cut
// from the outline; a refused region shows "Setup region error".
TEST_F(SkinTest, MaskOutline)
{
    SaveScreenImages();
    QImage mask = Filled(60, 40, qRgb(0, 0, 0));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x)
            mask.setPixel(x, y, qRgb(255, 255, 255));
    SaveImage("mask.bmp", mask);
    WriteIni(Screen("Mask=mask.bmp\n"));

    QStringList boxes;
    SetMessageBoxHandler([&](const QString& text, UINT) {
        boxes << text;
        return IDOK;
    });
    auto dialog = MakeDialog(true);
    dialog->show();
    EXPECT_EQ(dialog->size(), QSize(60, 40));
    EXPECT_EQ(dialog->regionApplied, 1);
    EXPECT_TRUE(SameArea(dialog->mask(), QRegion(30, 0, 30, 40)));
    EXPECT_TRUE(boxes.isEmpty());

    auto refused = MakeDialog(true);
    refused->refuseRegion = true;
    refused->show();
    EXPECT_EQ(boxes, QStringList{"Setup region error"});
    EXPECT_TRUE(refused->mask().isEmpty());

    // A mask that cannot be decoded: Main's size and no outline.
    WriteIni(Screen("Mask=nothing.bmp\n"));
    auto noMask = MakeDialog(true);
    noMask->show();
    EXPECT_EQ(noMask->size(), QSize(200, 100));
    EXPECT_EQ(noMask->regionApplied, 0);

    auto unmasked = MakeDialog(false);
    unmasked->show();
    EXPECT_EQ(unmasked->size(), QSize(200, 100));
    EXPECT_EQ(unmasked->regionApplied, 0);
    SetMessageBoxHandler({});
}

// WHEN the body is pressed and the mouse moves THEN the window moves with it (only once
// SetSections has turned dragging on), and body moves reach the hook with an empty name.
TEST_F(SkinTest, DraggingByTheBody)
{
    SaveScreenImages();
    WriteIni(Screen() + "[BUTTONS]\n1=Play, 10, 20, 30, 15, , F\n");
    auto dialog = MakeDialog();
    dialog->show();
    dialog->move(100, 100);
    const QPoint start = dialog->pos();
    QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(150, 80));
    QTest::mouseMove(dialog.get(), QPoint(180, 100));
    QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(180, 100));
    EXPECT_EQ(dialog->pos(), start + QPoint(30, 20));
    ASSERT_FALSE(dialog->moves.isEmpty());
    EXPECT_EQ(dialog->moves.first().first, "");

    // A press on an element does not move the window.
    const QPoint before = dialog->pos();
    CSkinButton* play = dialog->Buttons()[0];
    QTest::mousePress(play, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(play, QPoint(25, 10));
    QTest::mouseRelease(play, Qt::LeftButton, {}, QPoint(25, 10));
    EXPECT_EQ(dialog->pos(), before);

    RecordingDialog fixed;
    fixed.SetSkinFile(Ini());   // no SetSections: dragging stays off
    fixed.resize(200, 100);
    fixed.show();
    fixed.move(50, 50);
    const QPoint still = fixed.pos();
    QTest::mousePress(&fixed, Qt::LeftButton, {}, QPoint(150, 80));
    QTest::mouseMove(&fixed, QPoint(180, 100));
    QTest::mouseRelease(&fixed, Qt::LeftButton, {}, QPoint(180, 100));
    EXPECT_EQ(fixed.pos(), still);
}
