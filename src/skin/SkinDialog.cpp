/*
 * Builds a dialog from a skin file and turns what its elements report into calls of the name
 * hooks. The first Create or show runs OnInitDialog, which loads the skin if the file exists.
 * Loading discards the old elements, reads the window images and then creates buttons and texts,
 * which may cut their looks from those images. An element carries its position in its list, and
 * the index hooks use it to find the name. Text access from other threads goes through the event
 * loop of the dialog's thread.
 */
#include "skin/SkinDialog.h"

#include "core/Log.h"
#include "skin/Region.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWindow>

using namespace vl::skin;

namespace {
const char* const kCtrlIdProperty = "velmoraDlgCtrlId";
}

CSkinDialog::CSkinDialog(UINT nIDTemplate, QWidget* parent) : QDialog(parent), m_nIDTemplate(nIDTemplate)
{
    // Without tracking, moves would arrive just while a button is held, and OnSkinMouseMove would
    // miss a pointer passing over the body.
    setMouseTracking(true);
}

CSkinDialog::~CSkinDialog()
{
    // Deletes at once, while the lists still exist; a deferred deletion would depend on an event
    // loop that may not run again.
    DiscardSkin(true);
}

void CSkinDialog::SetSkinFile(const QString& path)
{
    m_strSkinFile = path;
}

void CSkinDialog::SetSections(const QString& screen, const QString& buttons, const QString& texts,
                              const QString& controls, bool bUseMask)
{
    m_strScreenSection = screen;
    m_strButtonSection = buttons;
    m_strTextSection = texts;
    m_strControlSection = controls;
    m_bUseMask = bUseMask;
    m_bDrag = true;
}

BOOL CSkinDialog::Create()
{
    if (!m_bInitDone) {
        // Set before the call, so that an override of OnInitDialog that shows the dialog or calls
        // Create does not start it a second time.
        m_bInitDone = true;
        OnInitDialog();
    }
    return TRUE;
}

void CSkinDialog::setVisible(bool visible)
{
    // Runs before the base class shows the window, so size, outline and elements are in place when
    // it appears. Hiding initialises nothing.
    if (visible)
        Create();
    QDialog::setVisible(visible);
}

BOOL CSkinDialog::OnInitDialog()
{
    if (QFileInfo(m_strSkinFile).isFile())
        LoadSkin();
    return TRUE;
}

QImage CSkinDialog::LoadImageFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return QImage::fromData(file.readAll());
}

QPixmap CSkinDialog::LoadPictureFile(const QString& path, QSize* size)
{
    const QImage image = LoadImageFile(path);
    const QPixmap picture = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    if (size)
        *size = picture.size();
    return picture;
}

QPixmap CSkinDialog::CutImage(const QPixmap& image, const QRect& rect)
{
    if (image.isNull() || rect.isEmpty())
        return QPixmap();
    // QPixmap::copy would shrink a part that reaches past the image; what lies outside is black
    // (or transparent in an image with alpha), as in a fresh bitmap.
    QPixmap part(rect.size());
    part.fill(image.hasAlphaChannel() ? Qt::transparent : Qt::black);
    // For a 100 by 50 image and a 20 by 20 rectangle at (90, 40), the overlap is 10 by 10 and
    // lands at (0, 0) of the part; the rest keeps the fill. A rectangle starting at x = -5 has its
    // overlap drawn 5 pixels in.
    const QRect inside = rect & image.rect();
    if (!inside.isEmpty()) {
        QPainter painter(&part);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawPixmap(inside.topLeft() - rect.topLeft(), image, inside);
    }
    return part;
}

// Elements may be discarded from inside their own event handlers (a hook that reloads the
// skin), so they leave the dialog at once and are deleted when control is back in the loop.
static void Discard(CImageButton* element, bool now)
{
    // Hiding a visible element makes it give up a mouse capture it holds, through its hideEvent,
    // while it still belongs to the dialog.
    element->hide();
    if (now) {
        delete element;
        return;
    }
    // From here ParentDialog finds no dialog, so an element still finishing its event reports
    // nothing more, and GetDlgItem no longer sees it.
    element->setParent(nullptr);
    element->deleteLater();
}

