#pragma once
#include "platform/WinTypes.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QStringList>
#include <memory>

class CDialbookApp;
class CDialbookDoc;
class CCallListView;
class CCallerLogSet;
class CLogDataSet;
class CLogSearchBar;
class CLogTotalsBar;
class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolBar;
namespace vl::ipc {
class IpcWindow;
}

namespace dialbook {

// The viewer's main frame: tool bar, status bar, the search and totals bars, the two record sets
// and the two call lists, one of them shown. Other programs reach it by its title (the main
// program posts WM_QUIT to it when it ends); the title changes with the list shown.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(CDialbookApp& app, CDialbookDoc& document);
    ~CMainFrame() override;

    // Position and size from the viewer's "UI" keys.
    void PreCreateWindow();
    // Bars, record sets, the outgoing list; -1 when something cannot be created.
    int OnCreate();
    // Writes the position and size, closes the record sets; the frame stays as an empty window.
    bool DestroyWindow();
    void OnShowWindow(bool show);

    // The window's title, under which other programs find it.
    void SetWindowText(const QString& title);
    QString GetWindowText() const { return windowTitle(); }
    HWND GetSafeHwnd() const;

    // The list shown: the incoming list when the search bar's direction is 1.
    CCallListView* GetActiveView() const;
    void OnDirection(unsigned control);
    void OnCommand(UINT id);
    // Enables the list commands while the shown list has a row.
    void UpdateCommandUI();

    // Hands a dial request to the main program's window ("Velmora Desk."); dropped without a
    // message when that window does not exist. The answer is not examined.
    void SendDialRequest(const QByteArray& record);

    // The five call-result texts and their images, loaded once for the incoming list.
    void LoadCallResults();

    QAction* GetMenuAction(UINT id) const { return m_menuActions.value(id); }
    QAction* GetPopupAction(UINT id) const { return m_popupActions.value(id); }
    QMenu* GetPopupMenu() const { return m_pPopupMenu; }
    QToolBar* GetToolBar() const { return m_pToolBar; }

    CLogSearchBar* m_wndSearchBar = nullptr;
    CLogTotalsBar* m_wndTotalsBar = nullptr;
    std::unique_ptr<CLogDataSet> m_pLogDataSet;       // outgoing calls
    std::unique_ptr<CCallerLogSet> m_pCallerLogSet;   // incoming calls
    CCallListView* m_pSendView = nullptr;
    CCallListView* m_pReceiveView = nullptr;
    QStringList m_arrCallResults;
    QList<QIcon> m_imageList;

protected:
    // The file for an export; empty when the user cancels.
    virtual QString AskExportPath();
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CreateActions();
    void CreateBars();
    // A fixed tool bar named after dialog `dialogId` holding `bar`, added at `area`.
    QToolBar* HoldBar(QWidget* bar, int dialogId, Qt::ToolBarArea area);
    void OnEndpointMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void ShowList(CCallListView* show, CCallListView* hide, unsigned titleId);
    void WatchRows(CCallListView* view);
    void StopWatching();

    CDialbookApp& m_app;
    CDialbookDoc& m_document;
    QToolBar* m_pToolBar = nullptr;
    QToolBar* m_pSearchHolder = nullptr;
    QToolBar* m_pTotalsHolder = nullptr;
    QMenu* m_pPopupMenu = nullptr;
    QStackedWidget* m_pViews = nullptr;
    QMap<UINT, QAction*> m_menuActions;
    QMap<UINT, QAction*> m_popupActions;
    std::unique_ptr<vl::ipc::IpcWindow> m_pEndpoint;
    bool m_bShownOnce = false;
    bool m_bCreated = false;
    bool m_bDestroyed = false;
};

}   // namespace dialbook
