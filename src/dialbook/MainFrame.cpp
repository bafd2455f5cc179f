/*
 * Runs the viewer's window: its menus and bars, the two call lists and the endpoint by which other
 * programs find it under its title. Menu, tool bar and shortcut actions pass their id to
 * OnCommand, which works on the list that GetActiveView picks from the search bar's direction. The
 * record sets are opened empty by OnCreate; the lists read them on first show, on a search or on a
 * change of direction. PreCreateWindow must run before OnCreate, and OnCreate before the first
 * show. DestroyWindow does the teardown once, whether the user closes the window or the
 * application exits.
 */
#include "dialbook/MainFrame.h"

#include "dialbook/CallLists.h"
#include "dialbook/DialbookApp.h"
#include "dialbook/DialbookDoc.h"
#include "dialbook/DialbookIds.h"
#include "dialbook/DialbookSets.h"
#include "dialbook/LogBars.h"
#include "data/SchemaCheck.h"
#include "platform/ipc/Ipc.h"
#include "platform/strings/StringTable.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <algorithm>

using namespace dialbook;

namespace {

const QString kSection = QStringLiteral("UI");
constexpr int kDialRequestTimeoutMs = 5000;

// The commands that act on the shown list's rows: enabled only while it has one.
constexpr UINT kRowCommands[] = {ID_LOG_DELETE, ID_LOG_EXPORT, ID_LOG_PRINT, ID_LOG_PRINT_PREVIEW,
                                 ID_LOG_DIAL, ID_LOG_ADD_CUSTOMER};

// Draws a coloured dot for a call result. The flag indexes the colour table unchecked, so it must
// lie from 0 to kCallResultCount - 1, and a new result needs a colour here too.
QIcon callResultImage(int flag)
{
    static const QColor colours[kCallResultCount] = {QColor(0, 160, 0), QColor(200, 0, 0), QColor(230, 140, 0),
                                                     QColor(0, 90, 200), QColor(110, 110, 110)};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours[flag]);
    p.drawEllipse(QRectF(3, 3, 10, 10));
    return QIcon(pixmap);
}

}   // namespace

CMainFrame::CMainFrame(CDialbookApp& app, CDialbookDoc& document) : m_app(app), m_document(document) {}

CMainFrame::~CMainFrame()
{
    // Covers a frame that was never closed, such as one whose OnCreate failed; after closeEvent or
    // ExitInstance it returns at once.
    DestroyWindow();
}

void CMainFrame::StopWatching()
{
    // The lists and bars go away one by one from here on: no more command updates.
    for (CCallListView* view : {m_pSendView, m_pReceiveView}) {
        // Cuts the connections made by WatchRows. A model emptied during teardown would otherwise
        // call UpdateCommandUI on a frame that is partly gone. The incoming list is null until the
        // first show.
        if (view)
            view->model()->disconnect(this);
    }
}

void CMainFrame::PreCreateWindow()
{
    // The saved size counts even below what the bars would like; they are cut, not the size.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    // Without saved values the frame starts at 100,100 with 400 x 300. CreateBars may widen it
    // later, which is why this has to run first.
    const int x = m_app.GetProfileInt(kSection, "nDialbookXPos", 100);
    const int y = m_app.GetProfileInt(kSection, "nDialbookYPos", 100);
    const int cx = m_app.GetProfileInt(kSection, "nDialbookXSize", 400);
    const int cy = m_app.GetProfileInt(kSection, "nDialbookYSize", 300);
    setGeometry(x, y, cx, cy);
}