void CSkinDialog::DiscardSkin(bool now)
{
    for (QPixmap& image : m_images)
        image = QPixmap();
    for (CSkinButton* button : std::as_const(m_buttons))
        Discard(button, now);
    m_buttons.clear();
    for (CSkinText* text : std::as_const(m_texts))
        Discard(text, now);
    m_texts.clear();
    // Placements do not own their controls: clearing them leaves the child widgets alive and where
    // they are.
    m_controls.clear();
}

void CSkinDialog::LoadSkin()
{
    DiscardSkin(false);
    // The path is fixed for this load; a later SetSkinFile changes nothing on screen until
    // LoadSkin runs again.
    m_strLoadedFile = m_strSkinFile;
    const ScreenImages names = ReadScreenSection(m_strLoadedFile, m_strScreenSection);
    const QString folder = SkinFolder(m_strLoadedFile);

    QSize windowSize;
    m_images[ImageMain] = LoadPictureFile(folder + names.main, &windowSize);
    QImage mask;
    if (m_bUseMask) {
        mask = LoadImageFile(folder + names.mask);
        // With a 400 by 300 Main image and a 380 by 280 mask the window becomes 380 by 280, so the
        // outline and the client area match.
        if (!mask.isNull())
            windowSize = mask.size();
    }
    // The mask's size, else Main's; without either the window keeps its size.
    if (!windowSize.isEmpty())
        resize(windowSize);
    raise();

    m_images[ImageOver] = LoadPictureFile(folder + names.over);
    m_images[ImageDown] = LoadPictureFile(folder + names.down);
    m_images[ImageDisabled] = LoadPictureFile(folder + names.disabled);
    // A null mask gives no region, and the outline then stays as it was.
    if (m_bUseMask)
        SetupRegion(mask);

    LoadButtons(folder);
    LoadTexts();
    LoadControls();
    update();
}

void CSkinDialog::LoadButtons(const QString& folder)
{
    for (const SkinEntry& entry : ReadSectionEntries(m_strLoadedFile, m_strButtonSection)) {
        const ButtonEntry fields = ParseButtonEntry(entry.value);
        auto* button = new CSkinButton(this);
        SetDlgCtrlID(button, 0);
        button->setGeometry(fields.rect);
        if (fields.cutForm) {
            // Cut form: a button at (20, 10) takes that same rectangle out of all the window
            // images. The look is used as the image index, so Look and Image must keep the same
            // order.
            for (int look = 0; look < LookCount; ++look)
                button->SetLook(Look(look), CutImage(m_images[look], fields.rect));
        } else {
            // Own pictures are cut from their top left corner to the button's size, so a larger
            // picture is cropped and a smaller one padded, never scaled.
            const QRect own(QPoint(0, 0), fields.rect.size());
            for (int look = 0; look < LookCount; ++look)
                button->SetLook(Look(look), CutImage(LoadPictureFile(folder + fields.images[look]), own));
        }
        // Must equal the position the button gets from the append below, since the index hooks
        // look it up by this number.
        button->m_nIndex = int(m_buttons.size());
        button->m_strName = fields.name;
        const QString described = ButtonDescription(fields.name);
        const QString tip = fields.tooltip.isEmpty() ? described : fields.tooltip;
        button->SetTooltipText(tip, true);
        // The two texts rank their sources differently: the tool tip prefers the skin file's text,
        // the accessible name prefers the dialog's description. With neither present the tool tip
        // is empty and the accessible name is the button's name.
        button->setAccessibleName(!described.isEmpty() ? described : !tip.isEmpty() ? tip
                                                                                    : fields.name);
        button->SetStatic(fields.isStatic);
        // Qt does not show a child added to a visible parent by itself, which matters when the
        // skin is reloaded in an open window.
        button->setVisible(true);
        m_buttons.append(button);
    }
}

QString CSkinDialog::ButtonDescription(const QString&) const
{
    return {};
}

