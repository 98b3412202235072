#include "player/player_driver_choice.h"

#include "platform/dos/session_protocol.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>
#include <string_view>
#include <vector>

namespace {

std::string_view fileNameOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// mpg123's options that keep working under -R: those that take a value
// (as the next word, or after "=" for the long ones), and plain switches.
constexpr std::array<std::string_view, 14> WITH_VALUE = {
    "-o", "--output", "-a", "--audiodevice", "-g", "--gain", "-f", "--scale",
    "-b", "--buffer", "-r", "--rate", "-e", "--encoding"};
constexpr std::array<std::string_view, 20> SWITCHES = {
    "-m", "--mono", "--stereo", "-0", "--single0", "-1", "--single1", "-2", "--2to1",
    "-4", "--4to1", "-q", "--quiet", "--gapless", "--no-gapless", "--8bit", "--float",
    "--no-resync", "--ignore-mime", "--no-icy-meta"};
constexpr std::array<std::string_view, 2> LONG_WITH_VALUE_PREFIXES = {"--preload=", "--pitch="};

bool isOneOf(std::string_view word, auto& list)
{
    return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// Words split as the shell would split plain words; false when the text
// holds anything the shell would read otherwise (quotes, expansions, ...).
bool plainWords(const std::string& text, std::vector<std::string_view>& words)
{
    static constexpr std::string_view SPECIAL = "'\"\\$`;&|<>()*?[]{}~#=\r\n";
    std::string_view rest = text;
    for (;;) {
        const size_t at = rest.find_first_not_of(" \t");
        if (at == std::string_view::npos)
            return true;
        rest.remove_prefix(at);
        const size_t end = rest.find_first_of(" \t");
        std::string_view word = rest.substr(0, end);
        // "=" only inside a long option's value ("--output=alsa").
        for (char c : word)
            if (SPECIAL.find(c) != std::string_view::npos &&
                !(c == '=' && word.starts_with("--") && word.find('=') > 2))
                return false;
        words.push_back(word);
        if (end == std::string_view::npos)
            return true;
        rest.remove_prefix(end);
    }
}

}  // namespace

bool mpg123ParametersFitRemoteMode(const std::string& parameters)
{
    std::vector<std::string_view> words;
    if (!plainWords(parameters, words))
        return false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (isOneOf(word, SWITCHES))
            continue;
        if (isOneOf(word, WITH_VALUE)) {
            if (++i >= words.size() || words[i].starts_with("-"))
                return false;
            continue;
        }
        const size_t equals = word.find('=');
        if (word.starts_with("--") && equals != std::string_view::npos &&
            (isOneOf(word.substr(0, equals), WITH_VALUE) ||
             std::any_of(LONG_WITH_VALUE_PREFIXES.begin(), LONG_WITH_VALUE_PREFIXES.end(),
                         [&](std::string_view p) { return word.starts_with(p); })))
            continue;
        return false;
    }
    return true;
}

DriverChoice chooseDriver(const PlayerSettings& settings)
{
    const std::string_view name = fileNameOf(settings.playerPath);
    if (name == "mpg123") {
        if (mpg123ParametersFitRemoteMode(settings.playerParams))
            return {DriverKind::Mpg123, false};
        return {DriverKind::Plain, true};
    }
    if (name == "mpv")
        return {DriverKind::Mpv, false};
    return {};
}

std::string mpg123RemoteCommand(const PlayerSettings& settings)
{
    return settings.playerPath + ' ' + settings.playerParams + " -R";
}

double mpvVolumeFor(double linear)
{
    // To a thousandth, which no ear tells apart: 0.125 gives 50, not 49.99...
    return std::round(100000.0 * std::cbrt(std::clamp(linear, 0.0, 1.0))) / 1000.0;
}

std::string mpvDrivenCommand(const PlayerSettings& settings, const std::string& fullPath,
                             double volume)
{
    // Written without the locale, which may have a decimal comma.
    char volumeText[32];
    const auto written = std::to_chars(volumeText, volumeText + sizeof volumeText - 1,
                                       mpvVolumeFor(volume), std::chars_format::fixed, 3);
    *written.ptr = '\0';
    // Quiet but for errors (the parameters may say otherwise); after the
    // parameters, what the driver relies on: no window, the channel, one
    // track that ends the player at its end, and the volume to start at.
    return settings.playerPath + " --msg-level=all=error " + settings.playerParams +
           " --no-video --input-terminal=no --input-ipc-client=fd://" +
           std::to_string(supervisor::PLAYER_CHANNEL_DESCRIPTOR) +
           " --idle=no --keep-open=no --loop-file=no --loop-playlist=no --pause=no"
           " --resume-playback=no --save-position-on-quit=no --volume=" +
           volumeText + " -- " + quoteShellWord(fullPath);
}
