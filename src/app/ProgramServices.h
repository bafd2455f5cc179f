#pragma once
#include "core/StartupServices.h"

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
};
