#include "mainwnd/PurgeProgressDlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

CPurgeProgressDlg::CPurgeProgressDlg(QWidget* parent)
    : QDialog(parent), m_bar(new QProgressBar(this)), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("PurgeProgressDlg"));
    setWindowTitle(QString::fromUtf8("데이터 자동 정리"));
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
    m_text->setText(QString::fromUtf8("%1 이전의 데이타를 삭제 중입니다......").arg(cutoffDate));
    adjustSize();
    show();
    raise();
}

// The clean-up runs before the event loop: the bar repaints itself when its shown value changes.
void CPurgeProgressDlg::SetPos(int position) { m_bar->setValue(position); }
