/*
 * Runs a recording from the input device to the file. Start opens the device, queues the buffers
 * and opens the writer; each returned buffer goes through OnWimData to HandleBuffer, which writes
 * it and queues it again. After Stop the buffers are written but stay out, and the last one leads
 * to Finish, which closes device and file and tells the CWave. m_lock covers these steps, while
 * m_generation and m_bInDevice sort out notices that no longer count.
 */
#include "audio/WaveInWnd.h"

#include "audio/Wave.h"
#include "core/Log.h"
#include "platform/msg/MessageThread.h"

#include <cstring>

using namespace vl::wave;

CWaveInWnd::CWaveInWnd() = default;

// Buffers still out are dropped here without being written; FinishStop is the call that keeps
// their data.
CWaveInWnd::~CWaveInWnd()
{
    if (m_hWaveIn) {
        m_hWaveIn->Reset();
        m_hWaveIn->Close();
        m_hWaveIn.reset();
    }
}

// A QObject belongs to the thread that creates it, so the calling thread is the one that gets the
// window-mode notices.
void CWaveInWnd::CreateWnd()
{
    if (!m_wnd)
        m_wnd = std::make_unique<QObject>();
}

BOOL CWaveInWnd::IsOpen() const { return m_hWaveIn != nullptr; }

BOOL CWaveInWnd::QueryFormat(const vl::acm::WaveFormat& format)
{
    const MMRESULT r = WaveIn::Query(m_nDeviceId, format);
    if (r != MMSYSERR_NOERROR) {
        ShowWaveError(r);
        return FALSE;
    }
    return TRUE;
}

BOOL CWaveInWnd::OpenDevice(UINT deviceId, const vl::acm::WaveFormat& format)
{
    m_nDeviceId = deviceId;
    if (m_dwCallback == CALLBACK_WINDOW)
        CreateWnd();
    // A device that is already open is kept; the format is only tested against it.
    if (m_hWaveIn)
        return QueryFormat(format);
    Callback cb;
    // Copied by value, so that a notice carries the number of its own recording even after
    // m_generation has moved on.
    const std::uint64_t generation = m_generation;
    if (m_dwCallback == CALLBACK_THREAD) {
        cb.kind = CALLBACK_THREAD;
        cb.threadId = m_dwThreadId;
        cb.tag = WPARAM(generation);
    } else {
        cb.kind = CALLBACK_WINDOW;
        cb.window = m_wnd.get();
        cb.onNotice = [this, generation](UINT message, WAVEHDR* h) {
            if (message == MM_WIM_DATA)
                OnWimData(generation, h);
        };
    }
    const MMRESULT r = WaveIn::Open(&m_hWaveIn, deviceId, format, cb);
    if (r != MMSYSERR_NOERROR) {
        ShowWaveError(r);
        return FALSE;
    }
    return TRUE;
}

