/*
 * Plays the blocks of a CWave on an output device, decoding them first when a codec stream could
 * be opened. Start queues the listed blocks; each done notice then either refills its buffer from
 * the stream and queues it again, or retires it, and the last one retired closes the device. In
 * load mode nothing is refilled. A generation number that changes on opening and closing makes
 * notices of an earlier device harmless. The counts of buffers out, here and in the CWave, decide
 * when playing is over.
 */
#include "audio/WaveOutWnd.h"

#include "audio/Wave.h"
#include "core/Log.h"
#include "core/StringIds.h"

using namespace vl::wave;

CWaveOutWnd::CWaveOutWnd() = default;

// The device must give its buffers back before their headers are unprepared, and both must happen
// before the sample memory goes.
CWaveOutWnd::~CWaveOutWnd()
{
    if (m_hWaveOut) {
        m_hWaveOut->Reset();
        for (auto& b : m_buffers)
            m_hWaveOut->Unprepare(&b->hdr);
        m_hWaveOut->Close();
        m_hWaveOut.reset();
    }
    for (auto& b : m_buffers)
        FreeBuffer(b.get());
}

// Created on demand because CloseDevice gives the object away; the next opening needs a new one.
void CWaveOutWnd::CreateWnd()
{
    if (!m_wnd)
        m_wnd = std::make_unique<QObject>();
}

BOOL CWaveOutWnd::OpenDevice(const vl::acm::WaveFormat& format)
{
    CreateWnd();
    // A device that is already open is kept, and so is its decoder; this just asks whether the
    // device id accepts the format.
    if (m_hWaveOut) {
        const MMRESULT r = WaveOut::Query(m_nDeviceId, m_hAcmDecode ? m_pwfxOut : format);
        if (r != MMSYSERR_NOERROR) {
            ShowWaveError(r);
            return FALSE;
        }
        return TRUE;
    }
    m_hAcmDecode.reset();
    // The result is not tested: without a decoder the pointer stays null, and the device is asked
    // to take the compressed format itself.
    if (!format.isPcm())
        vl::acm::Stream::Open(format, m_pwfxOut, &m_hAcmDecode);
    ++m_generation;
    Callback cb;
    cb.kind = CALLBACK_WINDOW;
    cb.window = m_wnd.get();
    // The lambda needs its own copy, since the member moves on with the next open or close.
    const std::uint64_t generation = m_generation;
    cb.onNotice = [this, generation](UINT message, WAVEHDR* h) {
        if (message == MM_WOM_DONE)
            OnWomDone(generation, h);
    };
    const MMRESULT r = WaveOut::Open(&m_hWaveOut, m_nDeviceId, m_hAcmDecode ? m_pwfxOut : format, cb);
    if (r != MMSYSERR_NOERROR) {
        m_hAcmDecode.reset();
        ShowWaveError(r);
        return FALSE;
    }
    return TRUE;
}

// Call this only while a decoder is open; the pointer is not tested here.
bool CWaveOutWnd::Decode(const BYTE* data, DWORD n, std::vector<BYTE>& out)
{
    out.clear();
    return m_hAcmDecode->Convert(data, n, out);
}

