#pragma once
// The play side of a CWave: owns the output device, decodes compressed files to 8 kHz 16-bit
// PCM and refills streaming buffers as they come back. Notices arrive on the thread that
// started playing, through a hidden object living there.
#include "platform/WinTypes.h"
#include "platform/acm/Acm.h"
#include "platform/waveio/WaveIo.h"

#include <QObject>
#include <memory>
#include <vector>

class CWave;
class CWaveBlock;

class CWaveOutWnd {
public:
    CWaveOutWnd();
    ~CWaveOutWnd();
    CWaveOutWnd(const CWaveOutWnd&) = delete;
    CWaveOutWnd& operator=(const CWaveOutWnd&) = delete;

    BOOL Start(CWave* wave);
    void Reset();
    DWORD GetPosition(CWave* wave, WORD* hours, WORD* minutes, WORD* seconds);
    // Volume 0-65535 of an output device (WAVE_MAPPER for the default), both channels.
    static BOOL SetVolume(DWORD volume, UINT deviceId);
    BOOL SetPlaybackRate(DWORD rate);
    BOOL IsOpen() const { return m_hWaveOut != nullptr; }
    BOOL OpenDevice(const vl::acm::WaveFormat& format);
    void CloseDevice();
    void CreateWnd();
    // Ends a playback whose buffers have not all been handled yet (its end notice comes now), so
    // that the next one starts with buffers and blocks of its own.
    void FinishPending(CWave* wave);

    void OnWomDone(std::uint64_t generation, vl::wave::WAVEHDR* header);

    UINT m_nDeviceId = 0;
    vl::acm::WaveFormat m_pwfxOut = vl::acm::WaveFormat::telephonePcm();
    std::unique_ptr<vl::acm::Stream> m_hAcmDecode;
    int m_nBuffersOut = 0;

private:
    struct PlayBuffer {
        vl::wave::WAVEHDR hdr;
        std::shared_ptr<CWaveBlock> block;   // the bytes the device reads, held until it is done
    };
    void OnHeaderDone(PlayBuffer* buffer);
    bool Decode(const BYTE* data, DWORD n, std::vector<BYTE>& out);
    void FreeBuffer(PlayBuffer* buffer);

    std::unique_ptr<vl::wave::WaveOut> m_hWaveOut;
    std::unique_ptr<QObject> m_wnd;
    std::vector<std::unique_ptr<PlayBuffer>> m_buffers;
    std::uint64_t m_generation = 0;
    CWave* m_pWave = nullptr;
};
