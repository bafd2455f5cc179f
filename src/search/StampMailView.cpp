#include "search/StampMailView.h"
#include "search/CondPanels.h"
#include "search/MainFrame.h"
#include "search/RecordView.h"
#include "search/SearchCondBar.h"
#include "search/SearchIds.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "data/MessageSets.h"
#include "messaging/SendMailDlg.h"
#include "messaging/VoiceMessageDlg.h"
#include "platform/strings/FormatFill.h"
#include "platform/strings/StringTable.h"

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace {
QString S(unsigned id) { return vl::strings::LoadString(id); }

struct RowActions {
    CStampMailView::DetailsAction details;
    CStampMailView::RowAction mail, dial;
};
RowActions& rowActions()
{
    static RowActions actions;
    return actions;
}

QIcon rowIcon(int index)
{
    static const QColor colours[] = {Qt::darkGreen, Qt::darkBlue, Qt::darkCyan, Qt::darkMagenta, Qt::darkRed, Qt::darkYellow};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setBrush(colours[index]);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(2, 2, 12, 12, 3, 3);
    return QIcon(pm);
}

// The days from `from` to `to`, bounds included, as a range of time stamps.
void dayRange(const QString& column, const QDateTime& from, const QDateTime& to, QString* text, QVariantList* params)
{
    *text = QStringLiteral("(%1 >= ? AND %1 < ?)").arg(column);
    *params << QDateTime(from.date(), QTime(0, 0)) << QDateTime(to.date().addDays(1), QTime(0, 0));
}
}   // namespace

void CStampMailView::SetRowActions(DetailsAction details, RowAction mail, RowAction dial)
{
    rowActions() = {std::move(details), std::move(mail), std::move(dial)};
}

CStampMailView::CStampMailView(QWidget* parent) : CSearchView(parent)
{
    auto selectPosted = [this] { PostMessage(0, 2); };
    connect(this, &QTreeWidget::itemClicked, this, selectPosted);
    connect(this, &QWidget::customContextMenuRequested, this, selectPosted);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { PlaySelected(); });
}

CStampMailView::~CStampMailView() { StopFill(); }

void CStampMailView::OnInitialUpdate()
{
    const Qt::Alignment c = Qt::AlignCenter, l = Qt::AlignLeft | Qt::AlignVCenter;
    AddColumns({{S(61538), 50, c}, {S(61539), 200, l}, {S(61540), 200, l}, {S(61541), 150, l}, {S(61542), 100, l}, {S(61543), 0, c}, {QStringLiteral("filename"), 0, c}, {QStringLiteral("fsendkind"), 0, c}, {QStringLiteral("fCompressed"), 0, c}, {QStringLiteral("mailcc"), 0, c}, {QStringLiteral("memo"), 0, c}});
    if (search::CMainFrame* frame = theApp.m_pSearchFrame.load())
        m_pSearchBar = frame->m_pSearchBar;
    if (m_pSearchBar) {
        m_pDatePanel = m_pSearchBar->m_pDatePanel;
        m_pEmailPanel = m_pSearchBar->m_pEmailPanel;
        m_pTitlePanel = m_pSearchBar->m_pTitlePanel;
        m_pSendStatusPanel = m_pSearchBar->m_pSendStatusPanel;
    }
    m_pStampMailSet = std::make_unique<CStampMailSet>();
    PostMessage(0, 1);
}

void CStampMailView::OnViewMessage(UINT message, WPARAM wParam)
{
    if (message != 0)
        return;
    if (wParam == 2)
        m_nSelMark = GetSelectionMark();
    else
        Search();
}

BOOL CStampMailView::Search()
{
    StopFill();
    clear();
    if (!BuildAndRun(m_pSearchBar ? m_pSearchBar->m_cbQueue->currentIndex() : -1)) {
        ShowMessageById(search_ids::kNotFound, MB_OK);
        return FALSE;
    }
    return TRUE;
}

