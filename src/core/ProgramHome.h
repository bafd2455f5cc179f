#pragma once
#include "core/SharedValue.h"

#include <QString>

// Where the programs' files are. A build tree's home holds everything beside the programs. An
// installed program keeps its read-only files (skins, prompts, greetings, ring sounds, language
// packs, the schema) in the data folder beside its bin folder and gives each user a home of their
// own under $XDG_DATA_HOME/velmora-desk, which links to them.
namespace velmora {

// The program home: VELMORA_HOME when set, else the per-user home of an installed program, else
// the executable's folder.
QString ProgramFolder(const QString& executableFolder);
// The path without a "Debug" or "Release" folder and what follows it (whole folder names only).
QString CutBuildFolder(const QString& path);
// Makes the home of an installed program ready (nothing for VELMORA_HOME or a build tree's home);
// false with `error` set when it cannot be made.
bool PrepareProgramFolder(const QString& executableFolder, const QString& home, QString* error);

// The home of the running program, set by its start-up once found ("" before). Every layer finds
// its files through it; the main program's shared state names this same value.
LockedString& CurrentHome();
// Velmora.ini in the current home: the installation's settings (the database log-in among them).
QString IniPath();

// The read-only files of programs installed in `executableFolder`, or "" when the programs run
// from a home of their own (the build tree's).
QString InstalledDataFolder(const QString& executableFolder);

// The per-user home of an installed program.
QString UserHomeFolder();

// Makes the per-user `home` ready: its own folders, a link to each read-only file and folder of
// `dataFolder` that the home lacks, the greetings copied (a user may record new ones), and the
// database with its data source made by the installation script when the database is missing
// (and upgraded by it when the database is of an older release). Cheap when all is there, so it
// runs at every start.
bool PrepareUserHome(const QString& home, const QString& dataFolder, QString* error);

// A program of the project, by the name the string tables give: in the home (a build tree), else in
// `programFolder` (the running program's, by default), where installed programs carry lower-case
// names. Found nowhere, the home's path, so the caller reports it missing as before.
QString ProgramFile(const QString& home, const QString& name, const QString& programFolder);
QString ProgramFile(const QString& home, const QString& name);

}   // namespace velmora