BOOL CWaveOutWnd::Start(CWave* wave)
{
    m_pWave = wave;
    if (!OpenDevice(wave->m_pwfxSource))
        return FALSE;
    if (wave->m_BlockList.IsEmpty()) {
        CloseDevice();
        return FALSE;
    }
    m_nBuffersOut = 0;
    wave->m_nPlayBuffers = 0;
    // Bytes of data already read, not below 0. With data at 80 and the next read at 3280 this is
    // 3200.
    wave->m_stream.dwReadPos = DWORD(wave->m_stream.dwFilePos - std::min(wave->m_stream.dwFilePos, wave->m_stream.dwDataStart));
    std::vector<BYTE> decoded;
    for (const std::shared_ptr<CWaveBlock>& block : wave->m_BlockList) {
        if (m_hAcmDecode && !block->m_bDecoded) {
            // The whole block is decoded, however long (a loaded file is one block).
            if (!Decode(block->m_pData, block->m_cbData, decoded)) {
                ShowWaveError(MMSYSERR_ERROR);
                return m_nBuffersOut > 0;
            }
            // The decoded bytes replace those of the shared block, so replaying the same list
            // skips this step.
            block->SetData(decoded.data(), DWORD(decoded.size()));
            block->m_bDecoded = true;
        }
        auto buffer = std::make_unique<PlayBuffer>();
        buffer->block = block;
        buffer->hdr.lpData = reinterpret_cast<char*>(block->m_pData);
        buffer->hdr.dwBufferLength = block->m_cbData;
        // Leads from a returned header back to its PlayBuffer. The object is on the heap, so its
        // address holds while the vector grows.
        buffer->hdr.dwUser = ULONG_PTR(buffer.get());
        static char empty = 0;
        // An empty block has no memory, but the header still gets a valid address, with length 0.
        if (!buffer->hdr.lpData)
            buffer->hdr.lpData = &empty;
        MMRESULT r = m_hWaveOut->Prepare(&buffer->hdr);
        if (r == MMSYSERR_NOERROR) {
            // Counted before the write, so the count already includes this buffer when its done
            // notice comes; a failed write takes it back.
            ++wave->m_nPlayBuffers;
            r = m_hWaveOut->Write(&buffer->hdr);
            if (r != MMSYSERR_NOERROR)
                --wave->m_nPlayBuffers;
        }
        if (r != MMSYSERR_NOERROR) {
            ShowWaveError(r);
            // If earlier buffers are already queued, the device stays open and their done notices
            // close it.
            if (m_nBuffersOut == 0)
                CloseDevice();
            return FALSE;
        }
        ++m_nBuffersOut;
        m_buffers.push_back(std::move(buffer));
    }
    wave->m_stream.bMoreData = TRUE;
    return TRUE;
}

// The flag is cleared before the device is reset, so the buffers it returns are retired rather
// than refilled.
void CWaveOutWnd::Reset()
{
    if (m_pWave)
        m_pWave->m_stream.bMoreData = FALSE;
    if (m_hWaveOut)
        m_hWaveOut->Reset();
}

void CWaveOutWnd::FreeBuffer(PlayBuffer* buffer) { buffer->block.reset(); }

void CWaveOutWnd::OnWomDone(std::uint64_t generation, WAVEHDR* h)
{
    // CloseDevice changes the generation and destroys the buffers, so a late notice must leave
    // here before its header is read.
    if (generation != m_generation || !m_hWaveOut || !m_pWave)
        return;
    auto* buffer = reinterpret_cast<PlayBuffer*>(h->dwUser);
    CWave* wave = m_pWave;
    if (wave->m_nMode != WAVE_MODE_LOAD && wave->m_stream.bMoreData) {
        // Signed, so a read position past the data gives a negative value and ends the refilling.
        // With data at 80, size 16000, next read at 3280 and blocks of 1600, 12800 bytes remain,
        // 3200 were read, and the listener is told block 3.
        const std::int64_t remaining =
            std::int64_t(wave->m_stream.dwDataStart + wave->m_nDataSize) - std::int64_t(wave->m_stream.dwFilePos);
        if (remaining > 0 && wave->m_nBlockSize > 0) {
            const DWORD readSoFar = DWORD(wave->m_nDataSize - remaining);
            wave->NotifyPlayProgress(reinterpret_cast<BYTE*>(h->lpData), int(readSoFar / wave->m_nBlockSize + 1),
                                     h->dwBufferLength);
            std::vector<BYTE> bytes(wave->m_nBlockSize);
            const DWORD got = wave->ReadStream(bytes.data(), wave->m_nBlockSize);
            // Reaching the end or a short read makes this the last refill; the bytes just read are
            // still played.
            if (std::int64_t(got) >= remaining || got < wave->m_nBlockSize)
                wave->m_stream.bMoreData = FALSE;
            bytes.resize(got);
            bool ok = got > 0;
            if (ok && m_hAcmDecode) {
                std::vector<BYTE> decoded;
                ok = Decode(bytes.data(), got, decoded);
                bytes.swap(decoded);
            }
            if (ok) {
                // Replacing the bytes may move them, so the header's address and length are set
                // again before the write.
                buffer->block->SetData(bytes.data(), DWORD(bytes.size()));
                static char empty = 0;
                h->lpData = buffer->block->m_pData ? reinterpret_cast<char*>(buffer->block->m_pData) : &empty;
                h->dwBufferLength = buffer->block->m_cbData;
                const MMRESULT r = m_hWaveOut->Write(h);
                if (r == MMSYSERR_NOERROR)
                    return;   // the buffer stays out
                ShowWaveError(r);
            }
        } else {
            wave->m_stream.bMoreData = FALSE;
        }
    }
    // This buffer is finished.
    m_hWaveOut->Unprepare(h);
    // On the last buffer, CloseDevice destroys the PlayBuffer and its header, so neither may be
    // read afterwards; OnHeaderDone ignores its argument.
    if (--m_nBuffersOut <= 0) {
        m_nBuffersOut = 0;
        CloseDevice();
        if (wave->m_nMode == WAVE_MODE_LOAD && wave->m_bFreeOnDone)
            wave->FreeBlocks();
    }
    OnHeaderDone(buffer);
}

