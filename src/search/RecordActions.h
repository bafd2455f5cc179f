#pragma once
// The operations of the call-recording list on its rows: delete recordings with their files, save
// the edited notes and customer name (renaming the file after the customer's data), play, send by
// mail or through the desktop's mail program, and open the dial window with the row's numbers.
// The view has already tested that a row is selected. UI thread only.
#include "search/RecordView.h"

#include <QPointer>

class CDialWnd;

class CRecordActions : public IRecordActions {
public:
    CRecordActions();
    ~CRecordActions() override;

    void DeleteSelected(CVelmoraView& view) override;
    void SaveSelected(CVelmoraView& view, BOOL confirm) override;
    void PlaySelected(CVelmoraView& view) override;
    void MailSelected(CVelmoraView& view) override;
    void MailClientSelected(CVelmoraView& view) override;
    void DialSelected(CVelmoraView& view) override;
    void RefreshSavedRow(CVelmoraView& view) override;

    // The dial window the dial opens: the main window's when the program gives one, else one of
    // these actions' own, made when first needed.
    void SetDialWindow(CDialWnd* wnd) { m_pDialWnd = wnd; }
    CDialWnd* DialWindow();

    // The row the operations act on: the one last copied into the detail bar, else the list's mark.
    static int ActionRow(const CVelmoraView& view);
    // Sets the list row's customer columns from QryAllInfo's row of that recording.
    static void RefreshRowFromQuery(CVelmoraView& view, const QString& code, int row);

private:
    CDialWnd* m_pDialWnd = nullptr;
    // A window cannot outlive the application object: after it the own window is left to the exit.
    QPointer<CDialWnd> m_pOwnDialWnd;
};
