#include "mainwnd/PurgeProgressDlg.h"

#include "platform/strings/StringTable.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
constexpr unsigned kDeletingText = 2001;   // dialog 444's text while rows are deleted, %1 the date
}   // namespace

CPurgeProgressDlg::CPurgeProgressDlg(QWidget* parent)
    : QDialog(parent), m_bar(new QProgressBar(this)), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("PurgeProgressDlg"));
    setWindowTitle(vl::strings::DialogText(IDD, 0));
    setModal(false);
    m_bar->setObjectName(QString::number(IDC_PROGRESS));
    m_text->setObjectName(QString::number(IDC_TEXT));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    setMinimumWidth(360);
}

void CPurgeProgressDlg::Start(int rowCount, const QString& cutoffDate)
{
    m_bar->setRange(0, rowCount);
    m_bar->setValue(0);
    m_text->setText(vl::strings::DialogText(IDD, kDeletingText).arg(cutoffDate));
    adjustSize();
    show();
    raise();
}

// The clean-up runs before the event loop: the bar repaints itself when its shown value changes.
void CPurgeProgressDlg::SetPos(int position) { m_bar->setValue(position); }