// The steps depend on their order: the callback mode must be set before OpenDevice reads it, and
// the new generation before the callback copies it. The CWave is kept as a plain pointer and must
// outlive the recording.
BOOL CWaveInWnd::Start(CWave* wave, DWORD bufferBytes, UINT deviceId)
{
    std::lock_guard guard(m_lock);
    if (bufferBytes == 0)
        bufferBytes = 1024;
    m_dwCallback = wave->m_dwCallback;
    m_pWave = wave;
    ++m_generation;   // notices of an earlier recording are ignored from here on
    if (!OpenDevice(deviceId, wave->m_pwfxSource))
        return FALSE;

    // Undoes a start once the device is open. MMSYSERR_NOERROR means that the cause has already
    // been reported, so no second message appears.
    auto fail = [this](MMRESULT r) {
        if (r != MMSYSERR_NOERROR)
            ShowWaveError(r);
        // A failed start leaves no device running.
        m_hWaveIn->Reset();
        // This has to follow the reset, because a buffer still queued in the device cannot be
        // unprepared.
        for (auto& h : m_hdr)
            m_hWaveIn->Unprepare(&h);
        m_hWaveIn->Close();
        m_hWaveIn.reset();
        for (bool& b : m_bInDevice)
            b = false;
        return FALSE;
    };

    m_nBufferBytes = bufferBytes;
    m_nAdded = 0;
    m_nReturned = 0;
    m_bStopping = false;
    for (int i = 0; i < kBuffers; ++i) {
        m_buffer[i].assign(bufferBytes, 0);
        m_hdr[i] = WAVEHDR();
        m_hdr[i].lpData = reinterpret_cast<char*>(m_buffer[i].data());
        m_hdr[i].dwBufferLength = bufferBytes;
        m_hdr[i].dwUser = ULONG_PTR(wave);
        MMRESULT r = m_hWaveIn->Prepare(&m_hdr[i]);
        if (r == MMSYSERR_NOERROR)
            r = m_hWaveIn->AddBuffer(&m_hdr[i]);
        if (r != MMSYSERR_NOERROR)
            return fail(r);
        // The flag is set after the device has the buffer, yet a notice on the record thread
        // cannot overtake it: OnWimData waits for m_lock.
        m_bInDevice[i] = true;
        ++m_nAdded;
    }
    // The file is there before the first buffer can come back (the record thread may write at once).
    if (!wave->m_Writer.Open(wave))
        return fail(MMSYSERR_NOERROR);
    const MMRESULT r = m_hWaveIn->Start();
    if (r != MMSYSERR_NOERROR) {
        wave->m_Writer.Close(wave);
        return fail(r);
    }
    wave->m_bRecording = TRUE;
    return TRUE;
}

// Returns without waiting for the buffers; their notices finish the recording later. A second call
// during the stop does nothing.
void CWaveInWnd::Stop()
{
    std::lock_guard guard(m_lock);
    if (!m_hWaveIn || m_bStopping)
        return;
    // Set before the reset, so that HandleBuffer does not queue the returning buffers again.
    m_bStopping = true;
    const MMRESULT r = m_hWaveIn->Reset();   // every buffer comes back
    if (r != MMSYSERR_NOERROR)
        ShowWaveError(r);
}

int CWaveInWnd::IndexOf(const WAVEHDR* h) const
{
    for (int i = 0; i < kBuffers; ++i)
        if (&m_hdr[i] == h)
            return i;
    return -1;
}

void CWaveInWnd::OnThreadWimData(std::uint64_t generation, WAVEHDR* header) { OnWimData(generation, header); }

// Drops two kinds of stale notice. A recording started as generation 1 ends with Finish moving to
// 2, so a late notice carrying 1 is ignored. Within a recording, a buffer that FinishStop has
// already handled is no longer marked as in the device, so its queued notice does not write the
// data twice.
void CWaveInWnd::OnWimData(std::uint64_t generation, WAVEHDR* header)
{
    std::lock_guard guard(m_lock);
    if (generation != m_generation || !m_hWaveIn)
        return;
    const int i = IndexOf(header);
    if (i < 0 || !m_bInDevice[i])
        return;
    m_bInDevice[i] = false;
    HandleBuffer(header);
}

void CWaveInWnd::HandleBuffer(WAVEHDR* h)
{
    CWave* wave = m_pWave;
    // Buffers that come back after the stop are written too: the end of a recording is kept.
    if (h->dwBytesRecorded > 0) {
        wave->m_Writer.Write(wave, reinterpret_cast<const BYTE*>(h->lpData), h->dwBytesRecorded);
        wave->NotifyRecordBuffer(reinterpret_cast<const BYTE*>(h->lpData), h->dwBytesRecorded);
    }
    if (!m_bStopping) {
        std::memset(h->lpData, 0, h->dwBufferLength);
        h->dwBytesRecorded = 0;
        h->dwUser = ULONG_PTR(wave);
        const MMRESULT r = m_hWaveIn->AddBuffer(h);
        // A buffer that cannot be queued again stays unmarked, so a later stop does not wait for
        // it.
        if (r != MMSYSERR_NOERROR) {
            ShowWaveError(r);
        } else {
            m_bInDevice[IndexOf(h)] = true;
            ++m_nAdded;
        }
        return;
    }
    ++m_nReturned;
    m_hWaveIn->Unprepare(h);
    // Of five buffers out at the stop, the first four to return leave here; the fifth finds no
    // flag set and finishes the recording.
    for (bool b : m_bInDevice)
        if (b)
            return;
    Finish();
}