void CMainFrame::CreateActions()
{
    // Makes a slot for one command. The id is captured by value, so each action keeps its own
    // after the loop has moved on.
    auto handler = [this](UINT id) { return [this, id] { OnCommand(id); }; };

    QMenu* file = menuBar()->addMenu(vl::strings::MenuText(IDR_MAINFRAME, 0));
    // A 0 in these tables stands for a separator.
    const UINT menuOrder[] = {ID_LOG_SEARCH, ID_LOG_DELETE, ID_LOG_EXPORT, 0, ID_LOG_DIAL, ID_LOG_ADD_CUSTOMER, 0,
                              ID_LOG_PRINT, ID_LOG_PRINT_PREVIEW, ID_FILE_PRINT_SETUP, 0, ID_VIEW_TOOLBAR,
                              ID_VIEW_STATUS_BAR, 0, ID_APP_ABOUT, 0, ID_APP_EXIT};
    for (UINT id : menuOrder) {
        if (id == 0) {
            file->addSeparator();
            continue;
        }
        // The shortcut after the tab is shown, not bound; only printing has a key.
        QAction* action = file->addAction(vl::strings::MenuText(IDR_MAINFRAME, id));
        if (id == ID_VIEW_TOOLBAR || id == ID_VIEW_STATUS_BAR) {
            // Both bars start visible, so their items start checked; UpdateCommandUI later sets
            // the marks from the bars themselves.
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (id == ID_LOG_PRINT) {
            action->setShortcut(QKeySequence::Print);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        connect(action, &QAction::triggered, this, handler(id));
        // Kept by id so that UpdateCommandUI can find the action again. The pop-up menu has
        // separate actions in a map of its own.
        m_menuActions.insert(id, action);
    }

    m_pPopupMenu = new QMenu(this);
    const UINT popupOrder[] = {ID_LOG_SEARCH, ID_LOG_DELETE, ID_LOG_EXPORT, 0, ID_LOG_DIAL, ID_LOG_ADD_CUSTOMER, 0,
                               ID_LOG_PRINT, ID_LOG_PRINT_PREVIEW, 0, ID_APP_EXIT};
    for (UINT id : popupOrder) {
        if (id == 0) {
            m_pPopupMenu->addSeparator();
            continue;
        }
        QAction* action = m_pPopupMenu->addAction(vl::strings::MenuText(IDR_POPUP, id));
        connect(action, &QAction::triggered, this, handler(id));
        m_popupActions.insert(id, action);
    }
    // Refreshes the states just before either menu appears, so a bar hidden in some other way
    // still shows the right check mark.
    connect(m_pPopupMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    connect(file, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
}

void CMainFrame::CreateBars()
{
    // Tool bar 128: the list commands with the short texts of the pop-up menu.
    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("toolbar128"));
    m_pToolBar->setMovable(true);
    m_pToolBar->setFloatable(true);
    m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const struct {
        UINT id;
        const char* theme;
        QStyle::StandardPixmap fallback;
    } buttons[] = {
        {ID_LOG_SEARCH, "edit-find", QStyle::SP_FileDialogContentsView},
        {ID_LOG_DELETE, "edit-delete", QStyle::SP_TrashIcon},
        {ID_LOG_EXPORT, "document-save-as", QStyle::SP_DialogSaveButton},
        {0, nullptr, QStyle::SP_CustomBase},
        {ID_LOG_DIAL, "call-start", QStyle::SP_ArrowRight},
        {ID_LOG_ADD_CUSTOMER, "contact-new", QStyle::SP_FileDialogNewFolder},
        {0, nullptr, QStyle::SP_CustomBase},
        {ID_LOG_PRINT, "document-print", QStyle::SP_FileIcon},
        {ID_LOG_PRINT_PREVIEW, "document-print-preview", QStyle::SP_FileDialogDetailedView},
    };
    for (const auto& b : buttons) {
        if (b.id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        // The tool bar shares the pop-up menu's actions. CreateActions must therefore have run,
        // each button id must be in popupOrder, and enabling or disabling the pop-up action
        // changes the button as well.
        QAction* action = m_popupActions.value(b.id);
        // The style's standard icon stands in when the desktop's icon theme lacks the named one.
        action->setIcon(QIcon::fromTheme(QString::fromLatin1(b.theme), style()->standardIcon(b.fallback)));
        action->setToolTip(action->text());
        m_pToolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_pToolBar);

    // Status bar: the message pane and the three key indicators.
    statusBar()->showMessage(vl::strings::LoadString(AFX_IDS_IDLEMESSAGE));
    for (unsigned id : {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL}) {
        auto* pane = new QLabel(vl::strings::LoadString(id), statusBar());
        pane->setObjectName(QString::number(id));
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        // The state of the lock keys is not known here: the panes stay dimmed.
        pane->setEnabled(false);
        statusBar()->addPermanentWidget(pane);
    }

    // The search bar under the tool bar, the totals bar at the bottom.
    addToolBarBreak(Qt::TopToolBarArea);
    m_wndSearchBar = new CLogSearchBar(this);
    // Fills the controls from the members before the bar is put into its holder, so the size hint
    // used further down counts the finished controls.
    m_wndSearchBar->Create();
    m_pSearchHolder = HoldBar(m_wndSearchBar, 130, Qt::TopToolBarArea);
    connect(m_wndSearchBar, &CLogSearchBar::directionClicked, this, &CMainFrame::OnDirection);

    m_wndTotalsBar = new CLogTotalsBar(this);
    m_wndTotalsBar->Create();
    m_pTotalsHolder = HoldBar(m_wndTotalsBar, 131, Qt::BottomToolBarArea);

    // Without a saved size the frame opens wide enough for the period's pickers to show whole.
    if (m_app.GetProfileInt(kSection, "nDialbookXSize", -1) < 0)
        resize(std::max(width(), m_pSearchHolder->sizeHint().width()), height());
}

// Wraps a dialog bar in a fixed tool bar, because the main window docks tool bars and not plain
// widgets. The holder takes the bar as its child and is itself owned by the frame.
QToolBar* CMainFrame::HoldBar(QWidget* bar, int dialogId, Qt::ToolBarArea area)
{
    auto* holder = new QToolBar(this);
    holder->setObjectName(QStringLiteral("dialog%1").arg(dialogId));
    holder->setMovable(false);
    holder->addWidget(bar);
    addToolBar(area, holder);
    return holder;
}

int CMainFrame::OnCreate()
{
    // Before CreateBars, which takes its buttons from the pop-up actions made here.
    CreateActions();
    CreateBars();

    // Both sets on the shared data source. They are opened without rows: each list sets its
    // period and requeries before it shows anything, so the whole history is never read here.
    m_pLogDataSet = std::make_unique<CLogDataSet>();
    m_pCallerLogSet = std::make_unique<CCallerLogSet>();
    for (CDataSet* set : {static_cast<CDataSet*>(m_pLogDataSet.get()), static_cast<CDataSet*>(m_pCallerLogSet.get())}) {
        // A condition that is never true opens the set with its columns but no rows. It is cleared
        // again straight after opening, also on failure, so that it does not stay behind in the
        // set.
        set->m_strFilter = QStringLiteral("1 = 0");
        const bool opened = set->Open();
        set->m_strFilter.clear();
        if (!opened) {
            // No database: no frame, and no message.
            m_pCallerLogSet.reset();
            m_pLogDataSet.reset();
            // InitInstance drops the frame on -1. m_bCreated is still false then, so DestroyWindow
            // leaves the saved position alone.
            return -1;
        }
    }
    // A database of an older release: how to upgrade it, rather than lists that cannot be read.
    if (!velmora::schema::ReportOlderDatabase(QStringLiteral("Dialbook"), m_app.m_strAppPath)) {
        m_pCallerLogSet.reset();
        m_pLogDataSet.reset();
        return -1;
    }

    m_pViews = new QStackedWidget(this);
    setCentralWidget(m_pViews);
    // Only the outgoing list is made here; the incoming one follows on the first show. Until then
    // GetActiveView returns this list for either direction.
    m_pSendView = new CSendDialbookView(&m_document, this, m_pViews);
    m_pViews->addWidget(m_pSendView);
    WatchRows(m_pSendView);
    m_app.m_pMainWnd = this;
    // From here on OnShowWindow does its work and DestroyWindow saves the position. Set last, so
    // that a start that fails half-way counts as not created.
    m_bCreated = true;
    UpdateCommandUI();
    return 0;
}

// Keeps the row commands in step with the list: rows coming, going or being reset change whether
// there is anything to delete, dial or print. The connections belong to the model the view has
// now; a model set later would not be watched.
void CMainFrame::WatchRows(CCallListView* view)
{
    QAbstractItemModel* model = view->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &CMainFrame::UpdateCommandUI);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &CMainFrame::UpdateCommandUI);
    connect(model, &QAbstractItemModel::modelReset, this, &CMainFrame::UpdateCommandUI);
}

HWND CMainFrame::GetSafeHwnd() const
{
    // 0 before the first SetWindowText and again after DestroyWindow.
    return m_pEndpoint ? m_pEndpoint->handle() : 0;
}

void CMainFrame::SetWindowText(const QString& title)
{
    setWindowTitle(title);
    // An open endpoint with the same title is kept, so its handle stays valid. One that failed to
    // open is not, so setting the same title again makes another attempt.
    if (m_pEndpoint && m_pEndpoint->isOpen() && m_pEndpoint->title() == title)
        return;
    // The endpoint under the new title opens before the old one goes, so the window can always
    // be found under one of them.
    auto endpoint = std::make_unique<vl::ipc::IpcWindow>(title);
    // Set before open, so that no message can arrive without a receiver.
    endpoint->onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) {
        OnEndpointMessage(message, wParam, lParam);
    };
    QString error;
    // Not fatal: the viewer keeps working for its user, but other programs cannot find it by this
    // title.
    if (!endpoint->open(&error))
        qWarning("the viewer's window cannot be reached by other programs: %s", qPrintable(error));
    m_pEndpoint = std::move(endpoint);
}

void CMainFrame::OnEndpointMessage(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_QUIT:
        // Only ends the event loop, with the sender's exit code; the frame itself is taken down in
        // ExitInstance.
        m_app.PostQuitMessage(static_cast<int>(wParam));
        break;
    case WM_SHOWWINDOW:
        if (wParam) {
            if (isMinimized())
                showNormal();
            else
                show();
        }
        raise();
        activateWindow();
        break;
    case dialbook::WM_ACTIVATE:
        raise();
        activateWindow();
        break;
    default:
        break;
    }
}

