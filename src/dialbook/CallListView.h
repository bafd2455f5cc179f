#pragma once
#include "dialbook/MultiColumnSortListView.h"

class CDialbookDoc;

// A list of calls as the frame shows it: the frame forwards the list commands to the list that is
// shown. This base lists nothing; the incoming and outgoing call lists fill it.
class CCallListView : public CMultiColumnSortListView {
    Q_OBJECT
public:
    explicit CCallListView(CDialbookDoc* document, QWidget* parent = nullptr)
        : CMultiColumnSortListView(parent), m_pDocument(document) {}

    CDialbookDoc* GetDocument() const { return m_pDocument; }
    int GetItemCount() const { return topLevelItemCount(); }

    virtual void OnInitialUpdate() {}
    virtual BOOL Refresh() { return TRUE; }
    virtual void ShowTotals() {}
    virtual void OnDelete() {}
    virtual void Export(const QString& path) { Q_UNUSED(path); }
    virtual void DialSelectedCall() {}
    virtual void AddCaller() {}
    virtual void Print() {}
    virtual void PrintPreview() {}

private:
    CDialbookDoc* m_pDocument;
};
