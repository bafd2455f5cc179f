#pragma once
#include "platform/WinTypes.h"

#include <QPoint>
#include <QSize>
#include <QStringList>
#include <optional>

class CVelmoraApp;

// What start-up and shutdown ask of the program's other pieces (database, telephone, sound,
// windows, threads). The main program supplies them; tests supply fakes. A piece that is not
// part of this program keeps the default, which reports "not available" where start-up must
// know, and otherwise does nothing.
class CStartupServices {
public:
    virtual ~CStartupServices() = default;

    // Settings: the file-name element choice and the recording counter from SystemInfo.
    virtual void SetSelectedElements(CVelmoraApp&, const QString& /*elements*/) {}
    // The counter, or nullopt when the database cannot be opened.
    virtual std::optional<DWORD> ReadWaveSequence(CVelmoraApp&) { return std::nullopt; }
    virtual bool HasDatabase() const { return false; }

    virtual bool InitSockets() { return true; }
    // Tells the user when the database is of an older release than this program.
    virtual void CheckDatabase(CVelmoraApp&) {}
    virtual void AutoRemoveOldData(CVelmoraApp&) {}
    // Rows for the recordings that have none (a recording the program did not finish).
    virtual void AdoptRecordings(CVelmoraApp&) {}
    virtual void RegisterSearchTemplate(CVelmoraApp&) {}

    // Names of the sound system's output / input devices by index; nullopt without a sound layer.
    virtual std::optional<QStringList> WaveOutDeviceNames() { return std::nullopt; }
    virtual std::optional<QStringList> WaveInDeviceNames() { return std::nullopt; }
    // CWave::SetFormat(codec, 1500) on the application's own wave object; nullopt without one.
    virtual std::optional<bool> CodecTest(int /*codec*/) { return std::nullopt; }

    virtual void LoadElementTable(CVelmoraApp&) {}
    virtual void FreeElementTable(CVelmoraApp&) {}

    virtual QSize ScreenSize() { return {}; }   // empty: position is not kept on a screen
    // Creates and shows the main window at the position; false when there is none.
    virtual bool CreateMainWindow(CVelmoraApp&, QPoint /*position*/) { return false; }
    virtual void DestroyMainWindow(CVelmoraApp&) {}

    // Starts the call thread; its thread id, 0 when there is none.
    virtual DWORD StartCallThread(CVelmoraApp&) { return 0; }
    virtual void StopCallThread(CVelmoraApp&) {}

    // The telephone: nullopt when there is no telephone link in this program.
    virtual std::optional<bool> OpenTelephone(CVelmoraApp&) { return std::nullopt; }
    virtual void SendDtmfGain(CVelmoraApp&, int /*gain*/) {}
    virtual void StartOpenRetryTimer(CVelmoraApp&) {}   // main window timer 507, every 1000 ms
    virtual void CloseTelephone(CVelmoraApp&) {}

    // The notifier thread's messages other than quit (its windows and their checks).
    virtual void OnNotifierMessage(CVelmoraApp&, UINT /*message*/, WPARAM, LPARAM) {}
    virtual bool CanStartNotifierThread() { return true; }

    virtual void OpenLiveAudio(CVelmoraApp&, BOOL /*recording*/) {}
};
