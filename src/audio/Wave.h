#pragma once
// The wave engine: records 8 kHz 16-bit mono sound into recording files (compressing on the
// fly) and plays wave files of any format the codecs know, on the wave devices.
//
// A CWave is used by one thread (its owner); window-mode notices arrive on the thread that
// started recording or playing; thread-mode record notices on its own record thread. Every
// CWave has its own codec streams and record thread, so recordings do not disturb each other.
#include "audio/WaveFileWriter.h"
#include "audio/WaveInWnd.h"
#include "audio/WaveOutWnd.h"
#include "platform/WinTypes.h"
#include "platform/acm/WaveFormat.h"
#include "platform/riff/Riff.h"
#include "platform/waveio/WaveIo.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <optional>
#include <vector>

namespace vl {
class MessageThread;
}

constexpr int WAVE_MODE_STREAM = 10;
constexpr int WAVE_MODE_LOAD = 11;
using vl::wave::CALLBACK_THREAD;
using vl::wave::CALLBACK_WINDOW;

class CWave;

class CWaveBlock {
public:
    CWaveBlock() = default;
    ~CWaveBlock() { delete[] m_pData; }
    CWaveBlock(const CWaveBlock&) = delete;
    CWaveBlock& operator=(const CWaveBlock&) = delete;
    void SetData(const BYTE* data, DWORD count);   // a copy replaces the bytes

    BYTE* m_pData = nullptr;
    DWORD m_cbData = 0;
    DWORD m_nSamples = 0;
    bool m_bDecoded = false;   // the bytes are PCM decoded for playing (a replay does not decode again)
};

// The blocks of a file. Playback shares them: buffers still out on the device keep their
// blocks alive when the owner empties the list (or opens another file) meanwhile.
class CWaveBlockList {
public:
    void AddTail(std::shared_ptr<CWaveBlock> block) { m_blocks.push_back(std::move(block)); }
    void FreeAll() { m_blocks.clear(); }
    int GetCount() const { return int(m_blocks.size()); }
    bool IsEmpty() const { return m_blocks.empty(); }
    CWaveBlock* GetAt(int i) const { return m_blocks[std::size_t(i)].get(); }
    auto begin() const { return m_blocks.begin(); }
    auto end() const { return m_blocks.end(); }

private:
    std::vector<std::shared_ptr<CWaveBlock>> m_blocks;
};

// The listener. Every operation has an empty default.
class CWaveNotify {
public:
    virtual ~CWaveNotify() = default;
    // A filled record buffer (PCM, `bytes` long) has been written to the file.
    virtual void OnRecordBuffer(CWave*, const BYTE* /*buffer*/, DWORD /*bytes*/) {}
    // Bytes were appended to the data chunk (codec bytes when compressing).
    virtual void OnRecordData(CWave*, const BYTE* /*data*/, DWORD /*count*/) {}
    // A streaming buffer came back and is about to be refilled with block `block` (1-based).
    virtual void OnPlayProgress(CWave*, BYTE* /*buffer*/, int /*block*/, DWORD /*length*/) {}
    virtual void OnPlayDone(CWave*) {}
    virtual void OnRecordDone() {}
};

struct CWaveStreamState {
    std::uint64_t dwDataStart = 0;   // file offset of the data
    std::uint64_t dwFilePos = 0;     // file offset of the next read
    DWORD dwReadPos = 0;             // bytes of data read
    BOOL bMoreData = FALSE;
};

class CWave {
public:
    CWave();
    virtual ~CWave();
    CWave(const CWave&) = delete;
    CWave& operator=(const CWave&) = delete;

    // The codec index (the Wave setting) and the PCM bytes per buffer; FALSE when no codec
    // stream can be made for it.
    BOOL SetFormat(int codecIndex, DWORD pcmBytes);
    static std::uint16_t CodecTagForIndex(int codecIndex);
    BOOL Record(CWaveInWnd* window, DWORD bufferBytes, CWaveNotify* notify, UINT deviceId, DWORD callback);
    BOOL Play(CWaveOutWnd* window, CWaveNotify* notify, UINT deviceId);
    BOOL Stop(BOOL freeOnDone = FALSE);
    // Stop, then let the returned buffers be handled before returning (in thread mode: until
    // the file is finished, or 2 s).
    void StopAndWait();
    // Stops the recording (a stopped one too) and finishes its file before returning: the buffers
    // the device held are written and the file closed, so its size is final. The record-done
    // notice follows as after any stop.
    void StopAndFinishRecording();
    static BOOL PumpWaitingMessages();
    BOOL Open(const QString& path, DWORD blockBytes);
    void Close();
    void SeekBlock(DWORD block);
    BOOL GetMarks(DWORD* start, DWORD* end) const;
    void SetNotify(CWaveNotify* notify) { m_pNotify = notify; }
    void FreeBlocks() { m_BlockList.FreeAll(); }
    BOOL ReadWaveFile(vl::riff::FileSource& file, DWORD blockBytes);

    void NotifyRecordBuffer(const BYTE* buffer, DWORD bytes);
    void NotifyRecordData(const BYTE* data, DWORD count);
    void NotifyPlayProgress(BYTE* buffer, int block, DWORD length);
    void NotifyRecordDone();
    void OnPlayBufferDone();

    bool IsPlaying() const { return m_nPlayBuffers > 0; }
    // Read `n` bytes of the open stream at its position (streaming play); the count read.
    DWORD ReadStream(BYTE* out, DWORD n);

    vl::acm::WaveFormat m_pwfxSource;
    std::optional<vl::acm::WaveFormat> m_pwfxCodec;
    std::uint16_t m_wCodecTag = 0;
    DWORD m_nCodecBlockSize = 0;
    DWORD m_nBlockSize = 0;
    int m_nMode = WAVE_MODE_STREAM;
    CWaveBlockList m_BlockList;
    vl::riff::FileSource m_hmmio;
    CWaveStreamState m_stream;
    DWORD m_nDataSize = 0;
    BOOL m_bFileReady = TRUE;
    DWORD m_dwMarkStart = 0, m_dwMarkEnd = 0;
    CWaveFileWriter m_Writer;
    CWaveOutWnd* m_pPlayWnd = nullptr;
    CWaveInWnd* m_pRecordWnd = nullptr;
    std::atomic<CWaveNotify*> m_pNotify{nullptr};
    std::atomic<DWORD> m_dwCallback{CALLBACK_WINDOW};
    std::atomic<int> m_nPlayBuffers{0};
    std::atomic<BOOL> m_bRecording{FALSE};
    BOOL m_bFreeOnDone = FALSE;

    // Recordings started and finished (their files closed), for the thread-mode wait.
    std::atomic<unsigned> m_recordSerial{0};
    unsigned m_finishedSerial = 0;
    std::mutex m_finishLock;
    std::condition_variable m_finished;

private:
    bool StartRecordThread();
    void EndRecordThread();

    CWaveOutWnd m_playWnd;
    CWaveInWnd m_recordWnd;
    std::unique_ptr<vl::MessageThread> m_recordThread;
    // Record threads that ended while their own handler ran (a new recording started from a
    // record-done notice): joined later from another thread.
    std::vector<std::unique_ptr<vl::MessageThread>> m_retiredThreads;
};

// The system's wave error text in a message box (used for input errors too).
void ShowWaveError(vl::wave::MMRESULT error);
