#pragma once
#include "core/StartupServices.h"
#include "device/UsbDevice.h"

#include <QTimer>

// What this program has of the pieces start-up calls on.
class ProgramServices : public CStartupServices {
public:
    // Database: the element choice, the recording counter and the clean-up.
    void SetSelectedElements(CVelmoraApp& app, const QString& elements) override;
    std::optional<DWORD> ReadWaveSequence(CVelmoraApp& app) override;
    bool HasDatabase() const override { return true; }
    void AutoRemoveOldData(CVelmoraApp& app) override;
    void LoadElementTable(CVelmoraApp& app) override;
    void FreeElementTable(CVelmoraApp& app) override;

    // The telephone.
    std::optional<bool> OpenTelephone(CVelmoraApp& app) override;
    void SendDtmfGain(CVelmoraApp& app, int gain) override;
    void StartOpenRetryTimer(CVelmoraApp& app) override;
    void CloseTelephone(CVelmoraApp& app) override;

private:
    CUsbDevice m_usb;
    QTimer m_openRetry;   // stands in for the main window's retry timer until the window exists
};
