/*
 * Shows a call list's print preview, with the pages painted by the list, and on closing restores
 * the previous window, tells the list and deletes itself.
 */
#include "dialbook/ViewPrintPreview.h"

#include "dialbook/CallListView.h"

#include <QPrintPreviewWidget>

CViewPrintPreview::CViewPrintPreview(CCallListView* list, QWidget* previousMainWindow)
    : QPrintPreviewDialog(static_cast<QWidget*>(nullptr)), m_pListView(list), m_pPrevMainWnd(previousMainWindow)
{
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
        if (m_pListView)
            m_pListView->PaintPages(*printer);
    });
    connect(this, &QDialog::finished, this, &CViewPrintPreview::OnEndPrintPreview);
}

int CViewPrintPreview::GetPageCount() const
{
    const auto* widget = findChild<QPrintPreviewWidget*>();
    return widget ? widget->pageCount() : 0;
}

void CViewPrintPreview::OnEndPrintPreview()
{
    if (m_pPrevMainWnd) {
        m_pPrevMainWnd->showNormal();
        m_pPrevMainWnd->raise();
        m_pPrevMainWnd->activateWindow();
    }
    if (m_pListView)
        m_pListView->OnPrintPreviewEnded(this);
    // The slot runs inside this dialog's own finished signal, so the deletion waits for the event
    // loop.
    deleteLater();
}
