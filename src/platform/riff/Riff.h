#pragma once
// RIFF chunk access: descend into chunks of a byte source (a file or memory) and create chunks
// in a file being written, with sizes patched in place. No Qt, so small tools and fuzzers can
// build the readers on it alone.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vl::riff {

using FourCC = std::uint32_t;

constexpr FourCC MakeFourCC(char a, char b, char c, char d)
{
    return FourCC(std::uint8_t(a)) | (FourCC(std::uint8_t(b)) << 8) | (FourCC(std::uint8_t(c)) << 16) |
        (FourCC(std::uint8_t(d)) << 24);
}
constexpr FourCC kRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr FourCC kList = MakeFourCC('L', 'I', 'S', 'T');

// A chunk as found or created: `dataOffset` is the offset of its first data byte.
struct Chunk {
    FourCC id = 0;
    std::uint32_t size = 0;   // as the header says
    FourCC form = 0;          // RIFF and LIST: their form type
    std::uint64_t dataOffset = 0;
    std::uint64_t headerOffset = 0;
};

// Bytes to read chunks from.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // Up to n bytes at offset; the count read.
    virtual std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const = 0;
};

class MemorySource final : public Source {
public:
    MemorySource(const void* data, std::size_t size) : m_data(static_cast<const std::uint8_t*>(data)), m_size(size) {}
    std::uint64_t size() const override { return m_size; }
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const override;

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

// A file opened for reading (shared with other readers).
class FileSource final : public Source {
public:
    FileSource() = default;
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    FileSource(FileSource&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileSource& operator=(FileSource&& other) noexcept;
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    std::uint64_t size() const override;
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const override;

private:
    int m_fd = -1;
};

// Finds chunks. Every search stays inside [begin, end) of its parent; a header that does not fit
// there is not a chunk. Sizes are not checked against the end: callers decide what a chunk whose
// data runs past its parent means.
class Reader {
public:
    explicit Reader(const Source& source) : m_source(source) {}

    // The top-level RIFF chunk of this form at offset 0.
    bool FindRiff(FourCC form, Chunk* out) const;
    // The first chunk `id` at or after `from`, before `end` (chunks are padded to even sizes).
    bool FindChunk(FourCC id, std::uint64_t from, std::uint64_t end, Chunk* out) const;
    // The chunk that starts right at `at`, whatever its id.
    bool ChunkAt(std::uint64_t at, std::uint64_t end, Chunk* out) const;
    // The offset after the chunk's data and pad byte.
    static std::uint64_t Next(const Chunk& c) { return c.dataOffset + c.size + (c.size & 1); }

    const Source& source() const { return m_source; }

private:
    const Source& m_source;
};

// Writes a RIFF file front to back. Open chunks keep their header offset so their sizes can be
// brought up to date while the file grows and set for good when they are closed.
class Writer {
public:
    Writer() = default;
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Creates (replaces) the file. False with errno set when it cannot be created.
    bool Create(const std::string& path);
    // Opens an existing file for reading and writing in place.
    bool OpenForUpdate(const std::string& path);
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Begins a chunk at the end of the file; RIFF and LIST write their form.
    bool CreateChunk(FourCC id, Chunk* out, FourCC form = 0);
    bool Write(const void* data, std::size_t n);
    // The size of an open chunk = what was written since it began (written into its header).
    bool UpdateSize(Chunk& c);
    // Closes a chunk: its size set and the pad byte written when the size is odd.
    bool Ascend(Chunk& c);
    // Writes bytes at an offset without moving the end.
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t n);
    std::uint64_t position() const { return m_end; }
    bool Close();

private:
    int m_fd = -1;
    std::uint64_t m_end = 0;
};

}   // namespace vl::riff