void CMainFrame::LoadCallResults()
{
    // The texts and images are loaded once. Both lists are indexed by the call flag, so they must
    // grow together and in this order: flag 2 gives string 61293 and the third colour.
    if (!m_arrCallResults.isEmpty())
        return;
    for (int flag = 0; flag < kCallResultCount; ++flag) {
        m_arrCallResults << vl::strings::LoadString(IDS_CALL_RESULT_FIRST + flag);
        m_imageList << callResultImage(flag);
    }
}

void CMainFrame::OnShowWindow(bool show)
{
    // Shows before OnCreate has finished or after the teardown are ignored, because the lists or
    // their sets do not exist then.
    if (!show || !m_bCreated || m_bDestroyed)
        return;
    if (!m_bShownOnce) {
        // Set before the lists are filled, so a further show event during that work does not build
        // them twice.
        m_bShownOnce = true;
        // Before either list is initialised, so the result texts and images are there for the
        // first rows.
        LoadCallResults();
        m_pSendView->OnInitialUpdate();
        m_pReceiveView = new CReceiveDialbookView(&m_document, this, m_pViews);
        m_pViews->addWidget(m_pReceiveView);
        WatchRows(m_pReceiveView);
        // The incoming calls are read when that list is first shown.
        m_pReceiveView->OnInitialUpdate(false);
        m_pViews->setCurrentWidget(m_pSendView);
    }
    m_pSendView->ShowTotals();
    SetWindowText(CDialbookApp::WindowTitle(0));
    UpdateCommandUI();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window;
    // the lists need no new start for those.
    if (!event->spontaneous())
        OnShowWindow(true);
}

