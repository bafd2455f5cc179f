/*
 * Runs the search window: one frame with a search bar, a detail bar and a stack of views, one for
 * each category. OpenSearchFrame() finds the frame through theApp.m_pSearchFrame or constructs it
 * and calls Create(). Menu, toolbar and context menu actions meet in OnCommand(), which checks
 * IsCommandEnabled() and hands the work to the view of the current category. SwitchCategory()
 * changes that category, makes its view on first use and refreshes the commands. Address book
 * changes arrive as posted events.
 */
#include "search/MainFrame.h"
#include "search/DetailBar.h"
#include "search/RecordView.h"
#include "search/SearchCondBar.h"
#include "search/SearchIds.h"
#include "search/StampMailView.h"
#include "search/VoiceMailView.h"
#include "controls/AboutDlg.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "platform/msg/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/shell/Shell.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStorageInfo>
#include <QToolBar>

using namespace search_ids;

namespace search {

namespace {
// The map is built on first call, so a factory can be set before a frame exists. Category 0 has no
// entry because Create() makes its view directly.
QMap<int, CMainFrame::ViewFactory>& factories()
{
    static QMap<int, CMainFrame::ViewFactory> map = {
        {1, [](QWidget* parent) -> CSearchView* { return new CStampMailView(parent); }},
        {2, [](QWidget* parent) -> CSearchView* { return new CVoiceMailView(parent); }}};
    return map;
}

const QString kUi = QStringLiteral("UI");

QDockWidget* dockFor(QMainWindow* frame, QWidget* bar, const QString& name)
{
    auto* dock = new QDockWidget(frame);
    dock->setObjectName(name);
    // An empty widget in place of the title bar hides the dock's caption.
    dock->setTitleBarWidget(new QWidget(dock));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    bar->setMinimumWidth(1);   // a narrow frame cuts the bar instead of growing
    // The dock becomes the bar's parent here; SwitchCategory() relies on that to hide the dock
    // through the bar.
    dock->setWidget(bar);
    return dock;
}
}   // namespace

class CSearchToolBar : public QToolBar {
public:
    explicit CSearchToolBar(QWidget* parent) : QToolBar(parent) {}
};

CMainFrame::CMainFrame()
{
    // Registered before Create(), so that views and bars can look the frame up while they are
    // being built.
    theApp.m_pSearchFrame = this;
    // The volume that holds the program's data.
    const QStorageInfo disk(theApp.m_strAppPath.get().isEmpty() ? QStringLiteral("/") : theApp.m_strAppPath.get());
    m_nDiskCapacity = quint64(disk.bytesTotal());
    m_nDiskFree = quint64(disk.bytesAvailable());

    const vl::Profile& p = vl::Profile::user();
    // The defaults are only a start: PlaceAndShow() later raises the size to at least 500 by 400.
    setGeometry(p.GetProfileInt(kUi, QStringLiteral("nSearchXPos"), 100), p.GetProfileInt(kUi, QStringLiteral("nSearchYPos"), 100),
                p.GetProfileInt(kUi, QStringLiteral("nSearchXSize"), 300), p.GetProfileInt(kUi, QStringLiteral("nSearchYSize"), 250));
}

CMainFrame::~CMainFrame()
{
    // A frame moved far below the screens keeps the last position written.
    const QRect r = geometry();
    // The test covers the size too: with a top of 3000 or more none of the four values is written.
    if (r.top() < 3000) {
        vl::Profile& p = vl::Profile::user();
        p.WriteProfileInt(kUi, QStringLiteral("nSearchXPos"), r.left());
        p.WriteProfileInt(kUi, QStringLiteral("nSearchYPos"), r.top());
        p.WriteProfileInt(kUi, QStringLiteral("nSearchXSize"), r.width());
        p.WriteProfileInt(kUi, QStringLiteral("nSearchYSize"), r.height());
    }
    // The views and bars go before the frame's registration does: they look the frame up.
    delete m_pStack;
    // The stack's pages are destroyed with it. Clearing the view pointers makes CategoryView()
    // return null while the bars are deleted.
    m_pStack = nullptr;
    m_pRecordView = nullptr;
    m_pQueueView = m_pVoiceMailView = nullptr;
    delete m_pSearchBar;
    m_pSearchBar = nullptr;
    delete m_pDetailBar;
    m_pDetailBar = nullptr;
    // The exchange clears the registration only if it still names this frame. It needs a local
    // variable because a failed exchange writes the value it found into it.
    CMainFrame* self = this;
    theApp.m_pSearchFrame.compare_exchange_strong(self, nullptr);
}

// Takes effect when the category's view is next created; a view that already exists stays.
void CMainFrame::SetCategoryViewFactory(int category, ViewFactory factory) { factories()[category] = std::move(factory); }

// Returns FALSE as soon as a bar cannot be created, and OpenSearchFrame() then deletes the
// half-built frame. Menus come first because UpdateCommandUI() works on the actions made there.
BOOL CMainFrame::Create()
{
    BuildMenusAndToolBar();

    m_pDiskPane = new QLabel(DiskPaneText(), this);
    m_pDiskPane->setMinimumWidth(m_pDiskPane->fontMetrics().horizontalAdvance(DiskPaneText()) + 8);
    statusBar()->setObjectName(QStringLiteral("59393"));
    statusBar()->addPermanentWidget(m_pDiskPane);

    m_pStack = new QStackedWidget(this);
    m_pStack->setObjectName(QStringLiteral("59648"));
    setCentralWidget(m_pStack);

    m_pDetailBar = new CDetailBar;
    if (!m_pDetailBar->Create(this, CDetailBar::IDD, CDetailBar::IDD))
        return FALSE;
    addDockWidget(Qt::BottomDockWidgetArea, dockFor(this, m_pDetailBar, QStringLiteral("detailDock")));
    m_pSearchBar = new CSearchCondBar;
    if (!m_pSearchBar->Create(this, CSearchCondBar::IDD, CSearchCondBar::IDD))
        return FALSE;
    addDockWidget(Qt::TopDockWidgetArea, dockFor(this, m_pSearchBar, QStringLiteral("searchDock")));
    m_nCategory = 0;

    auto* view = new CVelmoraView(m_pStack);
    m_pStack->addWidget(view);
    // The view is put in the stack before its first update, the same order as in SwitchCategory().
    view->OnInitialUpdate();
    UpdateCommandUI();
    return TRUE;
}

QString CMainFrame::DiskPaneText() const
{
    // Bytes are divided by 1024 * 1024 and rounded down, so 1572864 bytes show as 1. Capacity
    // fills the lower-numbered marker of the text, free space the next.
    return vl::strings::LoadString(search_ids::kDiskPane).arg(m_nDiskCapacity / 1048576).arg(m_nDiskFree / 1048576);
}

namespace {
constexpr unsigned kFrameMenu = 128, kContextMenu = 137;
constexpr unsigned kSystemTitle = 201, kHelpTitle = 202;   // menu 128's sub-menu titles
}   // namespace

void CMainFrame::BuildMenusAndToolBar()
{
    // Texts from menu 128 (the frame's menu) and, for the context menu, menu 137.
    struct Item {
        UINT id;
        bool inMenu, inContext;
    };
    // The flags choose where a text comes from. An item outside the frame menu, here kMailClient,
    // uses its context menu text for the action itself.
    const Item items[] = {{kSearch, true, false}, {kSave, true, true}, {kDelete, true, true}, {kDetails, true, true}, {kPlay, true, true}, {kMail, true, true}, {kMailClient, false, true}, {kDial, true, true}, {kClose, true, true}, {kHelp, true, false}, {kAbout, true, false}};
    for (const Item& it : items) {
        const QString contextText = it.inContext ? vl::strings::MenuText(kContextMenu, it.id) : QString();
        auto* a = new QAction(it.inMenu ? vl::strings::MenuText(kFrameMenu, it.id) : contextText, this);
        a->setObjectName(QString::number(it.id));
        // The string holds the status text and, after a line break, the tool tip. "A\nB" gives A
        // and B; "A" alone serves as both.
        const QStringList prompt = vl::strings::LoadString(it.id).split(QLatin1Char('\n'));
        a->setStatusTip(prompt.value(0));
        a->setToolTip(prompt.value(1, prompt.value(0)));
        // Kept for addContext() below, which reads the context menu's wording from here.
        a->setData(contextText);
        const UINT id = it.id;
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        m_actions[id] = a;
    }

    QMenu* system = menuBar()->addMenu(vl::strings::MenuText(kFrameMenu, kSystemTitle));
    system->addAction(m_actions[kSearch]);
    system->addAction(m_actions[kSave]);
    system->addAction(m_actions[kDelete]);
    system->addSeparator();
    for (UINT id : {kDetails, kPlay, kMail, kDial})
        system->addAction(m_actions[id]);
    system->addSeparator();
    system->addAction(m_actions[kClose]);
    QMenu* help = menuBar()->addMenu(vl::strings::MenuText(kFrameMenu, kHelpTitle));
    help->addAction(m_actions[kHelp]);
    help->addSeparator();
    help->addAction(m_actions[kAbout]);
    // The selection in the voice mail view affects some commands and may have changed since the
    // last refresh, so the states are worked out again at each opening.
    connect(system, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);

    m_wndToolBar = new CSearchToolBar(this);
    m_wndToolBar->setObjectName(QStringLiteral("59392"));
    m_wndToolBar->setAllowedAreas(Qt::TopToolBarArea);
    m_wndToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_wndToolBar->addAction(m_actions[kSearch]);
    m_wndToolBar->addSeparator();
    m_wndToolBar->addAction(m_actions[kSave]);
    m_wndToolBar->addAction(m_actions[kDelete]);
    m_wndToolBar->addSeparator();
    for (UINT id : {kPlay, kMail, kDial})
        m_wndToolBar->addAction(m_actions[id]);
    m_wndToolBar->addSeparator();
    m_wndToolBar->addAction(m_actions[kClose]);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);

