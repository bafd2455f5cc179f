#include "controls/AboutDlg.h"

#include "platform/strings/StringTable.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(vl::strings::DialogText(IDD, 0));
    auto* icon = new QLabel(this);
    const QIcon appIcon = qApp->windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                      : qApp->windowIcon();
    icon->setPixmap(appIcon.pixmap(32, 32));
    auto* version = new QLabel(vl::strings::DialogText(IDD, IDC_VERSION), this);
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
