/*
 * Builds the player's command line from the settings of the moment, which a function the shell
 * installs supplies. The track path is kept from being read as an option and is single-quoted as
 * one shell word.
 */
#include "player/player_command.h"

#include <atomic>

namespace {
std::atomic<PlayerSettings (*)()> g_settingsSource{nullptr};
}  // namespace

void setPlayerSettingsSource(PlayerSettings (*source)())
{
    g_settingsSource = source;
}

PlayerSettings currentPlayerSettings()
{
    PlayerSettings (*source)() = g_settingsSource;
    // With no source set, the defaults apply.
    return source ? source() : PlayerSettings{};
}

std::string quoteShellWord(const std::string& text)
{
    std::string word;
    word.reserve(text.size() + 2);
    word += '\'';
    for (char c : text) {
        // For example, it's becomes 'it'\''s'.
        if (c == '\'')
            word += "'\\''";  // close the quotes, an escaped quote, open again
        else
            word += c;
    }
    word += '\'';
    return word;
}

std::string trackArgument(const std::string& fullPath)
{
    // A path like -x.mp3 becomes ./-x.mp3, while an empty path comes back unchanged.
    if (!fullPath.empty() && fullPath.front() == '-')
        return "./" + fullPath;
    return fullPath;
}

std::string buildPlayerCommand(const PlayerSettings& settings, const PlaylistEntry& entry)
{
    return settings.playerPath + ' ' + settings.playerParams + ' ' +
           quoteShellWord(trackArgument(entry.fullPath()));
}