    m_pContextMenu = new QMenu(this);
    // The context menu has its own actions because its wording may differ. They are not in
    // m_actions, so UpdateCommandUI() does not reach them and the aboutToShow handler sets their
    // state. That handler reads the id back from the object name, which must therefore stay the
    // plain number.
    auto addContext = [this](UINT id) {
        QAction* a = m_pContextMenu->addAction(m_actions[id]->data().toString());
        a->setObjectName(QString::number(id));
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        return a;
    };
    addContext(kSave);
    addContext(kDelete);
    m_pContextMenu->addSeparator();
    for (UINT id : {kDetails, kPlay, kMail, kMailClient, kDial})
        addContext(id);
    m_pContextMenu->addSeparator();
    addContext(kClose);
    connect(m_pContextMenu, &QMenu::aboutToShow, this, [this] {
        UpdateCommandUI();
        for (QAction* a : m_pContextMenu->actions())
            if (!a->isSeparator())
                a->setEnabled(IsCommandEnabled(a->objectName().toUInt()));
    });
}

// Gives null for a category whose view has not been made yet, so callers must test the result.
CSearchView* CMainFrame::CategoryView(int category) const
{
    switch (category) {
    case 0: return m_pRecordView;
    case 1: return m_pQueueView;
    case 2: return m_pVoiceMailView;
    default: return nullptr;
    }
}

