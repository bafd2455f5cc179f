#include "audio/Wave.h"

#include "audio/WaveFileReader.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "platform/acm/Acm.h"
#include "platform/msg/MessageThread.h"
#include "platform/msg/Sync.h"

#include <QCoreApplication>
#include <QFile>
#include <cstring>

using vl::acm::WaveFormat;

void CWaveBlock::SetData(const BYTE* data, DWORD count)
{
    BYTE* copy = count ? new BYTE[count] : nullptr;
    if (count)
        std::memcpy(copy, data, count);
    delete[] m_pData;
    m_pData = copy;
    m_cbData = count;
}

namespace {
// A copy of `count` bytes of audio in `format`, added as the list's last block.
void AddBlock(CWaveBlockList& list, const WaveFormat& format, const BYTE* data, DWORD count)
{
    auto block = std::make_unique<CWaveBlock>();
    block->SetData(data, count);
    block->m_nSamples = vl::acm::SamplesInBytes(format, count);
    list.AddTail(std::move(block));
}
}   // namespace

void ShowWaveError(vl::wave::MMRESULT error) { ShowMessageBox(vl::wave::waveOutGetErrorText(error), MB_OK); }

CWave::CWave()
{
    m_pPlayWnd = &m_playWnd;
    SetFormat(0, 1500);
}

CWave::~CWave()
{
    m_pNotify = nullptr;
    if (m_pPlayWnd && m_pPlayWnd->IsOpen()) {
        m_bFreeOnDone = FALSE;
        m_pPlayWnd->Reset();
        m_pPlayWnd->CloseDevice();
    }
    if (m_pRecordWnd) {
        m_pRecordWnd->Stop();
        m_pRecordWnd->FinishStop();
    }
    EndRecordThread();
}

std::uint16_t CWave::CodecTagForIndex(int index)
{
    if (index == 0 && CVelmoraApp::IsNT6OrLater())
        index = 1;
    switch (index) {
    case 1: return vl::acm::WAVE_FORMAT_GSM610;
    case 2: return vl::acm::WAVE_FORMAT_G723_1;
    case 3: return vl::acm::WAVE_FORMAT_ADPCM;
    case 4: return vl::acm::WAVE_FORMAT_IMA_ADPCM;
    case 5: return vl::acm::WAVE_FORMAT_ALAW;
    case 6: return vl::acm::WAVE_FORMAT_MULAW;
    case 7: return vl::acm::WAVE_FORMAT_GSM610;
    default: return vl::acm::WAVE_FORMAT_DSPGROUP_TRUESPEECH;
    }
}

BOOL CWave::SetFormat(int codecIndex, DWORD pcmBytes)
{
    const std::uint16_t tag = CodecTagForIndex(codecIndex);
    const UINT driver = vl::acm::FindDriver(tag);
    if (!driver)
        return FALSE;
    WaveFormat pcm;
    if (!vl::acm::GetFormat(driver, vl::acm::WAVE_FORMAT_PCM, &pcm))
        return FALSE;
    m_wCodecTag = tag;
    m_pwfxSource = WaveFormat::telephonePcm();
    m_pwfxSource.extra.assign(10, 0);   // the 28-byte block recordings carry
    if (m_pPlayWnd) {
        m_pPlayWnd->m_pwfxOut = m_pwfxSource;
        m_pPlayWnd->m_pwfxOut.extra.clear();
    }
    WaveFormat codec;
    if (tag == vl::acm::WAVE_FORMAT_G723_1) {
        // A fixed block, not the driver's: 800 bytes/s in 24-byte frames.
        vl::acm::GetFormat(driver, tag, &codec);
        codec.nAvgBytesPerSec = 800;
        codec.nBlockAlign = 24;
        codec.wBitsPerSample = 0;
        codec.extra.resize(10, 0);
    } else if (!vl::acm::GetFormat(driver, tag, &codec)) {
        m_pwfxCodec.reset();
        return FALSE;
    }
    std::unique_ptr<vl::acm::Stream> stream;
    if (vl::acm::Stream::Open(m_pwfxSource, codec, &stream) != vl::acm::MMSYSERR_NOERROR) {
        m_pwfxCodec.reset();
        return FALSE;
    }
    m_pwfxCodec = codec;
    const DWORD codecBytes = stream->Size(pcmBytes, vl::acm::SizeQuery::SourceToDest);
    m_nCodecBlockSize = stream->Size(codecBytes, vl::acm::SizeQuery::DestToSource);
    return TRUE;
}