CCallListView* CMainFrame::GetActiveView() const
{
    // Reads the bar's member, not the radio button, so the answer changes only after
    // UpdateData(true). Null before OnCreate has made the outgoing list.
    if (m_wndSearchBar && m_wndSearchBar->m_nDirection == 1 && m_pReceiveView)
        return m_pReceiveView;
    return m_pSendView;
}

void CMainFrame::ShowList(CCallListView* show, CCallListView* hide, unsigned titleId)
{
    // The stack shows one page at a time, so the other list needs no hiding of its own.
    Q_UNUSED(hide);
    SetWindowText(CDialbookApp::WindowTitle(titleId == IDS_INCOMING ? 1 : 0));
    m_pViews->setCurrentWidget(show);
    // Each change of direction reads the calls again for the period now in the search bar's
    // members; the totals follow, since they depend on the rows just read.
    show->Refresh();
    show->ShowTotals();
    UpdateCommandUI();
}

void CMainFrame::OnDirection(unsigned control)
{
    // The incoming list exists only after the first show.
    if (!m_bShownOnce)
        return;
    // Must come first: the period and the direction are read from the bar's members, and
    // GetActiveView would otherwise still pick the list just left.
    m_wndSearchBar->UpdateData(true);
    if (control == CLogSearchBar::IDC_INCOMING)
        ShowList(m_pReceiveView, m_pSendView, IDS_INCOMING);
    else
        ShowList(m_pSendView, m_pReceiveView, IDS_OUTGOING);
}