void CSkinDialog::LoadTexts()
{
    for (const SkinEntry& entry : ReadSectionEntries(m_strLoadedFile, m_strTextSection)) {
        const TextEntry fields = ParseTextEntry(entry.value);
        auto* text = new CSkinText(this);
        SetDlgCtrlID(text, 0);
        text->SetWindowText(fields.text);
        text->m_bStyleM = fields.styleM;
        text->setGeometry(fields.rect);
        // The piece of Main that the text covers becomes its background, so the text seems to be
        // drawn straight on the window.
        text->SetBackground(CutImage(m_images[ImageMain], fields.rect));
        text->m_nIndex = int(m_texts.size());
        text->m_strName = fields.name;
        text->SetText(fields.text);
        text->SetTextColor(fields.color);
        text->SetTextFont(MakeTextFont(fields));
        text->SetAlignment(fields.alignment);
        text->setVisible(true);
        m_texts.append(text);
    }
}

void CSkinDialog::LoadControls()
{
    for (const SkinEntry& entry : ReadSectionEntries(m_strLoadedFile, m_strControlSection)) {
        const ControlEntry fields = ParseControlEntry(entry.number, entry.value);
        // An entry without an area is dropped entirely, so GetControlRect does not find it either.
        if (fields.rect.isEmpty())
            continue;
        QWidget* control = GetDlgItem(fields.id);
        if (control) {
            control->setGeometry(fields.rect);
            control->update();
        }
        // Recorded even when no child has the id yet, so a derived window can ask GetControlRect
        // and place a control it creates later.
        m_controls.append({fields.number, fields.id, control, fields.rect});
    }
}

void CSkinDialog::SetupRegion(const QImage& mask)
{
    // A widget's mask is in its client coordinates, where the offset that puts the mask at the
    // client origin is (0, 0).
    const std::optional<QRegion> region = BitmapToRegion(mask, kMaskKey, kMaskTolerance, 0, 0);
    // The message appears just when an ApplyWindowRegion override returns false; a missing mask
    // passes silently.
    if (region && !ApplyWindowRegion(*region))
        ShowMessageBox(QStringLiteral("Setup region error"), MB_OK);
    update();
}

bool CSkinDialog::ApplyWindowRegion(const QRegion& region)
{
    setMask(region);
    return true;
}

// Answers from the loaded entries, not from the control's present geometry, so moving the control
// later does not change the result.
QRect CSkinDialog::GetControlRect(int nID) const
{
    for (const SkinControlPlacement& placement : m_controls) {
        if (placement.nID == nID)
            return placement.rect;
    }
    return QRect(0, 0, 0, 0);
}

CSkinButton* CSkinDialog::FindButton(const QString& name) const
{
    // Names are compared with case, and the first match in load order wins when two buttons share
    // one.
    for (CSkinButton* button : m_buttons) {
        if (button->m_strName == name)
            return button;
    }
    return nullptr;
}

CSkinText* CSkinDialog::FindText(const QString& name) const
{
    for (CSkinText* text : m_texts) {
        if (text->m_strName == name)
            return text;
    }
    return nullptr;
}

void CSkinDialog::SetSkinTextNow(const QString& name, const QString& text)
{
    if (CSkinText* element = FindText(name))
        element->SetText(text);
}

QString CSkinDialog::GetSkinTextNow(const QString& name) const
{
    const CSkinText* element = FindText(name);
    return element ? element->GetWindowText() : QString();
}

void CSkinDialog::SetSkinText(const QString& name, const QString& text)
{
    if (QThread::currentThread() == thread()) {
        SetSkinTextNow(name, text);
        return;
    }
    // The lambda owns copies of both strings and looks the element up when it runs, so a reload in
    // between does no harm. With the dialog as context, Qt drops the call if the dialog is
    // destroyed first.
    QMetaObject::invokeMethod(
        this, [this, name, text] { SetSkinTextNow(name, text); }, Qt::QueuedConnection);
}

QString CSkinDialog::GetSkinText(const QString& name)
{
    // This test is essential: a blocking queued call to the caller's own thread would wait for
    // itself forever.
    if (QThread::currentThread() == thread())
        return GetSkinTextNow(name);
    QString result;
    QMetaObject::invokeMethod(
        this, [this, name] { return GetSkinTextNow(name); }, Qt::BlockingQueuedConnection,
        &result);
    return result;
}

void CSkinDialog::EnableButton(const QString& name, bool enable)
{
    // An unknown name is ignored. Disabling also ends a press in progress, through the button's
    // changeEvent.
    if (CSkinButton* button = FindButton(name))
        button->setEnabled(enable);
}

