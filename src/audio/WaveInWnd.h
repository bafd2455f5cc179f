#pragma once
// The record side of a CWave: owns the input device and its 5 buffers and turns returned
// buffers into file writes. Notices arrive on the thread that started the recording (window
// mode, through a hidden object living there) or on the CWave's record thread (thread mode).
#include "platform/WinTypes.h"
#include "platform/waveio/WaveIo.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CWave;

class CWaveInWnd {
public:
    static constexpr int kBuffers = 5;

    CWaveInWnd();
    ~CWaveInWnd();
    CWaveInWnd(const CWaveInWnd&) = delete;
    CWaveInWnd& operator=(const CWaveInWnd&) = delete;

    BOOL Start(CWave* wave, DWORD bufferBytes, UINT deviceId);
    void Stop();
    // The recording position: bytes, and as hours, minutes and seconds.
    DWORD GetPosition(CWave* wave, WORD* hours, WORD* minutes, WORD* seconds);
    BOOL IsOpen() const;
    BOOL OpenDevice(UINT deviceId, const vl::acm::WaveFormat& format);
    BOOL QueryFormat(const vl::acm::WaveFormat& format);
    void CloseDevice();
    void CreateWnd();

    // MM_WIM_DATA in window mode and from the record thread; `generation` tells notices of an
    // earlier recording apart.
    void OnWimData(std::uint64_t generation, vl::wave::WAVEHDR* header);
    void OnThreadWimData(std::uint64_t generation, vl::wave::WAVEHDR* header);
    // Ends a stop that is still waiting for its buffers at once (their data is written).
    void FinishStop();

    DWORD m_nBufferBytes = 4096;
    UINT m_nDeviceId = 0;
    DWORD m_dwCallback = vl::wave::CALLBACK_WINDOW;
    DWORD m_dwThreadId = 0;   // the record thread in thread mode

private:
    void HandleBuffer(vl::wave::WAVEHDR* header);
    void Finish();
    int IndexOf(const vl::wave::WAVEHDR* header) const;

    std::unique_ptr<vl::wave::WaveIn> m_hWaveIn;
    std::unique_ptr<QObject> m_wnd;
    vl::wave::WAVEHDR m_hdr[kBuffers];
    std::vector<BYTE> m_buffer[kBuffers];
    bool m_bInDevice[kBuffers] = {};
    int m_nAdded = 0;
    int m_nReturned = 0;
    std::atomic<bool> m_bStopping{false};
    std::atomic<std::uint64_t> m_generation{0};
    CWave* m_pWave = nullptr;
    std::recursive_mutex m_lock;   // record thread vs. the owner's Stop/Start
};
