#include "shell/settings.h"

#include "platform/crt/text_stream.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

Settings settings;

std::mutex& settingsLock()
{
    static std::mutex lock;
    return lock;
}

Settings playerSettingsSnapshot()
{
    std::lock_guard guard(settingsLock());
    return settings;
}

namespace {

// Reads one line of the settings file. A NUL byte, which no path, option or
// number holds and which would end the player's command line where it
// stands, is dropped as CR is, so the line reaches the shell whole.
bool readSettingsLine(crt::TextStream& file, std::string& line, int limit)
{
    if (!file.readLine(line, limit))
        return false;
    std::erase(line, '\0');
    return true;
}

}  // namespace

void readSettingsFile(const std::string& fileName, Settings& record, bool withLogoDelay)
{
    auto file = crt::TextStream::open(fileName, crt::OpenMode::Read);
    if (!file)
        return;
    std::string line;
    if (!readSettingsLine(*file, line, 256))
        return;
    record.playerPath = line;
    if (!readSettingsLine(*file, line, 100))
        return;
    record.playerParams = line;
    if (!withLogoDelay)
        return;
    std::string delayLine;
    if (readSettingsLine(*file, delayLine, 100))
        record.logoDelayMs = parseLogoDelay(delayLine);
}

bool writeSettingsFile(const std::string& fileName, const std::string& path,
                       const std::string& params, std::int32_t logoDelayMs, int* error)
{
    int ignored = 0;
    int& failure = error ? *error : ignored;
    errno = 0;
    auto file = crt::TextStream::open(fileName, crt::OpenMode::CreateReadWrite);
    if (!file) {
        failure = errno != 0 ? errno : EIO;
        return false;
    }
    char delay[16];
    std::snprintf(delay, sizeof delay, "%" PRIu32, static_cast<std::uint32_t>(logoDelayMs));
    // Written at every change of a settings field: not synced here. Save
    // copies it into place through the atomic replace, which syncs.
    file->write(path + "\n" + params + "\n" + delay + "\n");
    const bool written = file->close();
    failure = written ? 0 : file->error();
    return written;
}

std::int32_t parseLogoDelay(std::string_view text)
{
    size_t i = 0;
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + std::uint32_t(text[i] - '0');  // wraps modulo 2^32
    if (negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}
