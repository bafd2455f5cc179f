#pragma once
// What the recorder and player dialogs share: the framework-style bitmap button, the wave file
// dialogs (replaceable, so tests and other front ends can answer them), the telephone's sound
// devices and the application's main window.
#include "platform/WinTypes.h"

#include <QAbstractButton>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>

class CScopeCtrl;
class CWave;
class QSlider;

// A button drawn from up to four named bitmaps (":/vl/res/bitmap/<name>"): up, down, focused and
// disabled; a missing one falls back to the up image, no image at all to the caption.
class CBitmapButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CBitmapButton(const QString& caption, QWidget* parent = nullptr);
    ~CBitmapButton() override;

    BOOL LoadBitmaps(const QString& up, const QString& down, const QString& focus, const QString& disabled);
    void SizeToContent();
    bool HasBitmaps() const { return !m_up.isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_up, m_down, m_focus, m_disabled;
};

// The open and save dialogs for wave files. `path` holds the starting name and gets the choice;
// false when cancelled. The default is the platform's file dialog.
struct WaveFileRequest {
    bool save = false;
    QString initialName;   // the name box's first text
};
using WaveFileDialogHandler = std::function<bool(QWidget* parent, const WaveFileRequest& request, QString* path)>;
void SetWaveFileDialogHandler(WaveFileDialogHandler handler);
bool RunWaveFileDialog(QWidget* parent, const WaveFileRequest& request, QString* path);

// The telephone's sound devices: the program's own search, else the sound layer's names (a program
// without start-up services). -2 when there is none.
int TelephoneWaveInDevice();
int TelephoneWaveOutDevice();
int PlayerWaveOutDevice();

// Enables or disables the application's main window (when it is a widget). `keep` (a window owned
// by the main window) stays usable while its owner is disabled.
void SetAppMainWindowEnabled(bool enabled, QWidget* keep = nullptr);

// The level plot both dialogs show: -10 to 10, white on dark blue.
CScopeCtrl* CreateLevelScope(const QRect& rect, QWidget* parent, int id);
// Plots a block `player` has just played.
void PlotPlayedBlock(CScopeCtrl* scope, const CWave& player, BYTE* buffer, DWORD length);
// Calls `moved` (on `owner`) when the position bar is let go, or moved by a click on its channel or
// a key without a drag, once it has moved.
void ConnectPositionBar(QSlider* bar, QObject* owner, std::function<void()> moved);

// Makes the dialogs' images available (they live in this static library).
void InitWaveDialogImages();
