#pragma once
#include <QString>
#include <optional>

class CVelmoraApp;

// What a recording file holds, read from its RIFF chunks: the data chunk's real size (what lies
// in the file when its header was never finished, as after a crash) and the length in seconds.
struct RecordingFacts {
    qint64 fileSize = 0;
    qint64 dataBytes = 0;
    int seconds = 0;
    bool headerFinished = true;   // the RIFF and data sizes match the file
};
// nullopt when the file is not a WAVE file with a format and a data chunk.
std::optional<RecordingFacts> ReadRecordingFacts(const QString& path);
// Writes the RIFF and data sizes of an unfinished header from what the file holds.
bool FinishRecordingHeader(const QString& path);

// At start-up: the recordings no row names (the program ended during the recording, or the
// database refused the row) get one, with the file's real length, time and size: voice mail in
// the voice-mail folder a VmsInfo row, call recordings in the recordings folder and its day
// folders a CallInfo row (those not longer than the minimum length are left, as they get no row
// when recorded). One log line each. Nothing is adopted when the rows cannot be read. Returns the
// number of recordings adopted.
int AdoptOrphanRecordings(CVelmoraApp& app);