BOOL CStampMailView::BuildAndRun(int criterion)
{
    if (!m_pSearchBar || !m_pStampMailSet)
        return FALSE;
    CSearchCondBar& bar = *m_pSearchBar;
    bar.UpdateData(TRUE);
    QString condition;
    QVariantList params;
    switch (criterion) {
    case 0:
        bar.m_pDatePanel->UpdateData(TRUE);
        dayRange(QStringLiteral("fsendtime"), bar.m_pDatePanel->m_dtFrom, bar.m_pDatePanel->m_dtTo, &condition, &params);
        break;
    case 1: {
        bar.m_pEmailPanel->UpdateData(TRUE);
        const QString like = QStringLiteral("%") + CVelmoraView::EscapeLike(bar.m_pEmailPanel->m_strAddress) + QStringLiteral("%");
        condition = QStringLiteral("(fto LIKE ? ESCAPE '\\' OR fmailcc LIKE ? ESCAPE '\\')");
        params << like << like;
        break;
    }
    case 2:
        bar.m_pTitlePanel->UpdateData(TRUE);
        if (bar.m_pTitlePanel->m_strTitle.isEmpty()) {
            // A message stored without a title has an empty one as often as none.
            condition = QStringLiteral("(ftitle IS NULL OR ftitle = '')");
        } else {
            condition = QStringLiteral("ftitle LIKE ? ESCAPE '\\'");
            params << QStringLiteral("%") + CVelmoraView::EscapeLike(bar.m_pTitlePanel->m_strTitle) + QStringLiteral("%");
        }
        break;
    case 3: {
        bar.m_pSendStatusPanel->UpdateData(TRUE);
        static const char* const states[] = {"fsendflag > 0 AND fresult = 0", "fsendflag = 0 AND fresult = 0",
                                             "fsendflag > 0 AND fresult = 1", "fresult > 100"};
        const int s = bar.m_pSendStatusPanel->m_nStatus;
        if (s < 0 || s > 3)
            return FALSE;
        condition = QStringLiteral("(%1)").arg(QLatin1String(states[s]));
        break;
    }
    default:
        return FALSE;
    }
    if (bar.m_bPeriod) {
        QString period;
        QVariantList periodParams;
        dayRange(QStringLiteral("frecordtime"), bar.m_dtFrom, bar.m_dtTo, &period, &periodParams);
        condition = period + QStringLiteral(" AND ") + condition;
        params = periodParams + params;
    }
    m_strSql = condition;
    StopFill();
    CStampMailSet& set = *m_pStampMailSet;
    set.m_strFilter = condition;
    set.m_params = params;
    std::optional<QSqlQuery> rows = set.OpenForward();
    if (!rows) {
        set.LogError(QStringLiteral("queue search"));
        return FALSE;
    }
    StartFill(std::move(*rows), {QStringLiteral("queue search"), [this](const QSqlQuery& row) { return NewRow(row); }, {}, {}});
    if (topLevelItemCount() == 0) {
        StopFill();
        return FALSE;
    }
    return TRUE;
}

