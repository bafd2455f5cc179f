#pragma once
#include "dialbook/CallListView.h"
#include "dialbook/DialbookIds.h"

// The incoming calls of table CallerLog (saved query QryCallerIDInfo).
class CReceiveDialbookView : public CCallListView {
    Q_OBJECT
public:
    using CCallListView::CCallListView;
    unsigned TitleId() const override { return dialbook::IDS_INCOMING_TITLE; }
    int CustomerIdColumn() const override { return 7; }
    PrintLayout GetPrintLayout(int language) const override;

protected:
    QList<Column> Columns() const override;
    bool Incoming() const override;
    QString ExportHeader() const override;
};

// The outgoing calls of table Dialbook (saved query QryDialbook); each row carries its
// DialbookgingID as item data.
class CSendDialbookView : public CCallListView {
    Q_OBJECT
public:
    using CCallListView::CCallListView;
    unsigned TitleId() const override { return dialbook::IDS_OUTGOING_TITLE; }
    int CustomerIdColumn() const override { return 8; }
    PrintLayout GetPrintLayout(int language) const override;

protected:
    QList<Column> Columns() const override;
    bool Incoming() const override;
    QString ExportHeader() const override;
};
