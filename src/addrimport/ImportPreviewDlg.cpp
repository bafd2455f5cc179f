/*
 * Builds the preview window of an import: a summary, one row per contact and the OK and Cancel
 * buttons. The constructor does all the work and pairs contact i with action i of the plan, which
 * gives the row its status text and colour. The plan's counts fill the summary and decide whether
 * OK can be pressed. Nothing is imported here; the buttons just end the dialog as accepted or
 * rejected.
 */
#include "addrimport/ImportPreviewDlg.h"

#include "addrimport/ImportTexts.h"
#include "platform/strings/StringTable.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace addrimport;
using vl::strings::LoadString;

CImportPreviewDlg::CImportPreviewDlg(const QString& file, const QList<ImportContact>& contacts,
                                     const ImportPlan& plan, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(LoadString(IDS_TITLE) + QStringLiteral(" - ") + QFileInfo(file).fileName());

    const int added = plan.Count(ImportAction::Add), named = plan.Count(ImportAction::Name),
              known = plan.Count(ImportAction::Known);
    QStringList summary;
    // The count of additions is told even at zero when no customer gets a name, so 0 added, 0
    // named and 3 known gives the first and the last sentence.
    if (added || !named)
        summary << LoadString(IDS_SUMMARY).arg(added);
    if (named)
        summary << LoadString(IDS_SUMMARY_NAMED).arg(named);
    if (known)
        summary << LoadString(IDS_SUMMARY_KNOWN).arg(known);
    m_pSummary = new QLabel(summary.join(QLatin1Char(' ')), this);
    m_pSummary->setWordWrap(true);

    m_pList = new QTreeWidget(this);
    m_pList->setRootIsDecorated(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setSelectionMode(QAbstractItemView::NoSelection);
    // These texts, the strings of each item below and the column enum in the class share one
    // order; a new column has to go into all three.
    m_pList->setHeaderLabels({LoadString(IDS_STATUS), LoadString(IDS_COL_NAME), LoadString(IDS_COL_PHONE),
                              LoadString(IDS_COL_MOBILE), LoadString(IDS_COL_HOME), LoadString(IDS_COL_EMAIL),
                              LoadString(IDS_ADDRESS), LoadString(IDS_NOTES)});
    QList<QTreeWidgetItem*> items;
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        const ImportContact& c = contacts[i];
        // A contact beyond the end of the actions counts as Known, so it is greyed and promises no
        // import.
        const ImportAction action = plan.actions.value(i, ImportAction::Known);
        const unsigned status = action == ImportAction::Add ? IDS_ADD : action == ImportAction::Name ? IDS_NAME
                                                                                                     : IDS_KNOWN;
        QString notes = c.notes;
        // Rows have one uniform height, so the lines of a note are put side by side.
        notes.replace(QLatin1Char('\n'), QStringLiteral(" / "));
        auto* item = new QTreeWidgetItem(QStringList{LoadString(status), c.name, c.phone, c.mobile, c.homePhone,
                                                     c.email, c.address, notes});
        if (action == ImportAction::Known)
            for (int col = 0; col < kColumns; ++col)
                item->setForeground(col, palette().brush(QPalette::Disabled, QPalette::Text));
        items << item;
    }
    m_pList->addTopLevelItems(items);
    // The last column is left out, as the tree's header stretches it over the remaining width.
    for (int col = 0; col < kColumns - 1; ++col)
        m_pList->resizeColumnToContents(col);

    m_pOk = new QPushButton(LoadString(IDS_OK), this);
    m_pCancel = new QPushButton(LoadString(IDS_CANCEL), this);
    m_pOk->setDefault(true);
    // With known contacts alone, or none, there is nothing to accept.
    m_pOk->setEnabled(plan.Count(ImportAction::Add) + plan.Count(ImportAction::Name) > 0);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pSummary);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);
    resize(760, 420);
    m_pOk->setFocus();
}
