#include "facts/id3v2_frames.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <unistd.h>

namespace id3v2 {

bool readAt(int fd, std::uint64_t offset, void* out, std::size_t n)
{
    auto* into = static_cast<unsigned char*>(out);
    while (n > 0) {
        const ssize_t got = ::pread(fd, into, n, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        offset += std::uint64_t(got);
        n -= std::size_t(got);
    }
    return true;
}

namespace {

std::uint32_t syncSafe(const unsigned char* b)
{
    return (std::uint32_t(b[0] & 0x7F) << 21) | (std::uint32_t(b[1] & 0x7F) << 14) |
           (std::uint32_t(b[2] & 0x7F) << 7) | (b[3] & 0x7F);
}

std::uint32_t bigEndian(const unsigned char* b, int n)
{
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i)
        value = (value << 8) | b[i];
    return value;
}

bool frameIdByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The tag's body, from just after its header to its end, as a stream: read
// for headers, skipped for data. Unsynchronised as a whole, every 0x00 after
// an 0xFF is dropped as it is read, and a skip reads through; otherwise a
// skip only moves on. Every byte taken from the file counts against
// MAX_BYTES_READ.
class Body {
public:
    Body(int fd, std::uint64_t start, std::uint64_t end, bool unsynchronised)
        : fd_(fd), pos_(start), end_(end), unsynchronised_(unsynchronised)
    {
    }

    // Where the next raw byte lies in the file.
    std::uint64_t rawPosition() const { return unsynchronised_ ? pos_ - (buffered_ - taken_) : pos_; }

    // The tag's bytes not yet taken.
    std::uint64_t left() const { return end_ - rawPosition(); }

    bool read(unsigned char* out, std::size_t n)
    {
        if (!unsynchronised_) {
            if (n > left() || !spend(n) || !readAt(fd_, pos_, out, n))
                return false;
            pos_ += n;
            return true;
        }
        for (std::size_t i = 0; i < n; ++i) {
            int c = next();
            if (c == 0 && lastWasFF_)
                c = next();  // the byte unsynchronisation put in
            if (c < 0)
                return false;
            lastWasFF_ = c == 0xFF;
            out[i] = static_cast<unsigned char>(c);
        }
        return true;
    }

    bool skip(std::uint64_t n)
    {
        if (!unsynchronised_) {
            if (n > left())
                return false;
            pos_ += n;
            buffered_ = 0;
            return true;
        }
        unsigned char ignored;
        for (std::uint64_t i = 0; i < n; ++i)
            if (!read(&ignored, 1))
                return false;
        return true;
    }

    // Takes the 0x00 that unsynchronisation put after an 0xFF just read,
    // so the data that follows starts at the next raw byte.
    void dropStuffing()
    {
        if (!unsynchronised_ || !lastWasFF_)
            return;
        if (next() > 0)
            --taken_;  // not stuffing: left for the next read
        lastWasFF_ = false;
    }

private:
    bool spend(std::uint64_t n)
    {
        if (n > MAX_BYTES_READ - spent_)
            return false;
        spent_ += n;
        return true;
    }

    // The next raw byte, through a small buffer; -1 at the end.
    int next()
    {
        if (taken_ == buffered_) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(buffer_.size(), end_ - pos_));
            if (n == 0 || !spend(n) || !readAt(fd_, pos_, buffer_.data(), n))
                return -1;
            buffered_ = n;
            taken_ = 0;
            pos_ += n;
        }
        return buffer_[taken_++];
    }

    int fd_;
    std::uint64_t pos_;  // next file offset to read from
    std::uint64_t end_;
    bool unsynchronised_;
    bool lastWasFF_ = false;
    std::uint64_t spent_ = 0;
    std::array<unsigned char, 4096> buffer_{};
    std::size_t buffered_ = 0;
    std::size_t taken_ = 0;
};

// Skips the extended header; false when it does not fit the tag.
bool skipExtendedHeader(Body& body, const TagHeader& tag)
{
    unsigned char size[4];
    if (!body.read(size, 4))
        return false;
    if (tag.version == 3)
        return body.skip(bigEndian(size, 4));  // its size counts what follows the field
    const std::uint32_t whole = syncSafe(size);  // 2.4: its size counts itself
    return whole >= 6 && body.skip(whole - 4);
}

}  // namespace

