/*
 * Shows message boxes in Qt from Win32 style bits and answers with Win32 ids. Questions run
 * modally in ShowProgramMessageBox. Plain OK boxes of start-up are left open and remembered in a
 * shared list, which WaitForStartupMessageBoxes later watches until none is visible.
 */
#include "app/MessageBoxes.h"

#include "core/Log.h"

#include <QEventLoop>
#include <QList>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>

namespace {

// Entries are not removed: a closed box deletes itself and its QPointer turns null, so readers
// test each one.
QList<QPointer<QMessageBox>>& StartupBoxes()
{
    static QList<QPointer<QMessageBox>> boxes;
    return boxes;
}

void Configure(QMessageBox& box, const QString& text, UINT style)
{
    box.setWindowTitle("Velmora Desk");
    box.setText(text);
    // The icon is a number in bits 4 to 7, not a set of flags, and the buttons likewise in the
    // lowest four.
    switch (style & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    default: box.setIcon(QMessageBox::Information); break;
    }
    const UINT buttons = style & 0x0F;
    switch (buttons) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
}

}   // namespace

int ShowStartupMessageBox(const QString& text, UINT style)
{
    // A plain OK box has one possible answer, so it alone can be answered before it is closed.
    if ((style & 0x0F) != MB_OK)
        return ShowProgramMessageBox(text, style);
    auto* box = new QMessageBox;
    Configure(*box, text, style);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    StartupBoxes().append(box);
    return IDOK;
}

void WaitForStartupMessageBoxes()
{
    auto open = [] {
        return std::any_of(StartupBoxes().begin(), StartupBoxes().end(),
                           [](const QPointer<QMessageBox>& b) { return b && b->isVisible(); });
    };
    // With no box open, no finished signal would come to end the loop.
    if (!open())
        return;
    QEventLoop loop;   // ended by the last box's closing or by the program's end (exit ends it)
    for (const QPointer<QMessageBox>& b : StartupBoxes())
        if (b)
            QObject::connect(b, &QDialog::finished, &loop, [&loop, open] {
                // A dialog is hidden before it emits finished, so the box just closed no longer
                // counts as open.
                if (!open())
                    loop.quit();
            });
    loop.exec();
}

int ShowProgramMessageBox(const QString& text, UINT style)
{
    QMessageBox box;
    Configure(box, text, style);
    const UINT buttons = style & 0x0F;
    box.exec();
    // With no button clicked this gives NoButton, and the line at the end picks the refusing
    // answer.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: break;
    }
    return buttons == MB_OKCANCEL ? IDCANCEL : buttons == MB_YESNO ? IDNO
                                                                   : IDOK;
}