void CSkinDialog::ShowButton(const QString& name, int nCmdShow)
{
    if (CSkinButton* button = FindButton(name))
        button->setVisible(nCmdShow != SW_HIDE);
}

void CSkinDialog::OnSkinButtonClicked(const QString&) {}
void CSkinDialog::OnSkinButtonDown(const QString&) {}
void CSkinDialog::OnSkinTextClicked(const QString&) {}
void CSkinDialog::OnSkinTextDblClk(const QString&) {}
void CSkinDialog::OnSkinMouseMove(const QString&, const QPoint&) {}

void CSkinDialog::OnSkinButtonClickedIndex(int index)
{
    // The range check covers an index left over from before a reload. The name is passed by
    // reference to the element's own member; it outlives a hook that reloads the skin because
    // LoadSkin defers the deletion.
    if (index >= 0 && index < m_buttons.size())
        OnSkinButtonClicked(m_buttons[index]->m_strName);
}

void CSkinDialog::OnSkinButtonDownIndex(int index)
{
    if (index >= 0 && index < m_buttons.size())
        OnSkinButtonDown(m_buttons[index]->m_strName);
}

void CSkinDialog::OnSkinTextClickedIndex(int index)
{
    if (index >= 0 && index < m_texts.size())
        OnSkinTextClicked(m_texts[index]->m_strName);
}

void CSkinDialog::OnSkinTextDblClkIndex(int index)
{
    if (index >= 0 && index < m_texts.size())
        OnSkinTextDblClk(m_texts[index]->m_strName);
}

void CSkinDialog::SetDlgCtrlID(QWidget* widget, int nID)
{
    if (widget)
        widget->setProperty(kCtrlIdProperty, nID);
}

int CSkinDialog::GetDlgCtrlID(const QWidget* widget)
{
    return widget ? widget->property(kCtrlIdProperty).toInt() : 0;
}

QWidget* CSkinDialog::GetDlgItem(int nID) const
{
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QVariant id = child->property(kCtrlIdProperty);
        // A child that never got an id has no such property; without isValid it would read as 0
        // and match a search for id 0.
        if (id.isValid() && id.toInt() == nID)
            return child;
    }
    return nullptr;
}

// A modal window over this one takes the mouse: an element holding the capture (a hook that
// opens a modal dialog from a click) lets it go, as on a window being disabled.
bool CSkinDialog::event(QEvent* event)
{
    if (event->type() == QEvent::WindowBlocked) {
        // The release that ends a manual drag may go to the modal window, so the drag is ended
        // here.
        m_bDragging = false;
        for (CSkinButton* button : std::as_const(m_buttons))
            button->CancelMode();
        for (CSkinText* text : std::as_const(m_texts))
            text->CancelMode();
    }
    return QDialog::event(event);
}

// The Main image is the background, drawn unscaled at the client origin; the elements draw
// themselves over it.
void CSkinDialog::paintEvent(QPaintEvent*)
{
    if (m_images[ImageMain].isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), m_images[ImageMain]);
}

void CSkinDialog::mousePressEvent(QMouseEvent* event)
{
    // Presses on skin elements do not get here, as those stop mouse propagation, so dragging
    // starts from the body.
    if (event->button() == Qt::LeftButton && m_bDrag) {
        QWindow* handle = window()->windowHandle();
        if (!handle || !handle->startSystemMove()) {
            m_bDragging = true;
            // Measured from the frame because move() places the frame. A press at (500, 300) with
            // the frame at (450, 280) stores (50, 20); a pointer at (510, 300) then puts the
            // window at (460, 280).
            m_dragOffset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
        }
    }
    QDialog::mousePressEvent(event);
}

void CSkinDialog::mouseMoveEvent(QMouseEvent* event)
{
    QDialog::mouseMoveEvent(event);
    // The button is tested as well, so that a missed release does not leave the window following
    // the pointer.
    if (m_bDragging && (event->buttons() & Qt::LeftButton))
        window()->move(event->globalPosition().toPoint() - m_dragOffset);
    OnSkinMouseMove(QString(), event->position().toPoint());
}

void CSkinDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_bDragging = false;
    QDialog::mouseReleaseEvent(event);
}
