#include "search/VoiceMailView.h"
#include "search/CondPanels.h"
#include "search/MainFrame.h"
#include "search/SearchCondBar.h"
#include "search/SearchIds.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/MainWindowLink.h"
#include "core/VelmoraApp.h"
#include "data/MessageSets.h"
#include "messaging/SendMailDlg.h"
#include "platform/strings/StringTable.h"

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace {
QString S(unsigned id) { return vl::strings::LoadString(id); }

struct RowActions {
    CVoiceMailView::RowAction mail, mailClient, dial;
};
RowActions& rowActions()
{
    static RowActions actions;
    return actions;
}

QIcon rowIcon(int index)
{
    static const QColor colours[] = {Qt::darkGreen, Qt::darkBlue, Qt::darkCyan, Qt::darkMagenta, Qt::darkRed};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setBrush(colours[index]);
    p.setPen(Qt::NoPen);
    p.drawRect(3, 3, 10, 10);
    return QIcon(pm);
}

// printf's "%Ns" on texts: each one right-aligned in N characters.
QString fillTextFormat(const QString& format, const QStringList& args)
{
    QString out;
    int next = 0;
    for (int i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('%') || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        int j = i + 1;
        while (j < format.size() && format[j].isDigit())
            ++j;
        if (j < format.size() && format[j] == QLatin1Char('s')) {
            const int width = format.mid(i + 1, j - i - 1).toInt();
            out += args.value(next++).rightJustified(width, QLatin1Char(' '));
            i = j;
        } else {
            out += format[i];
        }
    }
    return out;
}
}   // namespace

void CVoiceMailView::SetRowActions(RowAction mail, RowAction mailClient, RowAction dial)
{
    rowActions() = {std::move(mail), std::move(mailClient), std::move(dial)};
}

CVoiceMailView::CVoiceMailView(QWidget* parent) : CSearchView(parent)
{
    auto selectPosted = [this] { PostMessage(0, 2); };
    connect(this, &QTreeWidget::itemClicked, this, selectPosted);
    connect(this, &QWidget::customContextMenuRequested, this, selectPosted);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_bSelectedIsVoice)
            PlaySelected();
    });
}

CVoiceMailView::~CVoiceMailView() { StopFill(); }

void CVoiceMailView::OnInitialUpdate()
{
    const Qt::Alignment c = Qt::AlignCenter, l = Qt::AlignLeft | Qt::AlignVCenter;
    AddColumns({{S(61575), 50, c}, {QStringLiteral("Voice"), 50, c}, {S(61576), 200, c}, {S(61577), 100, c}, {S(61578), 200, l}, {QStringLiteral("filename"), 0, l}, {QStringLiteral("ID"), 0, l}, {S(61579), 100, c}, {QStringLiteral("IsVoice"), 0, c}, {QStringLiteral("fCompressed"), 0, c}});
    if (search::CMainFrame* frame = theApp.m_pSearchFrame.load())
        m_pSearchBar = frame->m_pSearchBar;
    if (m_pSearchBar) {
        m_pDatePanel = m_pSearchBar->m_pDatePanel;
        m_pMsgKindPanel = m_pSearchBar->m_pMsgKindPanel;
    }
    m_pVmsInfoSet = std::make_unique<CVMSInfoSet>();
    PostMessage(0, 1);
}

void CVoiceMailView::OnViewMessage(UINT message, WPARAM wParam)
{
    if (message != 0)
        return;
    if (wParam == 2) {
        m_nSelMark = GetSelectionMark();
        m_bSelectedIsVoice = ItemText(m_nSelMark, kIsVoice).startsWith(QLatin1Char('1'));
        if (search::CMainFrame* frame = theApp.m_pSearchFrame.load())
            frame->UpdateCommandUI();
        return;
    }
    // The first load lists the rows as they were and marks the contact numbers read once they
    // are all listed.
    m_bMarkAfterFill = TRUE;
    Search();
    if (!IsFilling())
        FillEnded();
}

BOOL CVoiceMailView::Search()
{
    if (m_bMarkAfterFill && IsFilling()) {
        StopFill();   // the first load's marking is not left out by a search that replaces it
        MarkContactNumbersRead();
    }
    StopFill();
    clear();
    if (!BuildAndRun(m_pSearchBar ? m_pSearchBar->m_cbVoice->currentIndex() : -1)) {
        ShowMessageById(search_ids::kNotFound, MB_OK);
        return FALSE;
    }
    return TRUE;
}

