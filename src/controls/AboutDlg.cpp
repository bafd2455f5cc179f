/*
 * Builds a small dialog with the program's icon, a version text and an OK button that closes it as
 * accepted.
 */
#include "controls/AboutDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("Velmora Desk 정보"));
    auto* icon = new QLabel(this);
    // An application without a window icon shows the style's computer icon, so the label is not
    // left blank.
    const QIcon appIcon = qApp->windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                      : qApp->windowIcon();
    icon->setPixmap(appIcon.pixmap(32, 32));
    auto* version = new QLabel(QString::fromUtf8("Velmora Desk 버전  2.0"), this);
    // The object name lets findChild locate this label whatever its text is.
    version->setObjectName("version");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(version, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}
