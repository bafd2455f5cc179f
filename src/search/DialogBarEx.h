#pragma once
#include "platform/WinTypes.h"

#include <QValidator>
#include <QWidget>

// A bar of controls in the information-search frame. Create() builds the bar under its parent and
// succeeds only when OnInitBar() returns more than 0. UpdateData() moves values between the
// controls and the members (save: controls to members). UI thread only.
class CDialogBarEx : public QWidget {
    Q_OBJECT
public:
    explicit CDialogBarEx(QWidget* parent = nullptr) : QWidget(parent) {}

    BOOL Create(QWidget* parent, UINT templateId, int childId);
    virtual int OnInitBar();
    virtual BOOL UpdateData(BOOL save = TRUE)
    {
        (void)save;
        return TRUE;
    }
};

// Limits what the user types to `limit` characters; texts the program sets are kept whole.
class CTypingLimit : public QValidator {
public:
    CTypingLimit(int limit, QObject* parent) : QValidator(parent), m_nLimit(limit) {}
    State validate(QString& input, int&) const override { return input.size() <= m_nLimit ? Acceptable : Invalid; }

private:
    int m_nLimit;
};

// Accepts digits only.
class CDigitsOnly : public QValidator {
public:
    explicit CDigitsOnly(QObject* parent) : QValidator(parent) {}
    State validate(QString& input, int&) const override;
};
