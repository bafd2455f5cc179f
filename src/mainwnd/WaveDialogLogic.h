#pragma once
// The rules of the recorder and player dialogs apart from their windows: which buttons a state
// enables, the file names, the position and length texts, the volume mapping and the marked
// section of a partial recording.
#include "platform/WinTypes.h"

#include <QString>

// ---- recorder ------------------------------------------------------------------------------

enum RecorderState {
    kRecorderPlaying = 0,
    kRecorderLoaded = 1,    // a file loaded, not playing
    kRecorderStopped = 2,   // stopped or paused by the user
    kRecorderRecording = 3,
    kRecorderNoFile = 6,
};

struct RecorderButtons {
    bool play, pause, stop, record, mixer;
    bool operator==(const RecorderButtons&) const = default;
};
// RECORD and MIXER stay off whatever the state when recording is not allowed.
RecorderButtons RecorderButtonsFor(int state, bool allowRecord = true);

// A caller's path followed by ';' and more is cut before the ';' (a ';' at the very start stays).
QString CutAtSemicolon(const QString& path);
// The recording's temporary file in `tempFolder`, else in the program folder.
QString RecorderTempFile(const QString& tempFolder, const QString& programFolder);
// Seconds of `bytes` of sound as "%.1f"; "0.0" when the rate is unknown.
QString RecorderSecondsText(DWORD bytes, DWORD bytesPerSec);
// A saved name gets ".wav" when it has no '.' after its first character.
QString WithWaveExtension(const QString& name);
// Speaker volume of a 0-10 slider position (0-65535 scale).
inline DWORD SpeakerVolume(int position) { return DWORD(position < 0 ? 0 : position) * 6553u; }
// Microphone level of a 0-10 slider position on a control of range `range`.
inline DWORD MicrophoneLevel(DWORD range, int position) { return range - (range / 10) * DWORD(position < 0 ? 0 : position); }

// Copies `from` over `to` so that `to` is either the whole copy or left as it was. False when
// nothing was copied (the source is missing or the target cannot be written).
bool CopyFileOver(const QString& from, const QString& to);

// ---- player --------------------------------------------------------------------------------

enum PlayerState {
    kPlayerEmpty = 0,    // nothing loaded
    kPlayerLoaded = 1,   // loaded, not playing
    kPlayerPlaying = 2,
};

struct PlayerButtons {
    bool load, play, toStart, toEnd, bar, pause, stop, close;
    bool operator==(const PlayerButtons&) const = default;
};
PlayerButtons PlayerButtonsFor(int state);

// Whole seconds of `blocks` blocks (0 when the rate or block size is unknown).
int BlockSeconds(DWORD blocks, DWORD blockBytes, DWORD bytesPerSec);
int ByteSeconds(DWORD bytes, DWORD bytesPerSec);
// A time as the player shows it: "%d.00 (초)" in Korean (language 18), else "%d.00 (sec.)".
QString PlayerTimeText(int seconds, int language);

// The marked section of a partial recording, in blocks. Once the user leaves it, it stays off
// for the rest of the dialog's life (also for files loaded later).
class PlayerSection {
public:
    // The file's marks in bytes; a section when both are set, not ignored and the block size known.
    void SetMarks(DWORD startBytes, DWORD endBytes, DWORD blockBytes);
    bool Active() const { return m_bActive && !m_bIgnore; }
    bool Ignored() const { return m_bIgnore; }
    int Start() const { return m_nStart; }
    int End() const { return m_nEnd; }

    // Where "to the start", STOP and the end of the section go.
    int StartBlock() const { return Active() ? m_nStart : 0; }
    // Where "to the end" goes: the section end, else the bar's maximum.
    int EndBlock(int barMaximum) const { return Active() ? m_nEnd : barMaximum; }
    // Playing has run past the section end.
    bool PastEnd(int block) const { return Active() && block > m_nEnd; }
    // The user released the bar at `position`: outside the section turns it off.
    void OnRelease(int position);

private:
    int m_nStart = 0, m_nEnd = 0;
    bool m_bActive = false;
    bool m_bIgnore = false;
};
