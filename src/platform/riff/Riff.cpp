#include "platform/riff/Riff.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vl::riff {
namespace {

// Assembles little-endian bytes one at a time, so neither the host's byte order nor the alignment
// of `p` matters. The bytes R, I, F, F give exactly kRiff.
std::uint32_t Get32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

}   // namespace

std::size_t MemorySource::readAt(std::uint64_t offset, void* buffer, std::size_t n) const
{
    if (offset >= m_size)
        return 0;
    // The check above keeps this subtraction from wrapping. With 10 bytes in all, a request for 4
    // at offset 8 yields 2.
    const std::size_t count = std::size_t(std::min<std::uint64_t>(n, m_size - offset));
    std::memcpy(buffer, m_data + offset, count);
    return count;
}

FileSource::~FileSource() { close(); }

FileSource& FileSource::operator=(FileSource&& other) noexcept
{
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

bool FileSource::open(const std::string& path)
{
    close();
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    struct stat st {};
    // A directory can be opened read-only without error, so the file type is checked separately.
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        // Set after close(), whose system call could overwrite errno.
        errno = EISDIR;
        return false;
    }
    return true;
}

void FileSource::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::uint64_t FileSource::size() const
{
    struct stat st {};
    // Asked anew on each call, so a file still growing shows its current length. With no open file
    // the size is 0 and Reader finds no chunks.
    return (m_fd >= 0 && ::fstat(m_fd, &st) == 0) ? std::uint64_t(st.st_size) : 0;
}

std::size_t FileSource::readAt(std::uint64_t offset, void* buffer, std::size_t n) const
{
    std::size_t done = 0;
    while (done < n) {
        // pread() takes its own offset and leaves the file position alone. Short reads are
        // continued; at end of file or on an error the count so far is returned.
        const ssize_t r = ::pread(m_fd, static_cast<char*>(buffer) + done, n - done, off_t(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += std::size_t(r);
    }
    return done;
}

bool Reader::ChunkAt(std::uint64_t at, std::uint64_t end, Chunk* out) const
{
    if (end > m_source.size())
        end = m_source.size();
    // The order matters: with `at` beyond `end` the unsigned difference would wrap to a huge
    // value. From 100 to 107 only 7 bytes remain, too few for a header.
    if (at > end || end - at < 8)
        return false;
    std::uint8_t h[8];
    if (m_source.readAt(at, h, 8) != 8)
        return false;
    Chunk c;
    c.id = Get32(h);
    c.size = Get32(h + 4);
    c.headerOffset = at;
    c.dataOffset = at + 8;
    *out = c;
    return true;
}

bool Reader::FindRiff(FourCC form, Chunk* out) const
{
    Chunk c;
    if (!ChunkAt(0, m_source.size(), &c) || c.id != kRiff)
        return false;
    std::uint8_t f[4];
    if (m_source.readAt(8, f, 4) != 4 || Get32(f) != form)
        return false;
    c.form = form;
    c.dataOffset = 12;   // the chunks inside begin after the form
    // The form's 4 bytes leave the size as the data offset moves past them, so the end stays put:
    // a header size of 36 gives 12 + 32 = 44, the same as 8 + 36. A size below 4 becomes 0 instead
    // of wrapping.
    c.size = c.size >= 4 ? c.size - 4 : 0;
    *out = c;
    return true;
}

bool Reader::FindChunk(FourCC id, std::uint64_t from, std::uint64_t end, Chunk* out) const
{
    std::uint64_t at = from;
    Chunk c;
    while (ChunkAt(at, end, &c)) {
        if (c.id == id) {
            *out = c;
            return true;
        }
        // Moves on by at least the 8 header bytes, so the loop ends even on empty chunks. A chunk
        // at 12 with size 5 has its data at 20 and the next header at 26.
        at = Next(c);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

Writer::~Writer() { Close(); }

bool Writer::Create(const std::string& path)
{
    Close();
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    m_end = 0;
    return m_fd >= 0;
}

bool Writer::OpenForUpdate(const std::string& path)
{
    Close();
    m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    // Puts m_end at the end of the existing data, so Write() appends while WriteAt() can patch
    // what is there.
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    m_end = end < 0 ? 0 : std::uint64_t(end);
    return true;
}

bool Writer::WriteAt(std::uint64_t offset, const void* data, std::size_t n)
{
    if (m_fd < 0)
        return false;
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pwrite(m_fd, static_cast<const char*>(data) + done, n - done, off_t(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += std::size_t(r);
    }
    return true;
}

bool Writer::Write(const void* data, std::size_t n)
{
    // m_end moves only after complete success, so a retry after a partial write starts at the same
    // offset.
    if (!WriteAt(m_end, data, n))
        return false;
    m_end += n;
    return true;
}

bool Writer::CreateChunk(FourCC id, Chunk* out, FourCC form)
{
    Chunk c;
    c.id = id;
    c.form = form;
    c.headerOffset = m_end;
    std::uint8_t h[12];
    Put32(h, id);
    Put32(h + 4, 0);
    std::size_t n = 8;
    if (id == kRiff || id == kList) {
        Put32(h + 8, form);
        n = 12;
    }
    if (!Write(h, n))
        return false;
    // Points right after the size field for RIFF and LIST too, so the form counts towards the
    // size: an otherwise empty LIST gets 4. FindRiff() instead returns an offset past the form.
    c.dataOffset = c.headerOffset + 8;
    *out = c;
    return true;
}

bool Writer::UpdateSize(Chunk& c)
{
    // Counts everything up to the end of the file, so it must be called before any sibling chunk
    // is begun. Sizes beyond 32 bits are held at the maximum.
    const std::uint64_t size = m_end - c.dataOffset;
    c.size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(size);
    std::uint8_t s[4];
    Put32(s, c.size);
    return WriteAt(c.headerOffset + 4, s, 4);
}

bool Writer::Ascend(Chunk& c)
{
    if (!UpdateSize(c))
        return false;
    // The pad byte comes after the size is set and is not part of it: 5 data bytes record size 5
    // but take up 6. It does move m_end, so the enclosing chunk counts it.
    if (c.size & 1) {
        const std::uint8_t pad = 0;
        return Write(&pad, 1);
    }
    return true;
}

// Does not finish open chunks; they need Ascend() first. The destructor drops this result, so a
// caller who must know about a failed close has to call it directly.
bool Writer::Close()
{
    if (m_fd < 0)
        return true;
    const bool ok = ::close(m_fd) == 0;
    m_fd = -1;
    return ok;
}

}   // namespace vl::riff
