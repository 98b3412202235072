// The Settings record and the settings file: three text lines, the player
// path, the player parameters and the logo delay in milliseconds.
#pragma once

#include "player/player_command.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

inline constexpr const char* SETTINGS_FILE = "quaverly.ini";
// The player path and parameters (PlayerSettings) and the logo delay.
struct Settings : PlayerSettings {
    std::int32_t logoDelayMs = 2000;  // 0 or less: no logo window
};

// The process-wide record. Written on the main thread only (start-up and the
// settings dialog), under settingsLock(); the play-all worker reads the
// player path and parameters through playerSettingsSnapshot(), so it always
// sees a consistent pair.
extern Settings settings;
std::mutex& settingsLock();
Settings playerSettingsSnapshot();

// Reads line 1 into playerPath (limit 256), line 2 into playerParams (limit
// 100) and, when asked, line 3 into logoDelayMs (limit 100). A missing file
// or line leaves its field, and every later one, unchanged. NUL bytes in a
// line are dropped, as CR bytes are.
void readSettingsFile(const std::string& fileName, Settings& record, bool withLogoDelay);

// Writes the three lines, the delay as an unsigned decimal number. False when
// the file could not be created (nothing is written then) or a write failed;
// error, when given, then receives the errno value (0 on success).
bool writeSettingsFile(const std::string& fileName, const std::string& path,
                       const std::string& params, std::int32_t logoDelayMs, int* error = nullptr);

// Decimal conversion of the third line: leading white space, an optional
// sign, digits up to the first non-digit, accumulated modulo 2^32 and read
// as a signed 32-bit value. No digits give 0.
std::int32_t parseLogoDelay(std::string_view text);