void CMainFrame::UpdateCommandUI()
{
    CCallListView* view = GetActiveView();
    const bool rows = view && view->GetItemCount() > 0;
    for (UINT id : kRowCommands) {
        // value gives null for an id that the map does not hold, so each menu may leave commands
        // out.
        if (QAction* a = m_menuActions.value(id))
            a->setEnabled(rows);
        if (QAction* a = m_popupActions.value(id))
            a->setEnabled(rows);
    }
    // isHidden tells whether the bar itself was hidden; isVisible would also be false while the
    // whole frame is not shown. setChecked does not emit triggered, so this cannot run the command
    // again.
    if (QAction* a = m_menuActions.value(ID_VIEW_TOOLBAR))
        a->setChecked(m_pToolBar && !m_pToolBar->isHidden());
    if (QAction* a = m_menuActions.value(ID_VIEW_STATUS_BAR))
        a->setChecked(!statusBar()->isHidden());
}

void CMainFrame::SendDialRequest(const QByteArray& record)
{
    // The main program's handler only takes the fields and posts its dial command, so the wait
    // is short; a main program that does not answer is not waited for without end.
    const HWND target = vl::ipc::FindWindow(CDialbookApp::MainProgramTitle());
    if (target == 0)
        return;
    vl::ipc::SendCopyData(target, 0, record, kDialRequestTimeoutMs);
}

