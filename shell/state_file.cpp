/*
 * Turns a SessionState into an indented JSON document and back, and reads, writes and sets aside
 * the file that holds it. Paths and song names pass through escapeStateText before they become
 * JSON strings, and through textOf and unescapeStateText on the way back. Every other field is
 * checked for kind and range by wholeOf or by inline tests, and any failure refuses the whole
 * document. loadStateFile reads with readWholeFile and decodes; a file too large or refused is
 * moved to a dated name beside it. saveStateFile hands the encoded bytes to the file replace.
 */
#include "shell/state_file.h"

#include "platform/file_url.h"

#include "platform/crt/replace_file.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The only value decodeStateFile accepts in "format"; encodeStateFile always writes it.
constexpr int FORMAT_VERSION = 1;
// No track is longer than this; a larger position is not one we wrote.
constexpr double LONGEST_POSITION_MS = 1e12;

// The return after the switch covers a value outside the three named modes, so every value gets a
// name.
const char* loopName(LoopMode mode)
{
    switch (mode) {
    case LoopMode::None: return "none";
    case LoopMode::Track: return "track";
    case LoopMode::Playlist: return "playlist";
    }
    return "none";
}

// The reverse of loopName, found by trying each of the three modes; an unknown name gives nothing,
// which decodeStateFile treats as a damaged file.
std::optional<LoopMode> loopOfName(const QString& name)
{
    for (LoopMode mode : {LoopMode::None, LoopMode::Track, LoopMode::Playlist})
        if (name == QLatin1String(loopName(mode)))
            return mode;
    return std::nullopt;
}

// The bytes the escape rewrites as %XX: control bytes, DEL and above, and '%' itself. An escaped
// text therefore holds only printable ASCII, and each '%' in it begins an escape.
bool escaped(unsigned char c)
{
    return c < 0x20 || c >= 0x7F || c == '%';
}

// Escaped text is pure ASCII, so reading it as Latin-1 gives one QString character per byte, with
// nothing lost.
QString jsonText(std::string_view bytes)
{
    const std::string text = escapeStateText(bytes);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// A string field's bytes, unescaped; nothing when it is no string or no
// escape of ours (every character printable ASCII).
std::optional<std::string> textOf(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // Checked before toLatin1, which cannot keep a character outside Latin-1; refusing such text
    // here keeps the conversion exact.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            return std::nullopt;
    const QByteArray latin = text.toLatin1();
    return unescapeStateText(std::string_view(latin.constData(), std::size_t(latin.size())));
}

// A whole number in [low, high] kept as a JSON number.
std::optional<std::int64_t> wholeOf(const QJsonValue& value, double low, double high)
{
    if (!value.isDouble())
        return std::nullopt;
    // The floor test refuses fractions. Example: wholeOf(2.0, -1, 3) gives 2, while 4.0 and 1.5
    // give nothing.
    const double d = value.toDouble();
    if (!std::isfinite(d) || d < low || d > high || d != std::floor(d))
        return std::nullopt;
    return std::int64_t(d);
}

std::string dateStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form fills the local struct rather than shared static storage.
    localtime_r(&now, &local);
    char text[32];
    // The stamp has 15 characters, well within the buffer. It has one-second resolution, so two
    // files set aside in the same second collide, and loadStateFile then adds a number.
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Reads the whole file, refusing anything but a regular file of bounded
// size. Opened without waiting, so a FIFO in its place cannot hold the start.
int readWholeFile(const std::string& path, std::string& bytes, bool& tooLarge)
{
    tooLarge = false;
    // O_CLOEXEC keeps the descriptor from being inherited across an exec.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    // A directory, FIFO or device gives EINVAL, which loadStateFile reports as Unreadable and does
    // not try to set aside.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    bytes.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        if (n == 0)
            break;
        // Stops before appending the chunk that would pass the limit, so bytes never exceeds
        // STATE_FILE_MAX_SIZE. The return is still 0, with tooLarge set, so loadStateFile sets the
        // file aside instead of decoding a cut copy.
        if (bytes.size() + std::size_t(n) > STATE_FILE_MAX_SIZE) {
            tooLarge = true;
            break;
        }
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return 0;
}

}  // namespace

