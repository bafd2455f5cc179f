#pragma once
#include "core/StartupServices.h"
#include "audio/LiveAudioSocket.h"
#include "audio/Wave.h"
#include "callproc/CallThreadHost.h"
#include "core/GlobalEnv.h"
#include "device/DeviceReport.h"
#include "device/UsbDevice.h"

#include <memory>

#include <QTimer>

// What this program has of the pieces start-up calls on.
class ProgramServices : public CStartupServices {
public:
    // Database: the element choice, the recording counter and the clean-up.
    void SetSelectedElements(CVelmoraApp& app, const QString& elements) override;
    std::optional<DWORD> ReadWaveSequence(CVelmoraApp& app) override;
    bool HasDatabase() const override { return true; }
    void AutoRemoveOldData(CVelmoraApp& app) override;
    void AdoptRecordings(CVelmoraApp& app) override;
    void CheckDatabase(CVelmoraApp& app) override;
    void LoadElementTable(CVelmoraApp& app) override;
    void FreeElementTable(CVelmoraApp& app) override;

    // The main window.
    QSize ScreenSize() override;
    bool CreateMainWindow(CVelmoraApp& app, QPoint position) override;
    void DestroyMainWindow(CVelmoraApp& app) override;

    // The telephone.
    std::optional<bool> OpenTelephone(CVelmoraApp& app) override;
    void SendDtmfGain(CVelmoraApp& app, int gain) override;
    void StartOpenRetryTimer(CVelmoraApp& app) override;
    void CloseTelephone(CVelmoraApp& app) override;

    // The call thread and the notifier thread's messages.
    DWORD StartCallThread(CVelmoraApp& app) override;
    void StopCallThread(CVelmoraApp& app) override;
    void OnNotifierMessage(CVelmoraApp& app, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Sound: the telephone's devices, the codec test and the live-audio service.
    std::optional<QStringList> WaveOutDeviceNames() override;
    std::optional<QStringList> WaveInDeviceNames() override;
    std::optional<bool> CodecTest(int codec) override;
    void OpenLiveAudio(CVelmoraApp& app, BOOL recording) override;

private:
    CUsbDevice m_usb;
    CWave m_appWave;   // the application's own wave object, used for the codec test
    std::unique_ptr<CLiveAudioSocket> m_liveAudio;
    CCallThreadHost m_callHost{g_env, g_deviceReport};   // after the telephone: the thread stops before the link goes
    QTimer m_openRetry;           // the retry when there is no main window to hold timer 507
};
