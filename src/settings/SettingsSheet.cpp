#include "settings/SettingsSheet.h"

#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "platform/profile/Profile.h"
#include "platform/strings/StringTable.h"

#include <QDialogButtonBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const QString kUi = QStringLiteral("UI");
const QString kXPos = QStringLiteral("nSettingsXPos");
const QString kYPos = QStringLiteral("nSettingsYPos");
}   // namespace

CSettingsSheet::CSettingsSheet(unsigned captionId, QWidget* parent, int firstPage)
    : QDialog(parent), m_tabs(new QTabWidget(this)), m_nFirstPage(firstPage)
{
    setWindowTitle(vl::strings::LoadString(captionId));
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CSettingsSheet::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Every page's tab shows whole, in any language: the sheet is as wide as its tabs.
    m_tabs->tabBar()->setUsesScrollButtons(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);

    AddPage(&m_page1);
    AddPage(&m_page8);
    AddPage(&m_page2);
    AddPage(&m_page4);
    AddPage(&m_page5);
    AddPage(&m_page6);
    // The server page belongs to the model that the FTP agent serves.
    if (theApp.m_nModel == 0)
        AddPage(&m_serverPage);
    // Every tab shows whole, and the sheet keeps the size of its largest page from page to page.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);
    for (CSettingsPage* page : m_pages)
        page->Build();
    connect(m_tabs, &QTabWidget::currentChanged, this, &CSettingsSheet::OnTabChanged);
}

CSettingsSheet::~CSettingsSheet()
{
    // The pages are members: take them out of the tabs before they go.
    disconnect(m_tabs, nullptr, this, nullptr);
    // Taking a page out can move the current tab; with the signal cut, that opens or checks no
    // other page.
    for (CSettingsPage* page : m_pages)
        page->setParent(nullptr);
}

void CSettingsSheet::AddPage(CSettingsPage* page)
{
    m_pages.append(page);
    m_tabs->addTab(page, page->Caption());
}

int CSettingsSheet::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

int CSettingsSheet::GetActiveIndex() const { return m_tabs->currentIndex(); }

bool CSettingsSheet::SetActivePage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return false;
    m_tabs->setCurrentIndex(index);
    // OnTabChanged runs inside setCurrentIndex and may have put the old tab back, so comparing the
    // index shows whether the move was refused.
    return m_tabs->currentIndex() == index;
}

void CSettingsSheet::showEvent(QShowEvent* event)
{
    if (!m_bInitialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CSettingsSheet::OnInitDialog()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    // An index outside the list falls back to the first page: 6 gives 0 when the server page was
    // not added.
    const int first = (m_nFirstPage >= 0 && m_nFirstPage < m_pages.size()) ? m_nFirstPage : 0;
    m_bSwitching = true;
    m_tabs->setCurrentIndex(first);
    m_bSwitching = false;
    // Called directly because the switch above is muted, and choosing the tab that is already
    // current sends no signal anyway.
    m_pages[first]->Create();
    m_nShownIndex = first;
    vl::Profile& profile = vl::Profile::user();
    move(profile.GetProfileInt(kUi, kXPos, 100), profile.GetProfileInt(kUi, kYPos, 100));
}

void CSettingsSheet::OnTabChanged(int index)
{
    if (m_bSwitching || index < 0)
        return;
    CSettingsPage* leaving = m_pages.value(m_nShownIndex);
    if (leaving && leaving->IsCreated() && !leaving->OnKillActive()) {
        // The page being left keeps its place until its values pass.
        m_bSwitching = true;
        // Going back sends currentChanged again; without the flag the failing page would be
        // checked, and its message shown, a second time.
        m_tabs->setCurrentIndex(m_nShownIndex);
        m_bSwitching = false;
        return;
    }
    m_nShownIndex = index;
    m_pages[index]->Create();
}

void CSettingsSheet::accept()
{
    // The shown page first, then every other opened page; a page that fails is shown.
    CSettingsPage* shown = m_pages.value(m_nShownIndex);
    if (shown && shown->IsCreated() && !shown->OnKillActive())
        return;
    for (int i = 0; i < m_pages.size(); ++i) {
        CSettingsPage* page = m_pages[i];
        if (page != shown && page->IsCreated() && !page->OnKillActive()) {
            m_bSwitching = true;
            m_tabs->setCurrentIndex(i);
            m_bSwitching = false;
            // OnTabChanged was muted, so the index is updated by hand. The page was opened before
            // and needs no Create.
            m_nShownIndex = i;
            return;
        }
    }
    // Writing starts only after the checks are through, so a page that fails leaves the others
    // unwritten too.
    for (CSettingsPage* page : m_pages)
        if (page->IsCreated())
            page->OnOK();
    QDialog::accept();
}

void CSettingsSheet::reject()
{
    for (CSettingsPage* page : m_pages)
        if (page->IsCreated())
            page->OnCancel();
    QDialog::reject();
}

void CSettingsSheet::done(int result)
{
    // OK and Cancel both end here, so the position is kept either way. A sheet that was never
    // initialised has not loaded its position and must not overwrite the stored one.
    if (m_bInitialised) {
        vl::Profile& profile = vl::Profile::user();
        const QRect frame = frameGeometry();
        profile.WriteProfileInt(kUi, kXPos, frame.left());
        profile.WriteProfileInt(kUi, kYPos, frame.top());
    }
    QDialog::done(result);
}
