/*
 * Builds a recording file chunk by chunk and keeps it playable while it grows. Open writes the
 * small chunks with placeholder zeros and leaves "RIFF" and "data" open; Write appends PCM or
 * encoded bytes and refreshes both sizes; Close ends the data and puts the marks into the place
 * reserved for them. The encoder lives from Open to Close, or until its first failure.
 */
#include "audio/WaveFileWriter.h"

#include "audio/Wave.h"
#include "core/Log.h"

#include <QFile>
#include <cerrno>
#include <cstring>

using vl::riff::MakeFourCC;

CWaveFileWriter::CWaveFileWriter() = default;
// Close does not use its argument, so null is fine here.
CWaveFileWriter::~CWaveFileWriter()
{
    if (m_file.isOpen())
        Close(nullptr);
}

// Needs the source and codec formats of the wave to be set beforehand; without a codec format it
// returns FALSE and Open falls back to PCM.
BOOL CWaveFileWriter::OpenEncoder(CWave* wave)
{
    if (!wave->m_pwfxCodec)
        return FALSE;
    m_encoder.reset();
    return vl::acm::Stream::Open(wave->m_pwfxSource, *wave->m_pwfxCodec, &m_encoder) == vl::acm::MMSYSERR_NOERROR;
}

void CWaveFileWriter::CloseEncoder()
{
    m_encoder.reset();
    m_out.clear();
    m_out.shrink_to_fit();
}

BOOL CWaveFileWriter::Open(CWave* wave)
{
    m_dwMarkStart = 0;
    m_dwMarkEnd = 0;
    m_dwBytesWritten = 0;
    m_bEncoderFailed = false;
    if (m_file.isOpen())
        Close(wave);
    if (!m_file.Create(QFile::encodeName(m_strFileName).toStdString())) {
        ShowMessageBox(QStringLiteral("%1\n%2").arg(m_strFileName, QString::fromLocal8Bit(std::strerror(errno))), MB_OK);
        return FALSE;
    }
    vl::riff::Chunk c;
    bool ok = m_file.CreateChunk(vl::riff::kRiff, &m_riff, MakeFourCC('W', 'A', 'V', 'E'));
    // A compressed recording whose encoder cannot be opened is written as PCM.
    m_bEncoding = (m_bCompress && OpenEncoder(wave)) ? TRUE : FALSE;
    // Chosen after the encoder was tried, so the format block describes the bytes that will really
    // be written.
    const std::vector<std::uint8_t> format =
        m_bEncoding ? wave->m_pwfxCodec->toBytes() : wave->m_pwfxSource.toBytes();
    if (m_bEncoding)
        m_out.reserve(wave->m_nBlockSize);
    ok = ok && m_file.CreateChunk(MakeFourCC('f', 'm', 't', ' '), &c) && m_file.Write(format.data(), format.size()) &&
        m_file.Ascend(c);
    const std::uint8_t zero[8] = {};
    ok = ok && m_file.CreateChunk(MakeFourCC('f', 'a', 'c', 't'), &c) && m_file.Write(zero, 4) && m_file.Ascend(c);
    if (ok) {
        // The position of the 8 zero bytes is kept because Close writes the marks over them.
        ok = m_file.CreateChunk(MakeFourCC('i', 'n', 'f', 'o'), &c);
        m_infoOffset = c.dataOffset;
    }
    ok = ok && m_file.Write(zero, 8) && m_file.Ascend(c);
    // "data" must be the last chunk, since it stays open and grows with each Write.
    ok = ok && m_file.CreateChunk(MakeFourCC('d', 'a', 't', 'a'), &m_data) && m_file.UpdateSize(m_riff);
    if (!ok) {
        ShowMessageBox(QStringLiteral("%1\n%2").arg(m_strFileName, QString::fromLocal8Bit(std::strerror(errno))), MB_OK);
        m_file.Close();
        CloseEncoder();
        m_bEncoding = FALSE;
        return FALSE;
    }
    return TRUE;
}

BOOL CWaveFileWriter::Write(CWave* wave, const BYTE* data, DWORD count)
{
    if (!m_file.isOpen())
        return FALSE;
    const BYTE* bytes = data;
    std::size_t n = count;
    if (m_bEncoding) {
        // After one failed conversion, further writes to this file are refused, so no bytes follow
        // the gap.
        if (m_bEncoderFailed || !m_encoder)
            return FALSE;
        m_out.clear();
        if (!m_encoder->Convert(data, count, m_out)) {
            m_bEncoderFailed = true;
            CloseEncoder();
            return FALSE;
        }
        bytes = m_out.data();
        n = m_out.size();
    }
    // A conversion may succeed without output; that is no error, and there is nothing to report to
    // the listener.
    if (n == 0)
        return TRUE;
    if (!m_file.Write(bytes, n))
        return FALSE;
    // Counts bytes as stored in the file, so marks taken from it are offsets into the encoded data
    // when compressing.
    m_dwBytesWritten += DWORD(n);
    // The sizes follow the data, so that what was written can be played after a crash.
    m_file.UpdateSize(m_data);
    m_file.UpdateSize(m_riff);
    if (wave)
        wave->NotifyRecordData(bytes, DWORD(n));
    return TRUE;
}

BOOL CWaveFileWriter::Close(CWave*)
{
    if (!m_file.isOpen())
        return FALSE;
    bool ok = m_file.Ascend(m_data) && m_file.UpdateSize(m_riff);
    // A start mark of 0 means no marks, and "info" stays zero. With a start mark at 16000, no end
    // mark and 48000 bytes written, the marks become 16000 and 48000.
    if (ok && m_dwMarkStart != 0) {
        const DWORD end = m_dwMarkEnd != 0 ? m_dwMarkEnd.load() : m_dwBytesWritten.load();
        m_dwMarkEnd = end;
        std::uint8_t marks[8];
        vl::acm::WaveFormat::put32(marks, m_dwMarkStart);
        vl::acm::WaveFormat::put32(marks + 4, end);
        ok = m_file.WriteAt(m_infoOffset, marks, 8);
    }
    // Close comes first in the expression so that the file is closed even when an earlier step
    // failed.
    ok = m_file.Close() && ok;
    if (m_bEncoding)
        CloseEncoder();
    m_bEncoding = FALSE;
    return ok ? TRUE : FALSE;
}