QTreeWidgetItem* CStampMailView::NewRow(const QSqlQuery& row)
{
    m_pStampMailSet->LoadRow(row);
    const CStampMailSet& r = *m_pStampMailSet;
    auto* item = new QTreeWidgetItem;
    int image = r.m_fCompressed == 0 ? 0 : r.m_fCompressed == 99 ? 4
                                                                 : 1;
    if (r.m_fIsReply)
        image = 5;
    item->setIcon(0, rowIcon(image));
    item->setData(0, kImageRole, image);
    QString state;
    if (r.m_fIsReply)
        state.clear();
    else if (r.m_fresult == 0 && r.m_fsendflag > 0)
        state = S(61569);
    else if (r.m_fresult == 0 && r.m_fsendflag == 0)
        state = S(61572);
    else if (r.m_fresult == 1)
        state = S(61570);
    else if (r.m_fresult == 2)
        state = S(61718);
    else
        state = S(61571);
    const QString sendTime = r.m_fsendtime.isValid()
        ? vl::strings::FillTimeFormat(S(61521), r.m_fsendtime) + QLatin1Char(' ') + vl::strings::FillTimeFormat(S(61522), r.m_fsendtime)
        : QString();
    const QString texts[kColumnCount] = {QStringLiteral(" "), r.m_fto, r.m_ftitle, sendTime, state,
                                         QString::number(r.m_ID), r.m_fattatchfile, QString::number(r.m_fsendkind),
                                         QString::number(r.m_fCompressed), r.m_fmailcc, r.m_ftext};
    for (int i = 0; i < kColumnCount; ++i) {
        item->setText(i, texts[i]);
        item->setTextAlignment(i, (i >= kTo && i <= kResult) ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
    }
    return item;
}

void CStampMailView::DeleteSelected()
{
    if (!TestSelection(search_ids::kDeleteCaption))
        return;
    m_nSelMark = GetSelectionMark();
    const QString ask = QStringLiteral("[ ") + ItemText(m_nSelMark, kTo) + QStringLiteral(" ]") + S(61551);
    if (ShowMessageBox(ask, MB_OKCANCEL) != IDOK)
        return;
    setUpdatesEnabled(false);
    for (int row = topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem* item = topLevelItem(row);
        if (!item->isSelected())
            continue;
        const QString id = item->text(kId), file = item->text(kFile);
        if (item->text(kSendKind) == QLatin1String("1")) {
            // Telephone messages can share one recording: it goes with the last of them.
            CStampMailSet users;
            users.m_strFilter = QStringLiteral("fattatchfile = ?");
            users.m_params = {file};
            if (!users.Open()) {
                ShowMessageBox(QStringLiteral("Database open error!!"));
                continue;
            }
            const long count = users.GetRecordCount();
            users.Close();
            if (count == 0)
                break;
            if (count == 1)
                QFile::remove(file);
        } else {
            QFile::remove(file);
        }
        CStampMailSet& set = *m_pStampMailSet;
        set.Close();
        set.m_strFilter = QStringLiteral("ID = ?");
        set.m_params = {id.toLongLong()};
        if (!set.Open() || set.GetRecordCount() == 0)
            continue;
        if (!set.Delete()) {
            ShowMessageBox(QStringLiteral("delete error"));
            continue;
        }
        delete takeTopLevelItem(row);
    }
    m_pStampMailSet->Close();
    setFocus();
    setUpdatesEnabled(true);
}

void CStampMailView::ShowDetails()
{
    if (!HasSelection()) {
        ShowMessageById(search_ids::kNoSelection, MB_OK);
        return;
    }
    m_nSelMark = GetSelectionMark();
    const int openMode = ItemText(m_nSelMark, kSendKind).toInt() + 1;
    const QString id = ItemText(m_nSelMark, kId);
    if (rowActions().details) {
        if (rowActions().details(*this, id, openMode))
            Search();
        return;
    }
    CVoiceMessageDlg dlg;
    dlg.m_strRowId = id;
    dlg.m_nOpenMode = openMode;
    if (RunModal(dlg, [&] { return dlg.DoModal(); }) != IDCANCEL)
        Search();
}

void CStampMailView::PlaySelected()
{
    if (!TestSelection(search_ids::kPlayCaption))
        return;
    m_nSelMark = GetSelectionMark();
    theApp.m_strPlayFile = ItemText(m_nSelMark, kFile, 199).section(QLatin1Char(';'), 0, 0);
    PlayWithTelephoneLetters();
}

void CStampMailView::MailSelected()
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
    const int row = m_nSelMark;
    CSendMailDlg dlg;
    dlg.m_strBody = ItemText(row, kMemo);
    dlg.m_strSubject = ItemText(row, kTitle);
    dlg.m_strTo = ItemText(row, kSendKind) == QLatin1String("0") ? ItemText(row, kTo) : QString();
    dlg.m_strCc = ItemText(row, kMailCc);
    dlg.m_strAttachments = ItemText(row, kFile);
    dlg.m_nCompressed = ItemText(row, kCompressed).toInt();
    RunModal(dlg, [&] { return dlg.DoModal(); });
}

void CStampMailView::DialSelected()
{
    m_nSelMark = HasSelection() ? GetSelectionMark() : -1;
    if (rowActions().dial)
        rowActions().dial(*this);
}

void CStampMailView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        DeleteSelected();
        return;
    }
    CSearchView::keyPressEvent(event);
    PostMessage(0, 2);
}