BOOL CMainFrame::IsCommandEnabled(UINT id) const
{
    const CSearchView* voice = m_pVoiceMailView;
    // False as well when the voice mail view does not exist yet.
    const bool voiceSelected = voice && voice->SelectedIsVoice();
    switch (id) {
    case kDetails: return m_nCategory == 1;
    case kSave: return m_nCategory == 0;
    case kPlay: return m_nCategory == 0 || m_nCategory == 1;
    // In category 2 mail needs a voice item: with another kind selected, both kMail and
    // kMailClient are off. In category 1 kMail is on and kMailClient off.
    case kMail: return !(m_nCategory == 2 && !voiceSelected);
    case kMailClient: return m_nCategory == 0 || (m_nCategory == 2 && voiceSelected);
    default: return TRUE;
    }
}

void CMainFrame::UpdateCommandUI()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(IsCommandEnabled(it.key()));
}

void CMainFrame::OnCommand(UINT id)
{
    // Checked again because the action's state dates from the last refresh, and the selection may
    // have changed since.
    if (!IsCommandEnabled(id))
        return;
    if (id == kClose) {
        close();
        return;
    }
    if (id == kHelp) {
        OnHelp();
        return;
    }
    if (id == kAbout) {
        CAboutDlg about(this);
        about.exec();
        return;
    }
    // Close, help and about are handled above because they need no view. The commands below do
    // nothing without one.
    CSearchView* view = CategoryView(m_nCategory);
    if (!view)
        return;
    switch (id) {
    case kSearch: view->Search(); break;
    case kSave: view->SaveSelected(TRUE); break;
    case kDelete: view->DeleteSelected(); break;
    case kDetails: view->ShowDetails(); break;
    case kPlay: view->PlaySelected(); break;
    case kMail: view->MailSelected(); break;
    case kMailClient:
        if (m_nCategory != 1)
            view->MailClientSelected();
        break;
    case kDial: view->DialSelected(); break;
    default: break;
    }
}

void CMainFrame::ShowContextMenu(const QPoint& globalPos) { m_pContextMenu->popup(globalPos); }

