/*
 * Gives a bar its parent, template property and object name before OnInitBar() runs, and checks
 * typed text for digits.
 */
#include "search/DialogBarEx.h"

BOOL CDialogBarEx::Create(QWidget* parent, UINT templateId, int childId)
{
    setParent(parent);
    setProperty("templateId", templateId);
    setObjectName(QString::number(childId));
    return OnInitBar() > 0;
}

int CDialogBarEx::OnInitBar()
{
    UpdateData(FALSE);
    return TRUE;
}

QValidator::State CDigitsOnly::validate(QString& input, int&) const
{
    // isDigit() also accepts digits of other scripts, so the range test narrows it to 0-9. An
    // empty text passes.
    for (QChar c : input)
        if (!c.isDigit() || c.unicode() > 0x7f)
            return Invalid;
    return Acceptable;
}
