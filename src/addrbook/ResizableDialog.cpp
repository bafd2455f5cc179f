/*
 * Keeps anchored controls in place relative to a dialog's edges by adding each size change to
 * their geometry. RestoreSize sets the starting size, resizeEvent applies the difference from the
 * last one, and SaveSize stores the result and resets the tracking.
 */
#include "addrbook/ResizableDialog.h"

#include "platform/profile/Profile.h"

#include <QResizeEvent>

CResizableDialog::CResizableDialog(UINT templateId, QWidget* parent) : QDialog(parent), m_nTemplateId(templateId) {}

CResizableDialog::~CResizableDialog() = default;

void CResizableDialog::GetProfileSection(QString& section) const { section = QString::number(m_nTemplateId, 16); }

void CResizableDialog::AddAnchor(QWidget* control, int flags)
{
    if (control && flags)
        m_arrAnchors.append({control, flags});
}

// Call it after the controls are laid out at their original size. Created at 400x300 and restored
// to 500x350, the dialog gets a difference of 100 and 50, and a kMoveX control at x 300 lands at
// 400.
void CResizableDialog::RestoreSize()
{
    m_ptMinTrack = size();
    setMinimumSize(m_ptMinTrack);
    setSizeGripEnabled(m_bSizeGrip);
    // The size at creation counts as the first size: a restored size then moves the controls.
    m_nLastCx = width();
    m_nLastCy = height();
    m_bSized = FALSE;
    if (!m_bRememberSize)
        return;
    QString section;
    GetProfileSection(section);
    const int cx = vl::Profile::user().GetProfileInt(section, QStringLiteral("CX"), 0);
    const int cy = vl::Profile::user().GetProfileInt(section, QStringLiteral("CY"), 0);
    // Both values must be stored; a missing one reads as 0 and the size at creation stays.
    if (cx && cy)
        resize(cx, cy);
}

void CResizableDialog::SaveSize()
{
    if (m_bRememberSize && m_bSized && m_nLastCx && m_nLastCy) {
        QString section;
        GetProfileSection(section);
        vl::Profile::user().WriteProfileInt(section, QStringLiteral("CX"), width());
        vl::Profile::user().WriteProfileInt(section, QStringLiteral("CY"), height());
    }
    m_nLastCx = m_nLastCy = 0;
    m_bSized = FALSE;
}

void CResizableDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (isMinimized())
        return;
    const QSize now = event->size();
    // With no earlier size there is no difference to apply, so this event only sets the starting
    // point.
    if (m_nLastCx == 0 && m_nLastCy == 0) {
        m_nLastCx = now.width();
        m_nLastCy = now.height();
        return;
    }
    m_bSized = TRUE;
    const int dx = now.width() - m_nLastCx;
    const int dy = now.height() - m_nLastCy;
    for (const Anchor& a : m_arrAnchors) {
        QRect r = a.control->geometry();
        // Stretching wins over moving when both flags of one direction are set.
        if (a.flags & kSizeX)
            r.setWidth(r.width() + dx);
        else if (a.flags & kMoveX)
            r.translate(dx, 0);
        if (a.flags & kSizeY)
            r.setHeight(r.height() + dy);
        else if (a.flags & kMoveY)
            r.translate(0, dy);
        a.control->setGeometry(r);
    }
    m_nLastCx = now.width();
    m_nLastCy = now.height();
}
