#include "player/media_state.h"

namespace {

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

std::optional<NowPlaying> MediaState::currentTrack() const
{
    if (track.index < 0)
        return std::nullopt;
    return track;
}

MediaState mediaStateOf(const TransportState& transport, int entryCount)
{
    MediaState state;
    if (transport.paused)
        state.status = PlaybackStatus::Paused;
    else if (transport.canPause())
        state.status = PlaybackStatus::Playing;
    state.canGoNext = transport.canSkip();
    state.canGoPrevious = transport.canSkip();
    state.canPlay = entryCount > 0;
    if (transport.mode != PlayMode::Idle)
        state.track = transport.track;
    return state;
}

const char* playbackStatusName(PlaybackStatus status)
{
    switch (status) {
    case PlaybackStatus::Playing: return "Playing";
    case PlaybackStatus::Paused: return "Paused";
    case PlaybackStatus::Stopped: break;
    }
    return "Stopped";
}

std::string trackObjectPath(std::uint64_t entryId)
{
    return "/io/github/quaverly/Quaverly/Track/" + std::to_string(entryId);
}

std::string trackTitle(const NowPlaying& track)
{
    return track.songName.empty() ? track.fileName : track.songName;
}

std::string fileUrlFromPath(std::string_view path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (unreserved(c) || c == '/') {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 0x0F];
        }
    }
    return url;
}

std::optional<std::string> pathFromFileUrl(std::string_view url)
{
    if (!startsWithNoCase(url, "file://"))
        return std::nullopt;
    std::string_view rest = url.substr(7);
    if (startsWithNoCase(rest, "localhost/"))
        rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/')
        return std::nullopt;  // another host, or no absolute path
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '?' || c == '#')
            return std::nullopt;
        if (c != '%') {
            path += c;
            continue;
        }
        const int high = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(rest[i + 2]) : -1;
        if (low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        path += char(high * 16 + low);
        i += 2;
    }
    return path;
}

std::vector<std::string> changedPlayerProperties(const MediaState& before, const MediaState& after)
{
    std::vector<std::string> changed;
    if (before.status != after.status)
        changed.emplace_back("PlaybackStatus");
    if (before.currentTrack() != after.currentTrack())
        changed.emplace_back("Metadata");
    if (before.canGoNext != after.canGoNext)
        changed.emplace_back("CanGoNext");
    if (before.canGoPrevious != after.canGoPrevious)
        changed.emplace_back("CanGoPrevious");
    if (before.canPlay != after.canPlay)
        changed.emplace_back("CanPlay");
    if (before.canPause() != after.canPause())
        changed.emplace_back("CanPause");
    return changed;
}
