#include "platform/crt/text_stream.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace crt {

namespace {
constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kReadBufferSize = 64 * 1024;

// A byte the reader does not take as it stands: line feed, CR, Ctrl-Z.
inline bool isSpecial(char c)
{
    return c == '\n' || c == '\r' || c == kCtrlZ;
}

// The first line feed, CR or Ctrl-Z in [p, end), or end. Eight bytes at a
// time: all three lie below 0x1B, and a word with no byte below 0x1B holds
// none of them.
const char* findSpecial(const char* p, const char* end)
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        constexpr std::uint64_t kHighBits = 0x8080808080808080u;
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            // The lowest set bit marks exactly the first byte below 0x1B.
            const std::uint64_t below = (word - kOnes * (kCtrlZ + 1)) & ~word & kHighBits;
            if (below == 0) {
                p += 8;
                continue;
            }
            const char* c = p + std::countr_zero(below) / 8;
            if (isSpecial(*c))
                return c;
            p = c + 1;
        }
    }
    while (p < end && !isSpecial(*p))
        ++p;
    return p;
}

// "e": the descriptor is opened close-on-exec, so no player or shell that
// Quaverly starts inherits a file of its.
const char* stdioMode(OpenMode mode)
{
    switch (mode) {
    case OpenMode::Read: return "rbe";
    case OpenMode::Write: return "wbe";
    case OpenMode::ReadWrite: return "r+be";
    case OpenMode::CreateReadWrite: return "w+be";
    }
    return "rbe";
}
}  // namespace

std::unique_ptr<TextStream> TextStream::open(const std::string& path, OpenMode mode)
{
    std::FILE* f = std::fopen(path.c_str(), stdioMode(mode));
    if (!f)
        return nullptr;
    return std::unique_ptr<TextStream>(new TextStream(f));
}

std::unique_ptr<TextStream> TextStream::adopt(int fd, OpenMode mode)
{
    // fdopen ignores "e"; the descriptor's own flag is what counts.
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, stdioMode(mode));
    if (!f)
        return nullptr;
    return std::unique_ptr<TextStream>(new TextStream(f));
}

TextStream::~TextStream()
{
    if (file_)
        std::fclose(file_);
}

bool TextStream::fillReadBuffer()
{
    if (sawCtrlZ_)
        return false;
    if (!readBuffer_)
        readBuffer_ = std::make_unique_for_overwrite<char[]>(kReadBufferSize);
    if (writing_) {
        // A read after a write needs the written bytes flushed first.
        std::fflush(file_);
        writing_ = false;
    }
    std::size_t n = std::fread(readBuffer_.get(), 1, kReadBufferSize, file_);
    bytesFetched_ += n;
    readPos_ = readBuffer_.get();
    readEnd_ = readPos_ + n;
    reading_ = true;
    return n > 0;
}

void TextStream::leaveReading()
{
    // Bytes read ahead go back to the file, so a write lands where the
    // reader stopped, as it would after reading byte by byte.
    std::fseek(file_, -static_cast<long>(readEnd_ - readPos_), SEEK_CUR);
    readPos_ = readEnd_ = nullptr;
    reading_ = false;
}

bool TextStream::readLine(std::string& line, int limit)
{
    const std::size_t maxChars = limit > 1 ? static_cast<std::size_t>(limit - 1) : 0;
    std::size_t taken = 0;  // characters taken, the line feed included
    bool any = false;
    while (taken < maxChars) {
        if (sawCtrlZ_ || (readPos_ == readEnd_ && !fillReadBuffer())) {
            atEof_ = true;
            break;
        }
        // Take the run of ordinary bytes, then look at the byte that ended it.
        const char* p = readPos_;
        const char* runEnd = p + std::min<std::size_t>(readEnd_ - p, maxChars - taken);
        const char* q = findSpecial(p, runEnd);
        if (q != p) {
            if (!any)
                line.clear();
            any = true;
            line.append(p, q);
            taken += q - p;
            readPos_ = q;
            if (q == runEnd)
                continue;
        }
        // The run stopped at a special byte, within the limit.
        readPos_ = q + 1;
        if (*q == '\r') {
            if (readPos_ == readEnd_ || *readPos_ != '\n')
                continue;
            ++readPos_;  // CR LF: the CR is dropped, the line feed ends the line
        } else if (*q == kCtrlZ) {
            sawCtrlZ_ = true;
            atEof_ = true;
            break;
        }
        if (!any)
            line.clear();
        any = true;
        break;  // the line feed
    }
    return any;
}

void TextStream::startWriting()
{
    if (reading_)
        leaveReading();
    writing_ = true;
}

void TextStream::noteWriteFailure()
{
    if (!writeFailed_)
        error_ = errno != 0 ? errno : EIO;
    writeFailed_ = true;
}

bool TextStream::write(std::string_view text)
{
    startWriting();
    // Each run up to a line feed goes out whole, the line feed as CR LF.
    while (!text.empty()) {
        const std::size_t lineFeed = text.find('\n');
        const std::size_t run = lineFeed == std::string_view::npos ? text.size() : lineFeed;
        errno = 0;
        if (run > 0 && std::fwrite(text.data(), 1, run, file_) != run)
            noteWriteFailure();
        if (lineFeed == std::string_view::npos)
            break;
        if (std::fwrite("\r\n", 1, 2, file_) != 2)
            noteWriteFailure();
        text.remove_prefix(run + 1);
    }
    return !writeFailed_;
}

bool TextStream::writeBytes(std::string_view bytes)
{
    startWriting();
    errno = 0;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        noteWriteFailure();
    return !writeFailed_;
}

bool TextStream::flushAndSync()
{
    errno = 0;
    if (std::fflush(file_) != 0)
        noteWriteFailure();
    else if (::fsync(fileno(file_)) != 0 && errno != EINVAL)
        noteWriteFailure();
    return !writeFailed_;
}

bool TextStream::close()
{
    errno = 0;
    if (std::fclose(file_) != 0)
        noteWriteFailure();
    file_ = nullptr;
    return !writeFailed_;
}

bool canOpenForReading(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rbe");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

}  // namespace crt
