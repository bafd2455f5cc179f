#include "app/ProgramServices.h"

#include "core/VelmoraApp.h"
#include "data/RecordingNames.h"

void ProgramServices::SetSelectedElements(CVelmoraApp& app, const QString& elements)
{
    app.SetSelectedElements(elements);
}

std::optional<DWORD> ProgramServices::ReadWaveSequence(CVelmoraApp&)
{
    return ::ReadWaveSequence();
}

void ProgramServices::AutoRemoveOldData(CVelmoraApp& app) { app.AutoRemoveOldData(); }
void ProgramServices::LoadElementTable(CVelmoraApp& app) { app.LoadElementTable(); }
void ProgramServices::FreeElementTable(CVelmoraApp& app) { app.FreeElementTable(); }