QString CMainFrame::AskExportPath()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the user types no extension: "calls" becomes "calls.csv".
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setNameFilters({QStringLiteral("Excel Files (*.csv)"), QStringLiteral("Text Files (*.txt)")});
    // Cancelling gives an empty path, on which OnCommand exports nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void CMainFrame::OnCommand(UINT id)
{
    CCallListView* view = GetActiveView();
    // Tested again here although the actions are disabled without rows, so the row commands below
    // can rely on a list that has at least one.
    const bool rows = view && view->GetItemCount() > 0;
    switch (id) {
    case ID_LOG_SEARCH:
        // A changed date or time takes effect only here or on a change of direction; editing the
        // pickers alone does not read anything.
        m_wndSearchBar->UpdateData(true);
        if (view) {
            view->Refresh();
            view->ShowTotals();
        }
        break;
    case ID_LOG_DELETE:
        if (rows)
            view->OnDelete();
        break;
    case ID_LOG_EXPORT:
        if (rows) {
            const QString path = AskExportPath();
            if (!path.isEmpty())
                view->Export(path);
        }
        break;
    case ID_LOG_DIAL:
        if (rows)
            view->DialSelectedCall();
        break;
    case ID_LOG_ADD_CUSTOMER:
        if (rows)
            view->AddCaller();
        break;
    case ID_LOG_PRINT:
        if (rows)
            view->Print();
        break;
    case ID_LOG_PRINT_PREVIEW:
        if (rows)
            view->PrintPreview();
        break;
    case ID_FILE_PRINT_SETUP: {
        // The dialog changes the application's shared printer object, so the settings last beyond
        // this call.
        QPageSetupDialog dialog(&m_app.GetPrinter(), this);
        dialog.exec();
        break;
    }
    case ID_APP_EXIT:
        // Goes through closeEvent, so the menu command and the window's close button end the same
        // way.
        close();
        break;
    case ID_VIEW_TOOLBAR:
        // Turns the state round: a hidden bar is shown and a shown one hidden. The check mark is
        // set from the result below.
        m_pToolBar->setVisible(m_pToolBar->isHidden());
        break;
    case ID_VIEW_STATUS_BAR:
        statusBar()->setVisible(statusBar()->isHidden());
        break;
    case ID_APP_ABOUT:
        QMessageBox::about(this, vl::strings::DialogText(100, 0), vl::strings::DialogText(100, 1000));
        break;
    default:
        break;
    }
    // A command may have changed the rows or a bar, so the states are brought up to date after
    // each one.
    UpdateCommandUI();
}

void CMainFrame::contextMenuEvent(QContextMenuEvent* event)
{
    UpdateCommandUI();
    m_pPopupMenu->popup(event->globalPos());
    event->accept();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Before the base class handles the event, while the window still has the geometry to be
    // saved.
    DestroyWindow();
    QMainWindow::closeEvent(event);
    // Hiding the frame does not by itself carry an exit code; this ends the event loop with 0.
    m_app.PostQuitMessage(0);
}

bool CMainFrame::DestroyWindow()
{
    // closeEvent, ExitInstance and the destructor all come here; the first call does the work and
    // the later ones return false.
    if (m_bDestroyed)
        return false;
    m_bDestroyed = true;
    // Before anything is closed, so changes in the lists no longer reach UpdateCommandUI.
    StopWatching();
    if (m_bCreated) {
        // geometry and setGeometry both leave out the window's border and title, so a saved
        // position can be restored as it is.
        const QRect r = geometry();
        m_app.WriteProfileInt(kSection, "nDialbookXPos", r.x());
        m_app.WriteProfileInt(kSection, "nDialbookYPos", r.y());
        m_app.WriteProfileInt(kSection, "nDialbookXSize", r.width());
        m_app.WriteProfileInt(kSection, "nDialbookYSize", r.height());
    }
    // Nobody finds the window from here on.
    m_pEndpoint.reset();
    // The previews go while the sets are still open; the sets are closed and freed only after
    // them.
    for (CCallListView* view : {m_pSendView, m_pReceiveView}) {
        if (view)
            view->ClosePrintPreview();
    }
    if (m_pCallerLogSet)
        m_pCallerLogSet->Close();
    if (m_pLogDataSet)
        m_pLogDataSet->Close();
    m_pCallerLogSet.reset();
    m_pLogDataSet.reset();
    // Cleared only if it still points here, so another frame's entry is left alone.
    if (m_app.m_pMainWnd == this)
        m_app.m_pMainWnd = nullptr;
    hide();
    return true;
}