std::string escapeStateText(std::string_view bytes)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (escaped(c)) {
            text.push_back('%');
            // Two uppercase hex digits, high nibble first: byte 0xE9 becomes "%E9", '%' becomes
            // "%25", and a newline becomes "%0A".
            text.push_back(HEX[c >> 4]);
            text.push_back(HEX[c & 0xF]);
        } else {
            text.push_back(ch);
        }
    }
    return text;
}

std::optional<std::string> unescapeStateText(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != '%') {
            // A raw control byte, DEL or higher byte can only come from text that escapeStateText
            // did not make.
            if (escaped(c))
                return std::nullopt;
            bytes.push_back(char(c));
            continue;
        }
        // Two characters must follow the '%'; at i = size - 2 the second digit would lie past the
        // end.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = fileurl::hexDigitValue(text[i + 1]);
        const int low = fileurl::hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "%E9", high 14 and low 9 give 0xE9.
        const auto byte = static_cast<unsigned char>(high << 4 | low);
        if (!escaped(byte))
            return std::nullopt;  // an escape we never write
        bytes.push_back(char(byte));
        i += 2;
    }
    return bytes;
}

std::string encodeStateFile(const SessionState& state)
{
    QJsonObject root;
    root.insert("format", FORMAT_VERSION);
    // Unset optional fields are left out, so a start that changed nothing writes only "format".
    if (state.volume)
        root.insert("volume", *state.volume);
    if (state.loop)
        root.insert("loop", QLatin1String(loopName(*state.loop)));
    if (state.shuffle)
        root.insert("shuffle", *state.shuffle);
    // The list, current, position and paused are written only together, as decodeStateFile
    // requires all of them once it sees "entries".
    if (state.keepsList) {
        QJsonArray entries;
        for (const StateEntry& entry : state.entries)
            entries.append(QJsonObject{{"path", jsonText(entry.path)}, {"song", jsonText(entry.songName)}});
        root.insert("entries", entries);
        root.insert("current", state.current);
        // Stored as a JSON number. Whole numbers up to LONGEST_POSITION_MS are exact in a double,
        // whose integers stay exact up to 2^53.
        root.insert("position_ms", double(state.positionMs));
        root.insert("paused", state.paused);
    }
    const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Indented);
    return std::string(json.constData(), std::size_t(json.size()));
}

