#include "mainwnd/WaveDialogSupport.h"

#include "audio/AudioStartup.h"
#include "audio/Wave.h"
#include "audio/WaveOutWnd.h"
#include "controls/ScopeCtrl.h"
#include "core/VelmoraApp.h"

#include <QFileDialog>
#include <QPainter>
#include <QSlider>
#include <QStyleOptionButton>
#include <QWidget>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this helper stays at file level.
static void InitImagesResource() { Q_INIT_RESOURCE(WaveDialogImages); }

void InitWaveDialogImages()
{
    // The static initialiser runs once, so repeated calls cost nothing.
    static const bool done = (InitImagesResource(), true);
    (void)done;
}

namespace {

QImage NamedBitmap(const QString& name)
{
    // An empty or unknown name gives a null image, which the button treats as not supplied.
    return name.isEmpty() ? QImage() : QImage(QStringLiteral(":/vl/res/bitmap/") + name);
}

WaveFileDialogHandler& FileDialogHandler()
{
    // A static inside the function is constructed on first use, so a handler can be installed even
    // during static initialisation.
    static WaveFileDialogHandler handler;
    return handler;
}

}   // namespace

CBitmapButton::CBitmapButton(const QString& caption, QWidget* parent) : QAbstractButton(parent)
{
    setText(caption);
    setFocusPolicy(Qt::StrongFocus);
}

CBitmapButton::~CBitmapButton() = default;

// The result reports only the up image; the other three are optional. The resources must be
// registered before the first lookup.
BOOL CBitmapButton::LoadBitmaps(const QString& up, const QString& down, const QString& focus, const QString& disabled)
{
    InitWaveDialogImages();
    m_up = NamedBitmap(up);
    m_down = NamedBitmap(down);
    m_focus = NamedBitmap(focus);
    m_disabled = NamedBitmap(disabled);
    updateGeometry();
    update();
    return !m_up.isNull();
}

QSize CBitmapButton::sizeHint() const
{
    if (!m_up.isNull())
        return m_up.size();
    // Without an image the caption gets a margin: a text of 40 by 16 pixels gives 52 by 24.
    return QSize(fontMetrics().horizontalAdvance(text()) + 12, fontMetrics().height() + 8);
}

void CBitmapButton::SizeToContent() { resize(sizeHint()); }

void CBitmapButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The up image decides: without it the other images are ignored too and a standard push button
    // is drawn.
    if (m_up.isNull()) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.text = text();
        if (isDown())
            option.state |= QStyle::State_Sunken;
        style()->drawControl(QStyle::CE_PushButton, &option, &p, this);
        return;
    }
    // Disabled goes before pressed and pressed before focused. A state without its own image falls
    // through to the next test and finally to the up image.
    const QImage* image = &m_up;
    if (!isEnabled() && !m_disabled.isNull())
        image = &m_disabled;
    else if (isDown() && !m_down.isNull())
        image = &m_down;
    else if (hasFocus() && !m_focus.isNull())
        image = &m_focus;
    p.drawImage(QPoint(0, 0), *image);
}

// An empty handler brings the built-in dialog back.
void SetWaveFileDialogHandler(WaveFileDialogHandler handler) { FileDialogHandler() = std::move(handler); }

bool RunWaveFileDialog(QWidget* parent, const WaveFileRequest& request, QString* path)
{
    if (FileDialogHandler())
        return FileDialogHandler()(parent, request, path);
    QFileDialog dialog(parent);
    dialog.setNameFilter(QStringLiteral("Wave files (*.wav)"));
    // A name typed without a suffix gets one: "memo" is returned as "memo.wav".
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.selectFile(request.initialName);
        // The file dialog asks before overwriting.
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // On cancel *path is left untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    *path = dialog.selectedFiles().constFirst();
    return true;
}

int TelephoneWaveInDevice()
{
    const int id = theApp.FindWaveInDevice();
    // Any id from 0 up is used as it is; a negative one starts the search by name.
    return id >= 0 ? id : CVelmoraApp::FindTelephoneDevice(velmora::audio::WaveInDeviceNames());
}

int TelephoneWaveOutDevice()
{
    const int id = theApp.FindWaveOutDevice();
    return id >= 0 ? id : CVelmoraApp::FindTelephoneDevice(velmora::audio::WaveOutDeviceNames());
}

int PlayerWaveOutDevice()
{
    const int id = theApp.GetPlayDevice();
    if (id >= 0)
        return id;
    // Without start-up services: the chosen play device by name, else the telephone's.
    const QString wanted = theApp.m_strPlayDevice;
    const QStringList names = velmora::audio::WaveOutDeviceNames();
    // The position in the name list serves as the device id, and the first match wins. An empty
    // wanted name skips the loop.
    for (int i = 0; i < names.size() && !wanted.isEmpty(); ++i)
        if (names[i].compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return CVelmoraApp::FindTelephoneDevice(names);
}

void SetAppMainWindowEnabled(bool enabled, QWidget* keep)
{
    auto* main = qobject_cast<QWidget*>(theApp.m_pMainWnd.load());
    // The main window object need not be a widget, and then there is nothing to switch.
    if (!main)
        return;
    if (main->isEnabled() != enabled)
        main->setEnabled(enabled);
    // A window under the main window would be disabled with it.
    if (!enabled && keep && keep->isWindow() && !keep->isEnabled()) {
        // Only a window that has the main window among its parents is switched back on; one
        // disabled for another reason stays so.
        for (QWidget* w = keep->parentWidget(); w; w = w->parentWidget()) {
            if (w == main) {
                keep->setEnabled(true);
                break;
            }
        }
    }
}

CScopeCtrl* CreateLevelScope(const QRect& rect, QWidget* parent, int id)
{
    constexpr COLORREF kBack = 0x400000;   // RGB(0, 0, 64)
    constexpr COLORREF kGrid = 0xFFC0C0;   // RGB(192, 192, 255)
    constexpr COLORREF kPlot = 0xFFFFFF;
    auto* scope = new CScopeCtrl;
    scope->Create(CScopeCtrl::kStyleVisible, rect, parent, id);
    scope->setObjectName(QStringLiteral("scope%1").arg(id));
    scope->SetRange(-10.0, 10.0, 0);
    scope->SetBackgroundColor(kBack);
    scope->SetGridColor(kGrid);
    scope->SetPlotColor(kPlot);
    return scope;
}

void PlotPlayedBlock(CScopeCtrl* scope, const CWave& player, BYTE* buffer, DWORD length)
{
    if (!scope)
        return;
    const int bits = player.m_pPlayWnd ? player.m_pPlayWnd->m_pwfxOut.wBitsPerSample : 16;
    scope->AppendPoint({buffer, length, bits, TRUE});
}

void ConnectPositionBar(QSlider* bar, QObject* owner, std::function<void()> moved)
{
    QObject::connect(bar, &QSlider::sliderReleased, owner, moved);
    QObject::connect(bar, &QSlider::actionTriggered, owner, [owner, moved](int action) {
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            QMetaObject::invokeMethod(owner, moved, Qt::QueuedConnection);
    });
}
