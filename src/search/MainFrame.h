#pragma once
// The information-search window: a frame of its own beside the main window with a tool bar, the
// search-condition bar, the detail bar, a status bar with the disk space, and the list of the
// current category (call recordings, message queue, received voice mail). At most one exists; it
// registers itself in theApp.m_pSearchFrame. UI thread only.
#include "platform/WinTypes.h"

#include <QMainWindow>
#include <QMap>
#include <functional>

class CSearchCondBar;
class CDetailBar;
class CSearchView;
class CVelmoraView;
class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolBar;

namespace search {

// The document of the frame: no data of its own, only its title.
class CVelmoraDoc {
public:
    QString GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title) { m_strTitle = title; }

private:
    QString m_strTitle;
};

class CSearchToolBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Creates the bars and the recording view; false when a part could not be created.
    BOOL Create();

    void SwitchCategory(int category);
    // Runs a frame command (menu, tool bar, context menu) for the current category.
    void OnCommand(UINT id);
    BOOL IsCommandEnabled(UINT id) const;
    void UpdateCommandUI();
    void ShowContextMenu(const QPoint& globalPos);
    void OnHelp();
    // WM_ADDRBOOK_CHANGED: wParam 3 customers, 4 groups.
    void OnAddrBookChanged(WPARAM wParam);
    void SetDocumentTitle(const QString& title);
    // The frame's placement from its rectangle, at least 500 x 400 and not off the top left; shows it.
    void PlaceAndShow();
    QString DiskPaneText() const;
    QAction* Action(UINT id) const { return m_actions.value(id); }
    CSearchView* CategoryView(int category) const;

    // The views of categories 1 and 2 (message queue, received voice mail); null without one.
    using ViewFactory = std::function<CSearchView*(QWidget* parent)>;
    static void SetCategoryViewFactory(int category, ViewFactory factory);

    QToolBar* m_wndToolBar = nullptr;
    int m_nCategory = 0;
    CSearchCondBar* m_pSearchBar = nullptr;
    CDetailBar* m_pDetailBar = nullptr;
    CVelmoraView* m_pRecordView = nullptr;
    CSearchView* m_pQueueView = nullptr;
    CSearchView* m_pVoiceMailView = nullptr;
    CVelmoraDoc m_doc;
    quint64 m_nDiskCapacity = 0, m_nDiskFree = 0;

protected:
    bool event(QEvent* e) override;

private:
    void BuildMenusAndToolBar();
    QMap<UINT, QAction*> m_actions;
    QMenu* m_pContextMenu = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QLabel* m_pDiskPane = nullptr;
};

// Posts WM_ADDRBOOK_CHANGED to the open search frame, when there is one (address book, pop-up).
void PostAddrBookChanged(WPARAM wParam);

// Command 326 of the main window: opens the search frame, or shows the open one. The frame
// deletes itself when closed. Null when it could not be created.
CMainFrame* OpenSearchFrame();

}   // namespace search