std::optional<SessionState> decodeStateFile(std::string_view bytes)
{
    // Checked first, so the parser never sees more than the limit.
    if (bytes.size() > STATE_FILE_MAX_SIZE)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(bytes.data(), qsizetype(bytes.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    // A missing or non-numeric format, or any value but 1, compares unequal and refuses the file.
    if (wholeOf(root.value("format"), FORMAT_VERSION, FORMAT_VERSION) != FORMAT_VERSION)
        return std::nullopt;

    SessionState state;
    if (root.contains("volume")) {
        const QJsonValue volume = root.value("volume");
        if (!volume.isDouble() || !(volume.toDouble() >= 0.0 && volume.toDouble() <= 1.0))
            return std::nullopt;
        state.volume = volume.toDouble();
    }
    if (root.contains("loop")) {
        const QJsonValue loop = root.value("loop");
        state.loop = loop.isString() ? loopOfName(loop.toString()) : std::nullopt;
        if (!state.loop)
            return std::nullopt;
    }
    if (root.contains("shuffle")) {
        if (!root.value("shuffle").isBool())
            return std::nullopt;
        state.shuffle = root.value("shuffle").toBool();
    }
    // Without "entries", keepsList stays false and the list fields keep their defaults; keys this
    // function does not name are ignored.
    if (!root.contains("entries"))
        return state;

    const QJsonValue entries = root.value("entries");
    // More entries than STATE_FILE_MAX_ENTRIES refuses the file.
    if (!entries.isArray() || std::size_t(entries.toArray().size()) > STATE_FILE_MAX_ENTRIES)
        return std::nullopt;
    state.keepsList = true;
    for (const QJsonValue& item : entries.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        const QJsonObject entry = item.toObject();
        std::optional<std::string> path = textOf(entry.value("path"));
        std::optional<std::string> song = textOf(entry.value("song"));
        // The path must be non-empty, while the song may be empty. A NUL can only come from "%00",
        // since escaped(0) holds, and it is refused in either field.
        if (!path || path->empty() || path->find('\0') != std::string::npos || !song ||
            song->find('\0') != std::string::npos)
            return std::nullopt;
        state.entries.push_back({std::move(*path), std::move(*song)});
    }
    // current runs from -1 to the last index. Example: with 3 entries, -1 through 2 pass; with
    // none, the bound is -1, so only -1 passes.
    const auto current = wholeOf(root.value("current"), -1, double(state.entries.size()) - 1);
    const auto position = wholeOf(root.value("position_ms"), 0, LONGEST_POSITION_MS);
    const QJsonValue paused = root.value("paused");
    // Once "entries" is present, all three of these fields are required.
    if (!current || !position || !paused.isBool())
        return std::nullopt;
    state.current = int(*current);
    state.positionMs = *position;
    state.paused = paused.toBool();
    return state;
}

int saveStateFile(const std::string& path, const SessionState& state)
{
    const std::string bytes = encodeStateFile(state);
    return crt::replaceFileContents(path, [&bytes](crt::TextStream& out) { return out.writeBytes(bytes); });
}

StateFileLoad loadStateFile(const std::string& path)
{
    // Starts as Absent with a default state, which is exactly what a missing file returns.
    StateFileLoad load;
    std::string bytes;
    bool tooLarge = false;
    if (const int error = readWholeFile(path, bytes, tooLarge); error != 0) {
        // A missing file is a first start, not an error.
        if (error == ENOENT)
            return load;
        // Any other error, including EINVAL for something that is not a regular file, leaves the
        // file where it is.
        load.outcome = StateFileLoad::Outcome::Unreadable;
        load.reason = crt::errorText(error);
        return load;
    }
    // A file that is too large or fails to decode falls through to be set aside.
    if (!tooLarge) {
        if (std::optional<SessionState> state = decodeStateFile(bytes)) {
            load.outcome = StateFileLoad::Outcome::Read;
            load.state = std::move(*state);
            return load;
        }
    }
    // Set aside under a name no other start has used; a name taken already
    // (two damaged files in one second) gets a number.
    const std::string base = path + ".damaged-" + dateStamp();
    // At most 100 names are tried: the base, then base-1 through base-99.
    for (int n = 0; n < 100; ++n) {
        const std::string name = n == 0 ? base : base + "-" + std::to_string(n);
        // link + unlink never replaces a file that is there already.
        if (::link(path.c_str(), name.c_str()) == 0) {
            ::unlink(path.c_str());
            load.outcome = StateFileLoad::Outcome::SetAside;
            load.setAsideAs = name;
            return load;
        }
        // Any failure other than a taken name ends the search.
        if (errno != EEXIST) {
            // Where hard links are not supported, a rename that checks first.
            if ((errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP) &&
                ::access(name.c_str(), F_OK) != 0 && ::rename(path.c_str(), name.c_str()) == 0) {
                load.outcome = StateFileLoad::Outcome::SetAside;
                load.setAsideAs = name;
                return load;
            }
            // A failed rename, or a name that already exists, ends the search as well.
            break;
        }
    }
    // Reached after 100 taken names or a failure; the reason comes from errno as the last call
    // left it.
    load.outcome = StateFileLoad::Outcome::Unreadable;
    load.reason = crt::errorText(errno);
    return load;
}
