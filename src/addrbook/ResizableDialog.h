#pragma once
#include "platform/WinTypes.h"

#include <QDialog>
#include <QList>
#include <QSize>

// A dialog that moves and stretches its registered controls when it is resized, shows a size
// grip and keeps its size in the profile (section: the template id in hex).
class CResizableDialog : public QDialog {
    Q_OBJECT
public:
    // Anchor flags: move right, move down, stretch in width, stretch in height.
    enum { kMoveX = 1,
           kMoveY = 2,
           kSizeX = 4,
           kSizeY = 8 };

    explicit CResizableDialog(UINT templateId, QWidget* parent = nullptr);
    ~CResizableDialog() override;

    virtual void GetProfileSection(QString& section) const;
    // Registers a control; flags 0 registers nothing.
    void AddAnchor(QWidget* control, int flags);

    BOOL m_bRememberSize = TRUE;
    BOOL m_bSizeGrip = TRUE;
    QSize m_ptMinTrack{0, 0};
    int m_nLastCx = 0, m_nLastCy = 0;
    BOOL m_bSized = FALSE;
    UINT m_nTemplateId;

protected:
    // The window's start: the saved size, the minimum tracking size (the size at creation).
    void RestoreSize();
    // The window's end: the size is saved once it has been resized.
    void SaveSize();
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Anchor {
        QWidget* control;
        int flags;
    };
    QList<Anchor> m_arrAnchors;
};