void CMainFrame::SwitchCategory(int category)
{
    // Ignores unknown categories, and calls that come before Create() has made the search bar.
    if (category < 0 || category > 2 || !m_pSearchBar)
        return;
    m_pSearchBar->ShowCriterionCombo(category);
    // Set before the panel is shown, so code that asks for the category from there on gets the new
    // one.
    m_nCategory = category;
    if (category == 0)
        m_pSearchBar->ShowRecordPanel();
    else if (category == 1)
        m_pSearchBar->ShowQueuePanel();
    else
        m_pSearchBar->ShowVoiceMailPanel();

    // A reference to the member itself, so the assignment below stores the new view in the frame.
    // For category 0 it names the voice mail slot, but the test that follows keeps it from being
    // used.
    CSearchView*& slot = category == 1 ? m_pQueueView : m_pVoiceMailView;
    if (category != 0 && !slot && m_pStack && factories().contains(category)) {
        // A view is made on the first visit and kept, so it is still there when the user comes
        // back. If the factory returns null, the slot stays empty, the stack keeps its current
        // page and the next visit tries again.
        slot = factories()[category](m_pStack);
        if (slot) {
            slot->setObjectName(QString::number(category));
            m_pStack->addWidget(slot);
            slot->OnInitialUpdate();
        }
    }
    if (CSearchView* view = CategoryView(category); view && m_pStack)
        m_pStack->setCurrentWidget(view);
    // The parent is the dock. Hiding that instead of the bar gives its space to the view; it shows
    // for category 0 only.
    if (m_pDetailBar && m_pDetailBar->parentWidget())
        m_pDetailBar->parentWidget()->setVisible(category == 0);
    UpdateCommandUI();
}

void CMainFrame::SetDocumentTitle(const QString& title)
{
    m_doc.SetTitle(title);
    setWindowTitle(title);
}

void CMainFrame::PlaceAndShow()
{
    QRect r = geometry();
    // Without a saved size, as large as the bars need to show their texts whole.
    const bool saved = vl::Profile::user().HasValue(kUi, QStringLiteral("nSearchXSize"));
    const QSize needed = saved ? QSize(500, 400) : sizeHint().expandedTo(QSize(500, 400));
    // Negative positions become 0 and each side grows to its minimum. A saved 450 by 600 opens as
    // 500 by 600. With nothing saved and a size hint of 900 by 350, the default 300 by 250 opens
    // as 900 by 400.
    r = QRect(std::max(0, r.left()), std::max(0, r.top()), std::max(needed.width(), r.width()),
              std::max(needed.height(), r.height()));
    setGeometry(r);
    show();
}

// Runs from event(), so the frame handles nothing else during the wait. A wParam of 3 leaves the
// list as it is.
void CMainFrame::OnAddrBookChanged(WPARAM wParam)
{
    Sleep(1000);   // the address book finishes writing first
    if (wParam != 3 && m_pSearchBar)
        m_pSearchBar->RefillList(6);
}

bool CMainFrame::event(QEvent* e)
{
    if (e->type() == CViewMessageEvent::kType) {
        // The type test above makes this cast valid. Every event of this type counts as handled,
        // whatever message it carries.
        auto* m = static_cast<CViewMessageEvent*>(e);
        if (m->m_message == WM_ADDRBOOK_CHANGED)
            OnAddrBookChanged(m->m_wParam);
        return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::OnHelp()
{
    const QString helpTitle = vl::strings::LoadString(IDS_HELP_WINDOW);
    // A help window that is already open is recognised by its title and brought forward instead of
    // starting a second one.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this && w->isVisible() && w->windowTitle() == helpTitle) {
            w->raise();
            w->activateWindow();
            return;
        }
    }
    const QString folder = theApp.m_strAppPath.get() + QStringLiteral("/hlp");
    const QString file = folder + QLatin1Char('/') + vl::strings::LoadString(IDS_HELP_FILE);
    // ShellExecute reports success with a value above 32; anything else leads to the message.
    if (vl::shell::ShellExecute(QStringLiteral("open"), file, {}, folder, vl::shell::SW_SHOWNORMAL) <= 32)
        ShowMessageById(IDS_HELP_MISSING, MB_OK);
}

// Posting returns at once, so the caller does not sit through the wait in OnAddrBookChanged(). The
// event queue takes ownership of the event. With no frame open the notice is dropped.
void PostAddrBookChanged(WPARAM wParam)
{
    if (CMainFrame* frame = theApp.m_pSearchFrame.load())
        QCoreApplication::postEvent(frame, new CViewMessageEvent(WM_ADDRBOOK_CHANGED, wParam));
}

// Keeps to one frame: an existing one is restored and brought forward. A new one is returned
// without being shown here, which is the job of PlaceAndShow().
CMainFrame* OpenSearchFrame()
{
    if (CMainFrame* frame = theApp.m_pSearchFrame.load()) {
        frame->showNormal();
        frame->raise();
        frame->activateWindow();
        return frame;
    }
    auto* frame = new CMainFrame;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    if (!frame->Create()) {
        // The destructor also clears the registration, so the next call starts afresh instead of
        // finding a dead frame.
        delete frame;
        return nullptr;
    }
    return frame;
}

}   // namespace search
