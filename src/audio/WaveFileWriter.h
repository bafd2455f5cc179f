#pragma once
// Writes a recording: RIFF "WAVE" with "fmt ", "fact" (always 0), "info" (two marks) and
// "data", compressing on the fly when asked. Runs on the thread that handles the record
// buffers; MarkStart/MarkEnd may come from any thread.
//
// The RIFF and data sizes are kept up to date after every buffer, so a recording survives a
// crash of the program with everything written so far.
#include "platform/WinTypes.h"
#include "platform/acm/Acm.h"
#include "platform/riff/Riff.h"

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class CWave;

class CWaveFileWriter {
public:
    CWaveFileWriter();
    ~CWaveFileWriter();
    CWaveFileWriter(const CWaveFileWriter&) = delete;
    CWaveFileWriter& operator=(const CWaveFileWriter&) = delete;

    BOOL Open(CWave* wave);
    BOOL Write(CWave* wave, const BYTE* data, DWORD count);
    BOOL Close(CWave* wave);
    BOOL OpenEncoder(CWave* wave);
    void MarkStart() { m_dwMarkStart = m_dwBytesWritten.load(); }
    void MarkEnd() { m_dwMarkEnd = m_dwBytesWritten.load(); }
    bool IsOpen() const { return m_file.isOpen(); }

    QString m_strFileName;   // the next file; set by the owner before CWave::Record
    BYTE m_bCompress = 0;    // compress the next file
    std::atomic<BOOL> m_bEncoding{0};
    std::atomic<DWORD> m_dwBytesWritten{0};
    std::atomic<DWORD> m_dwMarkStart{0};
    std::atomic<DWORD> m_dwMarkEnd{0};

private:
    void CloseEncoder();

    vl::riff::Writer m_file;
    vl::riff::Chunk m_riff, m_data;
    std::uint64_t m_infoOffset = 0;
    std::unique_ptr<vl::acm::Stream> m_encoder;   // this writer's own: never shared
    std::vector<BYTE> m_out;
    bool m_bEncoderFailed = false;
};