BOOL CVoiceMailView::BuildAndRun(int criterion)
{
    if (!m_pSearchBar || !m_pVmsInfoSet)
        return FALSE;
    CSearchCondBar& bar = *m_pSearchBar;
    bar.UpdateData(TRUE);
    auto ymd = [](const QDateTime& t) { return t.toString(QStringLiteral("yyyyMMdd")); };
    QString condition;
    QVariantList params;
    if (criterion == 0) {
        bar.m_pDatePanel->UpdateData(TRUE);
        condition = QStringLiteral("(StartDate >= ? AND StartDate <= ?)");
        params = {ymd(bar.m_pDatePanel->m_dtFrom), ymd(bar.m_pDatePanel->m_dtTo)};
    } else if (criterion == 1) {
        bar.m_pMsgKindPanel->UpdateData(TRUE);
        condition = QStringLiteral("fVoice = ?");
        params = {bar.m_pMsgKindPanel->m_nKind == 0 ? 1 : 0};
        if (bar.m_bPeriod) {
            condition = QStringLiteral("(StartDate >= ? AND StartDate <= ?) AND ") + condition;
            params.prepend(ymd(bar.m_dtTo));
            params.prepend(ymd(bar.m_dtFrom));
        }
    } else {
        return FALSE;
    }
    m_strSql = condition;
    CVMSInfoSet& set = *m_pVmsInfoSet;
    set.m_strFilter = condition;
    set.m_params = params;
    set.m_strSort = QStringLiteral("CallInfoID DESC");
    std::optional<QSqlQuery> rows = set.OpenForward();
    if (!rows) {
        set.LogError(QStringLiteral("voice-mail search"));
        return FALSE;
    }
    StartFill(std::move(*rows), {QStringLiteral("voice-mail search"), [this](const QSqlQuery& row) { return NewRow(row); }, {}, [this] { FillEnded(); }});
    if (topLevelItemCount() == 0) {
        StopFill();
        return FALSE;
    }
    return TRUE;
}

void CVoiceMailView::FillEnded()
{
    if (!m_bMarkAfterFill)
        return;
    m_bMarkAfterFill = FALSE;
    MarkContactNumbersRead();
}

QString CVoiceMailView::ReceivedText(const QString& d, const QString& t)
{
    return fillTextFormat(S(61271), {d.mid(4, 2), d.right(2), d.left(4), t.left(2), t.mid(2, 2), t.right(2)});
}

QTreeWidgetItem* CVoiceMailView::NewRow(const QSqlQuery& row)
{
    m_pVmsInfoSet->LoadRow(row);
    const CVMSInfoSet& r = *m_pVmsInfoSet;
    auto* item = new QTreeWidgetItem;
    const int image = r.m_fCompressed == 0 ? 0 : r.m_fCompressed == 99 ? 4
                                                                       : 1;
    item->setIcon(0, rowIcon(image));
    item->setData(0, kImageRole, image);
    QString state;
    if ((r.m_fVoice && r.m_NotifiedEmail == 3) || r.m_NotifiedTel == 3)
        state = S(61580);
    else if (r.m_NotifiedEmail == 101 || r.m_NotifiedTel == 101)
        state = S(61582);
    else
        state = S(61581);
    const QString texts[kColumnCount] = {
        QStringLiteral(" "), r.m_fVoice ? QStringLiteral("Yes") : QStringLiteral("No"),
        ReceivedText(r.m_StartDate, r.m_StartTime),
        QString::asprintf("%d:%02d:%02d", int(r.m_Duration / 3600), int(r.m_Duration / 60 % 60), int(r.m_Duration % 60)),
        r.m_DialNumber, r.m_WaveFile, QString::number(r.m_CallInfoID), state, QString::number(r.m_fVoice),
        QString::number(r.m_fCompressed)};
    for (int i = 0; i < kColumnCount; ++i) {
        item->setText(i, texts[i]);
        item->setTextAlignment(i, (i == kNumber || i == kFile || i == kId) ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
    }
    return item;
}

void CVoiceMailView::UpdateMessageCount()
{
    if (IMainWindow* main = g_env.m_pBackMainWnd.load()) {
        CVMSInfoSet pending;
        main->SetMessageCount(pending.CountPending());
    }
}

void CVoiceMailView::MarkContactNumbersRead()
{
    CVMSInfoSet& set = *m_pVmsInfoSet;
    set.Close();
    set.m_strFilter = QStringLiteral("fVoice = 0");
    set.m_params.clear();
    set.m_strSort.clear();
    if (!set.Open(vl::db::OpenType::Dynaset) || set.GetRecordCount() == 0) {
        set.Close();
        return;
    }
    for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
        set.Edit();
        set.m_NotifiedTel = 3;
        set.m_NotifiedEmail = 3;
        if (!set.Update()) {
            set.CancelUpdate();
            ShowMessageBox(QStringLiteral("edit error"));
        }
    }
    set.Close();
    UpdateMessageCount();
}

