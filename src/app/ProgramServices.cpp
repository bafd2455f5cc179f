#include "app/ProgramServices.h"

#include "core/VelmoraApp.h"
#include "audio/AudioStartup.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "data/RecordingAdoption.h"
#include "data/RecordingNames.h"
#include "data/SchemaCheck.h"
#include "device/DeviceMessages.h"
#include "app/ProgramLocale.h"
#include "app/ProgramMainWnd.h"
#include "mainwnd/BackMainWnd.h"
#include "messaging/NotifierWindows.h"

#include <QGuiApplication>
#include <QScreen>

void ProgramServices::SetSelectedElements(CVelmoraApp& app, const QString& elements)
{
    app.SetSelectedElements(elements);
}

std::optional<DWORD> ProgramServices::ReadWaveSequence(CVelmoraApp&)
{
    return ::ReadWaveSequence();
}

void ProgramServices::AutoRemoveOldData(CVelmoraApp& app) { app.AutoRemoveOldData(); }
void ProgramServices::AdoptRecordings(CVelmoraApp& app) { AdoptOrphanRecordings(app); }
void ProgramServices::CheckDatabase(CVelmoraApp& app)
{
    // The program goes on: its own writes fit an older database, which the upgrade keeps.
    velmora::schema::ReportOlderDatabase(QStringLiteral("Velmora Desk"), app.m_strAppPath);
}

void ProgramServices::LoadElementTable(CVelmoraApp& app) { app.LoadElementTable(); }
void ProgramServices::FreeElementTable(CVelmoraApp& app) { app.FreeElementTable(); }

DWORD ProgramServices::StartCallThread(CVelmoraApp& app)
{
    // The notifier thread (started after this one) makes its two windows on TM_NOTIFIER_START
    // and destroys them on its own thread when its loop ends.
    SetNotifierWindowCreator(&CreateNotifierWindows);
    app.m_usb = &m_usb;
    return m_callHost.Start(&m_usb);
}

void ProgramServices::StopCallThread(CVelmoraApp&) { m_callHost.Stop(); }

void ProgramServices::OnNotifierMessage(CVelmoraApp&, UINT message, WPARAM, LPARAM)
{
    OnNotifierThreadMessage(message);
}

std::optional<bool> ProgramServices::OpenTelephone(CVelmoraApp& app)
{
    app.m_usb = &m_usb;
    return m_usb.Open(nullptr) != FALSE;
}

void ProgramServices::SendDtmfGain(CVelmoraApp&, int gain)
{
    m_usb.SendCommand(static_cast<char>(gain), DEVCMD_DTMF_GAIN);
}

QSize ProgramServices::ScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

bool ProgramServices::CreateMainWindow(CVelmoraApp& app, QPoint position)
{
    UseLanguageLocale(app.m_nLanguage);
    auto* window = new CProgramMainWnd;
    window->move(position);
    window->Create();
    window->show();
    app.m_pMainWnd = window;
    return true;
}

void ProgramServices::DestroyMainWindow(CVelmoraApp& app)
{
    // The event loop has ended: a plain delete, not the window's deferred destruction.
    delete qobject_cast<CBackMainWnd*>(app.m_pMainWnd.load());
    app.m_pMainWnd = nullptr;
}

void ProgramServices::StartOpenRetryTimer(CVelmoraApp& app)
{
    if (IMainWindow* window = g_env.m_pBackMainWnd) {
        window->SetTimer(CBackMainWnd::IDT_OPEN_USB, 1000);
        return;
    }
    m_openRetry.setInterval(1000);
    QObject::connect(
        &m_openRetry, &QTimer::timeout, &m_openRetry, [this, &app] {
            if (m_usb.Open(nullptr)) {
                m_openRetry.stop();
                WriteLog(app.m_strAppPath, "telephone opened");
            }
        },
        Qt::UniqueConnection);
    m_openRetry.start();
}

void ProgramServices::CloseTelephone(CVelmoraApp& app)
{
    m_openRetry.stop();
    m_usb.Close();
    app.m_usb = nullptr;
}

std::optional<QStringList> ProgramServices::WaveOutDeviceNames() { return velmora::audio::WaveOutDeviceNames(); }
std::optional<QStringList> ProgramServices::WaveInDeviceNames() { return velmora::audio::WaveInDeviceNames(); }
std::optional<bool> ProgramServices::CodecTest(int codec) { return velmora::audio::CodecTest(m_appWave, codec); }

void ProgramServices::OpenLiveAudio(CVelmoraApp& app, BOOL recording)
{
    m_liveAudio = std::make_unique<CLiveAudioSocket>();
    app.m_liveAudio = m_liveAudio.get();
    m_liveAudio->Open(LIVE_AUDIO_PORT);
    m_liveAudio->SendStatus(recording ? 1 : 0);
}