// Ends playing at once instead of waiting for notices. CloseDevice makes the outstanding ones
// stale, so the count is set to 1 and a single call stands for all of them.
void CWaveOutWnd::FinishPending(CWave* wave)
{
    if (!m_hWaveOut)
        return;
    wave->m_stream.bMoreData = FALSE;
    CloseDevice();
    m_nBuffersOut = 0;
    if (wave->m_nPlayBuffers > 0) {
        wave->m_nPlayBuffers = 1;
        wave->OnPlayBufferDone();
    }
}

void CWaveOutWnd::OnHeaderDone(PlayBuffer*) { m_pWave->OnPlayBufferDone(); }

// Also clears up when no device is open. The device is closed just when its reset succeeded, but
// the handle, buffers and decoder are dropped either way.
void CWaveOutWnd::CloseDevice()
{
    if (m_hWaveOut) {
        MMRESULT r = m_hWaveOut->Reset();
        for (auto& b : m_buffers)
            m_hWaveOut->Unprepare(&b->hdr);
        if (r == MMSYSERR_NOERROR)
            r = m_hWaveOut->Close();
        if (r != MMSYSERR_NOERROR)
            ShowWaveError(r);
        m_hWaveOut.reset();
    }
    ++m_generation;
    for (auto& b : m_buffers)
        FreeBuffer(b.get());
    m_buffers.clear();
    m_hAcmDecode.reset();
    // This can run inside a notice delivered through that very object, so its deletion is left to
    // the event loop.
    if (m_wnd)
        m_wnd.release()->deleteLater();
}

DWORD CWaveOutWnd::GetPosition(CWave*, WORD* hours, WORD* minutes, WORD* seconds)
{
    *hours = *minutes = *seconds = 0;
    if (!m_hWaveOut) {
        ShowMessageBox(QStringLiteral("Cannot find current playing pos.!"), MB_OK | MB_ICONSTOP);
        return 0;
    }
    // Position and rate both belong to the device's format, so for decoded sound they count PCM
    // bytes, not file bytes. At 16000 bytes a second, 60000000 bytes are 3750 seconds, or 1:02:30.
    const DWORD bytes = m_hWaveOut->PositionBytes();
    const DWORD perSecond = m_hWaveOut->format().nAvgBytesPerSec;
    if (perSecond == 0)
        return 0;
    const DWORD total = bytes / perSecond;
    *hours = WORD(total / 3600);
    *minutes = WORD((total % 3600) / 60);
    *seconds = WORD(total % 60);
    return bytes;
}

BOOL CWaveOutWnd::SetVolume(DWORD volume, UINT deviceId)
{
    // Adding 1 maps 32767 to 32768, and the cap keeps the level within 16 bits. The low word is
    // the left channel and the high word the right, so both get the same level.
    const DWORD level = volume >= 65535 ? 65535 : volume + 1;
    const MMRESULT r = waveOutSetVolume(deviceId, level | (level << 16));
    if (r != MMSYSERR_NOERROR) {
        ShowMessageById(IDS_WRONG_OUTPUT_DEVICE, MB_OK);
        return FALSE;
    }
    return TRUE;
}

BOOL CWaveOutWnd::SetPlaybackRate(DWORD rate)
{
    // The rate applies to sound in progress; with no buffer out the call fails.
    if (!m_hWaveOut || m_nBuffersOut <= 0)
        return FALSE;
    return m_hWaveOut->SetPlaybackRate(rate) == MMSYSERR_NOERROR;
}
