#include "search/SearchView.h"
#include "search/MainFrame.h"
#include "search/SearchIds.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "device/UsbDevice.h"
#include "mainwnd/PlayerDlg.h"
#include "platform/strings/StringTable.h"

#include <QCoreApplication>
#include <QHeaderView>

#include <algorithm>

const QEvent::Type CViewMessageEvent::kType = static_cast<QEvent::Type>(QEvent::registerEventType());

CSearchView::CSearchView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CSearchView::ShowContextMenu);
}

void CSearchView::PostMessage(UINT message, WPARAM wParam)
{
    QCoreApplication::postEvent(this, new CViewMessageEvent(message, wParam));
}

bool CSearchView::event(QEvent* e)
{
    if (e->type() == CViewMessageEvent::kType) {
        auto* m = static_cast<CViewMessageEvent*>(e);
        OnViewMessage(m->m_message, m->m_wParam);
        return true;
    }
    return QTreeWidget::event(e);
}

int CSearchView::GetSelectionMark() const
{
    QTreeWidgetItem* item = currentItem();
    return item ? indexOfTopLevelItem(item) : -1;
}

QString CSearchView::ItemText(int row, int column, int maxLength) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return {};
    const QString text = item->text(column);
    return maxLength >= 0 ? text.left(maxLength) : text;
}

bool CSearchView::TestSelection(unsigned captionId) const
{
    if (HasSelection())
        return true;
    (void)captionId;   // the message box shows no caption of its own
    ShowMessageById(search_ids::kNoSelection, MB_OK);
    return false;
}

void CSearchView::AddColumns(const QList<std::tuple<QString, int, Qt::Alignment>>& columns)
{
    setColumnCount(columns.size());
    QStringList headers;
    for (const auto& c : columns)
        headers << std::get<0>(c);
    setHeaderLabels(headers);
    for (int i = 0; i < columns.size(); ++i) {
        const int width = std::get<1>(columns[i]);
        headerItem()->setTextAlignment(i, std::get<2>(columns[i]));
        if (width == 0)
            setColumnHidden(i, true);   // holds values the detail bar and the operations read
        else                            // never narrower than its heading, which is longer in some languages
            setColumnWidth(i, std::max(width, header()->sectionSizeHint(i)));
    }
}

void CSearchView::ShowContextMenu(const QPoint& pos)
{
    if (!HasSelection())
        return;
    if (CMainFrame* frame = theApp.m_pSearchFrame.load())
        frame->ShowContextMenu(viewport()->mapToGlobal(pos));
}

namespace {
CSearchView::PlayerRunner& playerRunner()
{
    static CSearchView::PlayerRunner runner;
    return runner;
}

void sendLetter(char letter)
{
    if (theApp.m_usb)
        theApp.m_usb->SendCommand(letter, 1);
}
}   // namespace

CSearchView::ModalRunner& modalRunner()
{
    static CSearchView::ModalRunner runner;
    return runner;
}

void CSearchView::SetModalRunner(ModalRunner runner) { modalRunner() = std::move(runner); }

int CSearchView::RunModal(QWidget& dialog, const std::function<int()>& doModal)
{
    return modalRunner() ? modalRunner()(dialog) : doModal();
}

void CSearchView::SetPlayerRunner(PlayerRunner runner) { playerRunner() = std::move(runner); }

void CSearchView::PlayWithTelephoneLetters()
{
    const auto& line = g_env.m_line;
    if (line.m_chStatusP != 'P' && line.m_chStatusI != 'I')
        sendLetter('I');
    if (playerRunner()) {
        playerRunner()(this);
    } else {
        CPlayerDlg player(this);
        player.DoModal();
    }
    if (line.m_chStatusP != 'P' && line.m_chStatusI == 'I')
        sendLetter('i');
}
