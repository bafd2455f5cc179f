// Dialbook: the call-history viewer of Velmora Desk.
#include "core/Log.h"
#include "core/WindowSystem.h"
#include "dialbook/DialbookApp.h"
#include "dialbook/DialbookMessage.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    ChooseWindowSystem();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Dialbook"));
    app.setOrganizationName(QStringLiteral("DRAV"));
    app.setQuitOnLastWindowClosed(false);   // the frame ends the loop itself

    SetMessageBoxHandler([](const QString& text, UINT) {
        QMessageBox::information(nullptr, QStringLiteral("Dialbook"), text);
        return IDOK;
    });
    dialbook::SetCaptionedMessageHandler([](const QString& text, const QString& caption, UINT style) {
        if ((style & 0x0F) == MB_OKCANCEL)
            return QMessageBox::question(nullptr, caption, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok
                ? IDOK
                : IDCANCEL;
        QMessageBox::information(nullptr, caption, text);
        return IDOK;
    });

    QStringList arguments = app.arguments();
    arguments.removeFirst();
    CDialbookApp dialbook;
    if (!dialbook.InitInstance(arguments.join(QLatin1Char(' '))))
        return 0;
    const int code = app.exec();
    dialbook.ExitInstance();
    return code;
}