bool CWave::StartRecordThread()
{
    EndRecordThread();
    m_recordThread = std::make_unique<vl::MessageThread>(QStringLiteral("WaveInThread"));
    CWave* self = this;
    const bool started = m_recordThread->start([self](const vl::ThreadMessage& m) {
        // WaveInThreadProc: buffers to the record window; MM_WIM_CLOSE ends the thread.
        if (m.message == vl::wave::MM_WIM_DATA) {
            if (CWaveInWnd* w = self->m_pRecordWnd)
                w->OnThreadWimData(std::uint64_t(m.wParam), reinterpret_cast<vl::wave::WAVEHDR*>(m.lParam));
        } else if (m.message == vl::wave::MM_WIM_CLOSE) {
            vl::PostThreadMessage(vl::GetCurrentMessageThreadId(), WM_QUIT, 0, 0);
        }
    });
    if (!started) {
        m_recordThread.reset();
        return false;
    }
    return true;
}

void CWave::EndRecordThread()
{
    if (m_recordThread) {
        m_recordThread->quit();
        if (m_recordThread->isCurrentThread())
            m_retiredThreads.push_back(std::move(m_recordThread));   // cannot join itself
        else
            m_recordThread->wait(5000);
        m_recordThread.reset();
    }
    for (auto it = m_retiredThreads.begin(); it != m_retiredThreads.end();) {
        if ((*it)->isCurrentThread()) {
            ++it;
            continue;
        }
        (*it)->wait(5000);
        it = m_retiredThreads.erase(it);
    }
}

BOOL CWave::Record(CWaveInWnd* window, DWORD bufferBytes, CWaveNotify* notify, UINT deviceId, DWORD callback)
{
    m_pRecordWnd = window ? window : &m_recordWnd;
    // A stop whose buffers have not all been handled yet is finished first: its buffers are
    // written, and the new recording gets buffers the device does not own.
    m_pRecordWnd->FinishStop();
    m_pNotify = notify;
    m_nBlockSize = bufferBytes;
    m_dwCallback = callback;
    m_pRecordWnd->m_dwThreadId = 0;
    if (callback == CALLBACK_THREAD) {
        if (!StartRecordThread())
            return FALSE;
        m_pRecordWnd->m_dwThreadId = m_recordThread->threadId();
    }
    const unsigned serial = ++m_recordSerial;
    if (!m_pRecordWnd->Start(this, bufferBytes, deviceId)) {
        std::lock_guard g(m_finishLock);
        m_finishedSerial = std::max(m_finishedSerial, serial);
        if (callback == CALLBACK_THREAD)
            EndRecordThread();
        return FALSE;
    }
    return TRUE;
}

BOOL CWave::Play(CWaveOutWnd* window, CWaveNotify* notify, UINT deviceId)
{
    m_pPlayWnd = window ? window : &m_playWnd;
    // A stopped playback whose buffers are still on their way back ends first.
    m_pPlayWnd->FinishPending(this);
    m_pNotify = notify;
    m_pPlayWnd->m_nDeviceId = deviceId;
    if (m_nMode == WAVE_MODE_LOAD)
        return m_pPlayWnd->Start(this);

    m_BlockList.FreeAll();
    if (!m_hmmio.isOpen() || m_nBlockSize == 0)
        return FALSE;
    std::vector<BYTE> bytes(m_nBlockSize);
    for (int i = 0; i < 5; ++i) {
        const DWORD got = ReadStream(bytes.data(), m_nBlockSize);
        if (got == 0)
            break;
        AddBlock(m_BlockList, m_pwfxSource, bytes.data(), got);
        if (got < m_nBlockSize)
            break;
    }
    if (m_BlockList.IsEmpty())
        return FALSE;
    return m_pPlayWnd->Start(this);
}

DWORD CWave::ReadStream(BYTE* out, DWORD n)
{
    const std::uint64_t end = m_stream.dwDataStart + m_nDataSize;
    if (m_stream.dwFilePos >= end)
        return 0;
    const DWORD want = DWORD(std::min<std::uint64_t>(n, end - m_stream.dwFilePos));
    const DWORD got = DWORD(m_hmmio.readAt(m_stream.dwFilePos, out, want));
    m_stream.dwFilePos += got;
    m_stream.dwReadPos = DWORD(m_stream.dwFilePos - m_stream.dwDataStart);
    return got;
}

BOOL CWave::Stop(BOOL freeOnDone)
{
    if (m_pPlayWnd) {
        m_bFreeOnDone = freeOnDone;
        m_pPlayWnd->Reset();
    }
    if (m_pRecordWnd) {
        m_pRecordWnd->Stop();
        m_bRecording = FALSE;
    }
    return TRUE;
}

void CWave::StopAndFinishRecording()
{
    if (!m_pRecordWnd)
        return;
    m_pRecordWnd->Stop();
    m_bRecording = FALSE;
    m_pRecordWnd->FinishStop();
}

void CWave::StopAndWait()
{
    Stop(FALSE);
    PumpWaitingMessages();
    PumpWaitingMessages();
    if (m_dwCallback == CALLBACK_THREAD) {
        // Until the file of the recording that was running is finished, at most 2 s.
        const unsigned serial = m_recordSerial;
        std::unique_lock g(m_finishLock);
        m_finished.wait_for(g, std::chrono::seconds(2), [&] { return m_finishedSerial >= serial; });
    }
}