std::optional<TagHeader> readTagHeader(int fd)
{
    unsigned char b[10];
    if (!readAt(fd, 0, b, sizeof b))
        return std::nullopt;
    if (b[0] != 'I' || b[1] != 'D' || b[2] != '3' || b[3] < 2 || b[3] > 4 || b[4] == 0xFF ||
        ((b[6] | b[7] | b[8] | b[9]) & 0x80))
        return std::nullopt;
    TagHeader tag;
    tag.version = b[3];
    tag.unsynchronised = (b[5] & 0x80) && tag.version < 4;
    tag.compressed = tag.version == 2 && (b[5] & 0x40);
    tag.extendedHeader = tag.version > 2 && (b[5] & 0x40);
    tag.footer = tag.version == 4 && (b[5] & 0x10);
    tag.bodySize = syncSafe(b + 6);
    return tag;
}

FrameList listFrames(int fd, const TagHeader& tag)
{
    FrameList list;
    if (tag.compressed)
        return list;
    Body body(fd, 10, 10 + tag.bodySize, tag.unsynchronised);
    if (tag.extendedHeader && !skipExtendedHeader(body, tag))
        return list;
    const std::size_t headerSize = tag.version == 2 ? 6 : 10;
    const std::size_t idSize = tag.version == 2 ? 3 : 4;
    while (list.frames.size() < MAX_FRAMES) {
        unsigned char h[10];
        if (body.left() < headerSize) {
            list.complete = true;  // the tag ends (or only padding is left)
            break;
        }
        if (!body.read(h, 1))
            break;
        if (h[0] == 0) {
            list.complete = true;  // padding
            break;
        }
        if (!body.read(h + 1, headerSize - 1))
            break;
        bool valid = true;
        for (std::size_t i = 0; i < idSize; ++i)
            valid = valid && frameIdByte(h[i]);
        if (!valid)
            break;

        Frame frame;
        frame.id.assign(reinterpret_cast<const char*>(h), idSize);
        std::uint64_t size = 0;
        std::uint64_t extras = 0;
        if (tag.version == 2) {
            size = bigEndian(h + 3, 3);
        } else {
            const unsigned char format = h[9];
            if (tag.version == 3) {
                size = bigEndian(h + 4, 4);
                frame.readable = !(format & 0x80) && !(format & 0x40);  // compressed, encrypted
                extras = (format & 0x20) ? 1 : 0;                        // group
            } else {
                // Some writers put plain sizes in 2.4 tags; a size that is no
                // synchsafe integer can only be one.
                size = (h[4] | h[5] | h[6] | h[7]) & 0x80 ? bigEndian(h + 4, 4) : syncSafe(h + 4);
                frame.readable = !(format & 0x08) && !(format & 0x04);  // compressed, encrypted
                extras = ((format & 0x40) ? 1 : 0) + ((format & 0x01) ? 4 : 0);  // group, length
                frame.unsynchronised = (format & 0x02) != 0;
            }
        }
        if (extras > size)
            break;
        frame.declaredSize = size;
        frame.unsynchronised = frame.unsynchronised || tag.unsynchronised;
        // The flag bytes before the data; the data itself only skipped.
        if (!body.skip(extras)) {
            list.cutOff = std::move(frame);
            break;
        }
        body.dropStuffing();
        frame.offset = body.rawPosition();
        if (!body.skip(size - extras)) {
            list.cutOff = std::move(frame);  // by the tag's end, or the walk's limit
            break;
        }
        frame.storedSize = body.rawPosition() - frame.offset;
        list.frames.push_back(std::move(frame));
    }
    return list;
}

std::string readFrameData(int fd, const Frame& frame, std::size_t maxBytes)
{
    // Unsynchronised data takes at most twice its bytes in the file.
    const std::uint64_t raw = std::min<std::uint64_t>(frame.storedSize,
                                                      frame.unsynchronised ? std::uint64_t(maxBytes) * 2 : maxBytes);
    std::string data(std::size_t(raw), '\0');
    if (!readAt(fd, frame.offset, reinterpret_cast<unsigned char*>(data.data()), data.size()))
        return {};
    if (frame.unsynchronised) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (data[i] == '\0' && i > 0 && static_cast<unsigned char>(data[i - 1]) == 0xFF)
                continue;
            data[kept++] = data[i];
        }
        data.resize(kept);
    }
    if (data.size() > maxBytes)
        data.resize(maxBytes);
    return data;
}

}  // namespace id3v2