// The file is closed before the listener is told, so it can be opened from the notice.
void CWaveInWnd::Finish()
{
    CWave* wave = m_pWave;
    CloseDevice();
    ++m_generation;
    wave->m_Writer.Close(wave);
    // Mode and thread are copied first, because the listener may start a new recording from the
    // notice and so change both members.
    const bool threadMode = m_dwCallback == CALLBACK_THREAD;
    const DWORD threadId = m_dwThreadId;
    wave->NotifyRecordDone();
    if (threadMode)
        vl::PostThreadMessage(threadId, MM_WIM_CLOSE, 0, 0);
}

void CWaveInWnd::FinishStop()
{
    std::lock_guard guard(m_lock);
    if (!m_hWaveIn)
        return;
    if (!m_bStopping) {
        m_bStopping = true;
        m_hWaveIn->Reset();
    }
    // After the reset the device owns no buffer: handle those whose notices are still queued.
    for (int i = 0; i < kBuffers && m_hWaveIn; ++i) {
        if (m_bInDevice[i] && (m_hdr[i].dwFlags & WHDR_DONE)) {
            m_bInDevice[i] = false;
            HandleBuffer(&m_hdr[i]);
        }
    }
    // Covers a stop in which no buffer led to Finish, for example because none was marked as in
    // the device.
    if (m_hWaveIn)
        Finish();
}

void CWaveInWnd::CloseDevice()
{
    if (!m_hWaveIn)
        return;
    MMRESULT r = m_hWaveIn->Reset();
    for (auto& h : m_hdr)
        m_hWaveIn->Unprepare(&h);
    if (r == MMSYSERR_NOERROR)
        r = m_hWaveIn->Close();
    if (r != MMSYSERR_NOERROR)
        ShowWaveError(r);
    m_hWaveIn.reset();
    for (bool& b : m_bInDevice)
        b = false;
    // This may run inside a notice delivered through this very object, so its deletion waits for
    // the event loop. The next recording in window mode creates a new one.
    if (m_dwCallback == CALLBACK_WINDOW && m_wnd)
        m_wnd.release()->deleteLater();
}

// The three outputs are set to 0 before any check, so they are defined on failure but must not be
// null. A return of 0 can mean an error or the very start.
DWORD CWaveInWnd::GetPosition(CWave* wave, WORD* hours, WORD* minutes, WORD* seconds)
{
    std::lock_guard guard(m_lock);
    *hours = *minutes = *seconds = 0;
    if (!m_hWaveIn) {
        ShowMessageBox(QStringLiteral("Cannot find current playing pos.!"), MB_OK | MB_ICONSTOP);
        return 0;
    }
    const DWORD bytes = m_hWaveIn->PositionBytes();
    const DWORD perSecond = wave->m_pwfxSource.nAvgBytesPerSec;
    if (perSecond == 0) {
        ShowMessageBox(QStringLiteral("read error !"), MB_OK);
        return 0;
    }
    // The position is in source PCM bytes, whatever the file's codec: at 16000 bytes per second,
    // 59600000 bytes are 3725 seconds, or 1 hour, 2 minutes and 5 seconds.
    const DWORD total = bytes / perSecond;
    *hours = WORD(total / 3600);
    *minutes = WORD((total % 3600) / 60);
    *seconds = WORD(total % 60);
    return bytes;
}