QString CVoiceMailView::MessageFile(int row) const
{
    return theApp.GetVoiceMailPath() + QLatin1Char('/') + ItemText(row, kFile, 199);
}

bool CVoiceMailView::OpenById(const QString& id)
{
    CVMSInfoSet& set = *m_pVmsInfoSet;
    set.Close();
    set.m_strFilter = QStringLiteral("CallInfoID = ?");
    set.m_params = {id.toLongLong()};
    set.m_strSort.clear();
    return set.Open() && set.GetRecordCount() > 0;
}

void CVoiceMailView::DeleteSelected()
{
    if (!TestSelection(search_ids::kDeleteCaption))
        return;
    m_nSelMark = GetSelectionMark();
    const QString ask = QStringLiteral("[ ") + ItemText(m_nSelMark, kReceived) + QStringLiteral(" ]") + S(61551);
    if (ShowMessageBox(ask, MB_OKCANCEL) != IDOK)
        return;
    setUpdatesEnabled(false);
    for (int row = topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem* item = topLevelItem(row);
        if (!item->isSelected())
            continue;
        QFile::remove(MessageFile(row));
        if (!OpenById(item->text(kId)))
            continue;   // the row is gone already: the list row stays
        if (!m_pVmsInfoSet->Delete()) {
            ShowMessageBox(QStringLiteral("delete error"));
            continue;
        }
        delete takeTopLevelItem(row);
    }
    m_pVmsInfoSet->Close();
    setFocus();
    setUpdatesEnabled(true);
    UpdateMessageCount();
}

void CVoiceMailView::PlaySelected()
{
    if (!TestSelection(search_ids::kPlayCaption))
        return;
    m_nSelMark = GetSelectionMark();
    if (m_nSelMark < 0)
        return;
    theApp.m_strPlayFile = MessageFile(m_nSelMark);
    PlayWithTelephoneLetters();

    if (OpenById(ItemText(m_nSelMark, kId))) {
        CVMSInfoSet& set = *m_pVmsInfoSet;
        set.Edit();
        set.m_NotifiedTel = 3;
        set.m_NotifiedEmail = 3;
        if (!set.Update()) {
            set.CancelUpdate();
            ShowMessageBox(QStringLiteral("edit error"));
        }
    }
    m_pVmsInfoSet->Close();
    setFocus();
    UpdateMessageCount();
}

void CVoiceMailView::MailSelected()
{
    if (g_env.m_mail.SMTPAddr.get().isEmpty()) {
        ShowMessageById(61583, MB_OK);
        return;
    }
    if (!TestSelection(search_ids::kMailCaption))
        return;
    m_nSelMark = GetSelectionMark();
    if (rowActions().mail) {
        rowActions().mail(*this);
        return;
    }
    CSendMailDlg dlg;
    dlg.m_strAttachments = MessageFile(m_nSelMark);
    dlg.m_nCompressed = ItemText(m_nSelMark, kCompressedValue).toInt();
    RunModal(dlg, [&] { return dlg.DoModal(); });
}

void CVoiceMailView::MailClientSelected()
{
    if (!TestSelection(search_ids::kMailCaption))
        return;
    m_nSelMark = GetSelectionMark();
    if (rowActions().mailClient) {
        rowActions().mailClient(*this);
        return;
    }
    SendViaMailClient(this, MessageFile(m_nSelMark), QString(),
                      ItemText(m_nSelMark, kReceived) + QStringLiteral("\r\n") + ItemText(m_nSelMark, kNumber));
}

void CVoiceMailView::DialSelected()
{
    if (rowActions().dial)
        rowActions().dial(*this);
}

void CVoiceMailView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        DeleteSelected();
        return;
    }
    CSearchView::keyPressEvent(event);
    PostMessage(0, 2);
}
