#pragma once
#include "addrimport/CustomerImport.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

// The contacts of a file before they go in: what each one will be (added, naming a customer
// without a name, or already in the address book), with OK to import and Cancel to leave it.
class CImportPreviewDlg : public QDialog {
    Q_OBJECT
public:
    enum { kStatus,
           kName,
           kPhone,
           kMobile,
           kHome,
           kEmail,
           kAddress,
           kNotes,
           kColumns };

    CImportPreviewDlg(const QString& file, const QList<ImportContact>& contacts, const ImportPlan& plan,
                      QWidget* parent = nullptr);

    QTreeWidget* m_pList;
    QLabel* m_pSummary;
    QPushButton *m_pOk, *m_pCancel;
};
