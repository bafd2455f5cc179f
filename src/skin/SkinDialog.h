#pragma once
// The base of skinned windows: a dialog whose look and elements come from a skin file (an ini
// file and the images beside it). The derived window reacts to element names through the hooks.
//
// Qt stands in for the dialog machinery: OnInitDialog runs once, when Create is called or else
// just before the dialog is first shown (as the dialog's initialisation would), and a derived
// window that overrides it calls CSkinDialog::OnInitDialog after SetSkinFile and SetSections. Control ids of ordinary child
// controls are set with SetDlgCtrlID. UI thread only, except SetSkinText and GetSkinText.
#include "skin/MarqueeText.h"
#include "skin/SkinFile.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QRegion>

// Show commands of ShowButton.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

// One usable entry of the controls section.
struct SkinControlPlacement {
    int nEntry = 0;           // the entry's key number
    int nID = 0;              // the control id it names
    QPointer<QWidget> pWnd;   // the dialog's child with that id at load time, or none
    QRect rect;
};

class CSkinDialog : public QDialog {
    Q_OBJECT
public:
    enum Image { ImageMain = 0,
                 ImageOver = 1,
                 ImageDown = 2,
                 ImageDisabled = 3,
                 ImageCount = 4 };

    explicit CSkinDialog(UINT nIDTemplate, QWidget* parent = nullptr);
    ~CSkinDialog() override;

    UINT GetTemplateId() const { return m_nIDTemplate; }
    // Initialises the dialog without showing it (a window that starts hidden); only the first
    // call, or the first show, runs OnInitDialog.
    BOOL Create();

    void SetSkinFile(const QString& path);
    // An empty section name leaves that kind out; turns dragging by the body on.
    void SetSections(const QString& screen, const QString& buttons, const QString& texts, const QString& controls,
                     bool bUseMask);
    // Loads the skin when a file exists at the skin file path.
    virtual BOOL OnInitDialog();

    // The rectangle of the first control entry with that id; empty (all zero) when there is none.
    QRect GetControlRect(int nID) const;
    // Both may be called from any thread; the text element is used on the UI thread only.
    // From another thread SetSkinText is posted and GetSkinText waits for the UI thread, so a
    // thread that the UI thread waits for must not call GetSkinText.
    void SetSkinText(const QString& name, const QString& text);
    QString GetSkinText(const QString& name);
    void EnableButton(const QString& name, bool enable);
    void ShowButton(const QString& name, int nCmdShow);

    // Hooks, called by the elements. The name hooks do nothing here; the index hooks find the
    // element of that position in its list and call the name hook with its name.
    virtual void OnSkinButtonClicked(const QString& name);
    virtual void OnSkinButtonDown(const QString& name);
    virtual void OnSkinButtonClickedIndex(int index);
    virtual void OnSkinButtonDownIndex(int index);
    virtual void OnSkinTextClicked(const QString& name);
    virtual void OnSkinTextClickedIndex(int index);
    virtual void OnSkinTextDblClk(const QString& name);
    virtual void OnSkinTextDblClkIndex(int index);
    // `point` is in client coordinates of the window that saw the move; an empty name for the body.
    virtual void OnSkinMouseMove(const QString& name, const QPoint& point);
    // Cuts the window outline from the mask: its pure white pixels are left out.
    virtual void SetupRegion(const QImage& mask);
    // Reads the skin file and builds images, elements and control placements anew.
    virtual void LoadSkin();
    // What the tool tip and a screen reader say of a skin button; "" when the dialog has no text of
    // its own for it (the skin file's tool tip, else the button's name, is taken).
    virtual QString ButtonDescription(const QString& name) const;

    const QList<CSkinButton*>& Buttons() const { return m_buttons; }
    const QList<CSkinText*>& Texts() const { return m_texts; }
    const QList<SkinControlPlacement>& Controls() const { return m_controls; }
    CSkinButton* FindButton(const QString& name) const;
    CSkinText* FindText(const QString& name) const;
    QPixmap GetImage(Image image) const { return m_images[image]; }
    QString GetSkinFile() const { return m_strSkinFile; }
    QString GetLoadedFile() const { return m_strLoadedFile; }
    bool IsDragEnabled() const { return m_bDrag; }
    bool IsMaskUsed() const { return m_bUseMask; }

    // Control ids of child widgets (0 when none was given).
    static void SetDlgCtrlID(QWidget* widget, int nID);
    static int GetDlgCtrlID(const QWidget* widget);
    // The first direct child with that id, or none.
    QWidget* GetDlgItem(int nID) const;

    // The whole file is read and decoded by content (BMP, PNG, JPEG, GIF, ICO); a missing or
    // undecodable file gives an empty image.
    static QPixmap LoadPictureFile(const QString& path, QSize* size = nullptr);
    static QImage LoadImageFile(const QString& path);
    // The part `rect` of `image`, of the rectangle's size; none from an empty image or rectangle.
    static QPixmap CutImage(const QPixmap& image, const QRect& rect);

    void setVisible(bool visible) override;

protected:
    // Makes `region` the window's outline; false when the platform refuses it.
    virtual bool ApplyWindowRegion(const QRegion& region);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // `now`: delete the elements at once (destruction), else once control is back in the loop.
    void DiscardSkin(bool now);
    void LoadButtons(const QString& folder);
    void LoadTexts();
    void LoadControls();
    void SetSkinTextNow(const QString& name, const QString& text);
    QString GetSkinTextNow(const QString& name) const;

    UINT m_nIDTemplate = 0;
    QList<CSkinButton*> m_buttons;
    QList<CSkinText*> m_texts;
    QList<SkinControlPlacement> m_controls;
    QString m_strSkinFile;
    QPixmap m_images[ImageCount];
    QString m_strScreenSection;
    QString m_strButtonSection;
    QString m_strTextSection;
    QString m_strControlSection;
    QString m_strLoadedFile;
    bool m_bUseMask = false;
    bool m_bDrag = false;

    bool m_bInitDone = false;
    bool m_bDragging = false;   // moving the window by hand where the platform cannot
    QPoint m_dragOffset;
};
