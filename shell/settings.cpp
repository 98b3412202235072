#include "shell/settings.h"

#include "platform/crt/text_stream.h"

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

void readSettingsFile(const std::string& fileName, Settings& record, bool withLogoDelay)
{
    auto file = crt::TextStream::open(fileName, crt::OpenMode::Read);
    if (!file)
        return;
    std::string line;
    if (!file->readLine(line, 256))
        return;
    record.playerPath = line;
    if (!file->readLine(line, 100))
        return;
    record.playerParams = line;
    if (!withLogoDelay)
        return;
    std::string delayLine;
    if (file->readLine(delayLine, 100))
        record.logoDelayMs = parseLogoDelay(delayLine);
}

bool writeSettingsFile(const std::string& fileName, const std::string& path,
                       const std::string& params, std::int32_t logoDelayMs)
{
    auto file = crt::TextStream::open(fileName, crt::OpenMode::CreateReadWrite);
    if (!file)
        return false;
    char delay[16];
    std::snprintf(delay, sizeof delay, "%" PRIu32, static_cast<std::uint32_t>(logoDelayMs));
    file->write(path + "\n" + params + "\n" + delay + "\n");
    // Save renames this file over the settings file: it must be on disk first.
    file->flushAndSync();
    return file->close();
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