BOOL CWave::PumpWaitingMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return TRUE;
}

BOOL CWave::Open(const QString& path, DWORD blockBytes)
{
    if (m_nMode == WAVE_MODE_STREAM)
        Close();
    vl::riff::FileSource file;
    if (path.isEmpty() || !file.open(QFile::encodeName(path).toStdString())) {
        ShowMessageBox(QStringLiteral("%1\n%2").arg(path, QStringLiteral("The file does not exist or the different process in use.")),
                       MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_dwMarkStart = 0;
    m_dwMarkEnd = 0;
    if (!ReadWaveFile(file, blockBytes))
        return FALSE;
    if (m_nMode == WAVE_MODE_STREAM)
        m_hmmio = std::move(file);
    return TRUE;
}

void CWave::Close()
{
    m_hmmio.close();
    m_stream = CWaveStreamState();
    m_bFileReady = FALSE;
}

BOOL CWave::ReadWaveFile(vl::riff::FileSource& file, DWORD blockBytes)
{
    if (m_nMode == WAVE_MODE_STREAM)
        m_BlockList.FreeAll();
    velmora::audio::WaveFileInfo info;
    std::string reason;
    if (!velmora::audio::ReadWaveHeader(file, &info, &reason)) {
        ShowMessageBox(QStringLiteral("%1\n(%2)").arg(QStringLiteral("The unknown type of wave file detected."), QString::fromStdString(reason)),
                       MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_dwMarkStart = info.markStart;
    m_dwMarkEnd = info.markEnd;
    m_nDataSize = info.dataSize;
    m_pwfxSource = info.format;

    if (m_nMode != WAVE_MODE_LOAD) {
        m_nBlockSize = velmora::audio::StreamBlockSize(m_pwfxSource, m_nDataSize);
        m_stream.dwDataStart = info.dataOffset;
        m_stream.dwFilePos = info.dataOffset;
        m_stream.dwReadPos = 0;
        m_stream.bMoreData = FALSE;
        m_bFileReady = TRUE;
        return TRUE;
    }
    m_nBlockSize = velmora::audio::LoadBlockSize(m_pwfxSource, blockBytes, m_nDataSize);
    std::uint64_t pos = info.dataOffset;
    const std::uint64_t end = info.dataOffset + m_nDataSize;
    try {
        std::vector<BYTE> bytes;
        while (pos < end && m_nBlockSize > 0) {
            const DWORD want = DWORD(std::min<std::uint64_t>(m_nBlockSize, end - pos));
            bytes.resize(want);
            const DWORD got = DWORD(file.readAt(pos, bytes.data(), want));
            if (got == 0)
                break;
            AddBlock(m_BlockList, m_pwfxSource, bytes.data(), got);
            pos += got;
        }
    } catch (const std::bad_alloc&) {
        m_BlockList.FreeAll();
        return FALSE;
    }
    return TRUE;
}

void CWave::SeekBlock(DWORD block)
{
    const std::uint64_t at = m_stream.dwDataStart + std::uint64_t(block) * m_nBlockSize;
    if (m_hmmio.isOpen() && at < m_stream.dwDataStart + m_nDataSize) {
        m_stream.dwFilePos = at;
        m_stream.dwReadPos = DWORD(at - m_stream.dwDataStart);
    }
}

BOOL CWave::GetMarks(DWORD* start, DWORD* end) const
{
    *start = m_dwMarkStart;
    *end = m_dwMarkEnd;
    return m_dwMarkStart != 0 && m_dwMarkEnd != 0;
}

void CWave::NotifyRecordBuffer(const BYTE* buffer, DWORD bytes)
{
    if (CWaveNotify* n = m_pNotify)
        n->OnRecordBuffer(this, buffer, bytes);
}

void CWave::NotifyRecordData(const BYTE* data, DWORD count)
{
    if (CWaveNotify* n = m_pNotify)
        n->OnRecordData(this, data, count);
}

void CWave::NotifyPlayProgress(BYTE* buffer, int block, DWORD length)
{
    if (CWaveNotify* n = m_pNotify)
        n->OnPlayProgress(this, buffer, block, length);
}

void CWave::NotifyRecordDone()
{
    m_bRecording = FALSE;
    const unsigned serial = m_recordSerial;
    if (CWaveNotify* n = m_pNotify)
        n->OnRecordDone();
    std::lock_guard g(m_finishLock);
    m_finishedSerial = std::max(m_finishedSerial, serial);
    m_finished.notify_all();
}

void CWave::OnPlayBufferDone()
{
    if (--m_nPlayBuffers == 0) {
        if (CWaveNotify* n = m_pNotify)
            n->OnPlayDone(this);
    }
}
