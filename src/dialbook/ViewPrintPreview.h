#pragma once
#include <QPointer>
#include <QPrintPreviewDialog>

class CCallListView;

// The print preview of a call list in a maximised window of its own: its pages are drawn by the
// list. When it ends, the window that was in front before is shown normally again.
class CViewPrintPreview : public QPrintPreviewDialog {
    Q_OBJECT
public:
    CViewPrintPreview(CCallListView* list, QWidget* previousMainWindow);

    CCallListView* GetListView() const { return m_pListView; }
    QWidget* GetPreviousMainWindow() const { return m_pPrevMainWnd; }
    // Pages in the preview.
    int GetPageCount() const;

private:
    void OnEndPrintPreview();

    QPointer<CCallListView> m_pListView;
    QPointer<QWidget> m_pPrevMainWnd;
};
