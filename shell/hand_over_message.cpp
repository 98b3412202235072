#include "shell/hand_over_message.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

// Layout: the 8-byte magic "QVHAND02", the whole message's length (32-bit
// little-endian), one byte of flags (bit 0: play first), then the data folder and the files as fields: a 32-bit
// little-endian length and that many bytes. The file count (32-bit) comes
// before the files; nothing may follow the last one. (A launch of the
// version before, "QVHAND01", had no commit step: it is refused whole.)

namespace {

constexpr char MAGIC[] = "QVHAND02";
constexpr std::size_t MAGIC_LENGTH = sizeof MAGIC - 1;
constexpr std::size_t HEADER_LENGTH = HAND_OVER_HEADER_LENGTH;
static_assert(HEADER_LENGTH == MAGIC_LENGTH + 4);
constexpr unsigned char FLAG_PLAY_FIRST = 1;

void putUint32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xff));
}

// The 32-bit little-endian number at `at`; the caller has checked that
// four bytes are there.
std::uint32_t uint32At(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

bool isFullPath(const std::string& path)
{
    return !path.empty() && path.size() <= MAX_HAND_OVER_PATH && path[0] == '/' &&
           path.find('\0') == std::string::npos;
}

// Reads from a message front to back; every read fails once past the end.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}

    bool uint32(std::uint32_t& value)
    {
        if (bytes_.size() - at_ < 4)
            return false;
        value = uint32At(bytes_, at_);
        at_ += 4;
        return true;
    }

    bool field(std::string& value)
    {
        std::uint32_t length = 0;
        if (!uint32(length) || length > MAX_HAND_OVER_PATH || bytes_.size() - at_ < length)
            return false;
        value.assign(bytes_, at_, length);
        at_ += length;
        return true;
    }

    std::size_t left() const { return bytes_.size() - at_; }

private:
    const std::string& bytes_;
    std::size_t at_ = HEADER_LENGTH + 1;
};

}  // namespace

std::optional<std::string> encodeHandOver(const HandOver& handOver, std::string& reason)
{
    std::string out(MAGIC, MAGIC_LENGTH);
    putUint32(out, 0);  // the length, filled in at the end
    out.push_back(char(handOver.playFirst ? FLAG_PLAY_FIRST : 0));
    if (!isFullPath(handOver.dataFolder)) {
        reason = "the data folder is not a full path";
        return std::nullopt;
    }
    putUint32(out, std::uint32_t(handOver.dataFolder.size()));
    out += handOver.dataFolder;
    putUint32(out, std::uint32_t(handOver.files.size()));
    for (const std::string& file : handOver.files) {
        if (!isFullPath(file)) {
            reason = "a file name is longer than " + std::to_string(MAX_HAND_OVER_PATH) +
                     " bytes or holds a NUL byte";
            return std::nullopt;
        }
        putUint32(out, std::uint32_t(file.size()));
        out += file;
        if (out.size() > MAX_HAND_OVER_BYTES) {
            reason = "too many files to hand over at once";
            return std::nullopt;
        }
    }
    std::string length;
    putUint32(length, std::uint32_t(out.size()));
    out.replace(MAGIC_LENGTH, 4, length);
    return out;
}

HandOverFraming handOverFraming(const std::string& received, std::string& reason)
{
    // The magic is checked as it arrives, so a stranger's bytes are refused
    // at once instead of being collected up to the limit.
    const std::size_t known = std::min(received.size(), MAGIC_LENGTH);
    if (received.compare(0, known, MAGIC, known) != 0) {
        reason = "not a hand-over message";
        return HandOverFraming::Refused;
    }
    if (received.size() < HEADER_LENGTH)
        return HandOverFraming::NeedMore;
    const std::uint32_t declared = uint32At(received, MAGIC_LENGTH);
    if (declared > MAX_HAND_OVER_BYTES) {
        reason = "the message is too long";
        return HandOverFraming::Refused;
    }
    if (declared <= HEADER_LENGTH || received.size() > declared) {
        reason = "the message's length is wrong";
        return HandOverFraming::Refused;
    }
    return received.size() == declared ? HandOverFraming::Complete : HandOverFraming::NeedMore;
}

std::optional<HandOver> decodeHandOver(const std::string& bytes, std::string& reason)
{
    if (bytes.size() > MAX_HAND_OVER_BYTES) {
        reason = "the message is too long";
        return std::nullopt;
    }
    if (bytes.size() < HEADER_LENGTH + 1 || bytes.compare(0, MAGIC_LENGTH, MAGIC) != 0) {
        reason = "not a hand-over message";
        return std::nullopt;
    }
    const auto flags = static_cast<unsigned char>(bytes[HEADER_LENGTH]);
    if ((flags & ~FLAG_PLAY_FIRST) != 0) {
        reason = "unknown flags";
        return std::nullopt;
    }
    HandOver handOver;
    handOver.playFirst = (flags & FLAG_PLAY_FIRST) != 0;
    Reader reader(bytes);
    if (uint32At(bytes, MAGIC_LENGTH) != bytes.size()) {
        reason = "the message is cut off or its length is wrong";
        return std::nullopt;
    }
    std::uint32_t count = 0;
    if (!reader.field(handOver.dataFolder) || !isFullPath(handOver.dataFolder) ||
        !reader.uint32(count)) {
        reason = "the message is cut off or malformed";
        return std::nullopt;
    }
    // Each file takes at least five bytes, so a count beyond what is left
    // is a lie, found before any memory is set aside for it.
    if (count > reader.left() / 5) {
        reason = "the file count does not match the message";
        return std::nullopt;
    }
    handOver.files.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string file;
        if (!reader.field(file) || !isFullPath(file)) {
            reason = "the message is cut off or holds a name that is not a full path";
            return std::nullopt;
        }
        handOver.files.push_back(std::move(file));
    }
    if (reader.left() != 0) {
        reason = "bytes follow the last file";
        return std::nullopt;
    }
    return handOver;
}

std::optional<std::size_t> handOverStatedLength(const std::string& received)
{
    if (received.size() < HEADER_LENGTH)
        return std::nullopt;
    return uint32At(received, MAGIC_LENGTH);
}

namespace {

constexpr std::string_view READY = "READY\n";
constexpr std::string_view ADDED = "ADDED\n";
constexpr std::string_view BUSY = "BUSY\n";
constexpr std::string_view REFUSED = "REFUSED ";

}  // namespace

std::string encodeHandOverReply(HandOverReplyKind kind, const std::string& reason)
{
    switch (kind) {
    case HandOverReplyKind::Ready: return std::string(READY);
    case HandOverReplyKind::Added: return std::string(ADDED);
    case HandOverReplyKind::Busy: return std::string(BUSY);
    case HandOverReplyKind::Refused: break;
    }
    std::string line(REFUSED);
    for (char c : reason.empty() ? std::string("refused") : reason)
        line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    return line + "\n";
}

std::optional<HandOverReply> decodeHandOverReply(const std::string& line)
{
    for (const auto& [text, kind] : {std::pair{READY, HandOverReplyKind::Ready},
                                     std::pair{ADDED, HandOverReplyKind::Added},
                                     std::pair{BUSY, HandOverReplyKind::Busy}})
        if (line == text)
            return HandOverReply{kind, {}};
    if (line.size() > REFUSED.size() + 1 && line.compare(0, REFUSED.size(), REFUSED) == 0 &&
        line.back() == '\n' && line.find('\n') == line.size() - 1)
        return HandOverReply{HandOverReplyKind::Refused,
                             line.substr(REFUSED.size(), line.size() - REFUSED.size() - 1)};
    return std::nullopt;
}
