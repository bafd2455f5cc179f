// The program's message boxes: the user's button is the answer; a box that ends without one (the
// program is being ended while it waits) never answers yes.
#include "ProgramFixture.h"
#include "app/MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

TEST(MessageBoxes, AnswerIsTheButtonAndNoneMeansNo)
{
    const struct {
        UINT style;
        QMessageBox::StandardButton click;   // NoButton: the box ends unanswered
        int answer;
    } cases[] = {
        {MB_OK, QMessageBox::Ok, IDOK},
        {MB_OKCANCEL, QMessageBox::Ok, IDOK},
        {MB_OKCANCEL, QMessageBox::Cancel, IDCANCEL},
        {MB_YESNO, QMessageBox::Yes, IDYES},
        {MB_YESNO, QMessageBox::No, IDNO},
        {MB_OK, QMessageBox::NoButton, IDOK},
        {MB_OKCANCEL, QMessageBox::NoButton, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::NoButton, IDNO},
    };
    for (const auto& c : cases) {
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            if (c.click == QMessageBox::NoButton)
                box->done(0);
            else
                box->button(c.click)->click();
        });
        EXPECT_EQ(ShowProgramMessageBox(QStringLiteral("정말 삭제하겠습니까?"), c.style), c.answer)
            << c.style << " " << c.click;
    }
}
