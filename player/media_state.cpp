/*
 * Builds the media controls' view of the player from its transport state and turns it into the
 * names, paths and change lists those controls use. mediaStateOf copies the transport's flags into
 * a MediaState snapshot. changedPlayerProperties compares two snapshots and lists the property
 * names whose values moved. The name functions map the loop and status enums to their strings and
 * back.
 */
#include "player/media_state.h"

#include "platform/file_url.h"

std::optional<NowPlaying> MediaState::currentTrack() const
{
    // A negative track index means there is no current track.
    if (track.index < 0)
        return std::nullopt;
    return track;
}

MediaState mediaStateOf(const TransportState& transport, int entryCount)
{
    MediaState state;
    // Paused wins over playing; a transport that is not paused and cannot pause keeps the status
    // MediaState starts with.
    if (transport.paused)
        state.status = PlaybackStatus::Paused;
    else if (transport.canPause())
        state.status = PlaybackStatus::Playing;
    // Next and previous share one condition, canSkip.
    state.canGoNext = transport.canSkip();
    state.canGoPrevious = transport.canSkip();
    // Play is offered whenever the list has entries, even while idle.
    state.canPlay = entryCount > 0;
    state.canSeek = transport.canSeek();
    state.volume = transport.volume;
    if (transport.mode != PlayMode::Idle)
        state.track = transport.track;
    state.loop = transport.loop;
    state.shuffle = transport.shuffle;
    return state;
}

const char* loopStatusName(LoopMode mode)
{
    switch (mode) {
    case LoopMode::Track: return "Track";
    case LoopMode::Playlist: return "Playlist";
    case LoopMode::None: break;
    }
    return "None";
}

std::optional<LoopMode> loopModeNamed(std::string_view name)
{
    // Reverses loopStatusName by trying each mode, so the two cannot drift apart; an unknown name,
    // including another case such as "track", gives nullopt.
    for (LoopMode mode : {LoopMode::None, LoopMode::Track, LoopMode::Playlist})
        if (name == loopStatusName(mode))
            return mode;
    return std::nullopt;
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

// The title tag comes first, then the song name, then the file name, each passed through the bidi
// guard.
std::string trackTitle(const NowPlaying& track, BidiGuard guard)
{
    if (!track.facts.title.empty())
        return shownOutsideText(track.facts.title, guard);
    return shownOutsideText(track.songName.empty() ? track.fileName : track.songName, guard);
}

std::int64_t positionMicroseconds(const TransportState& transport, PlayClock::time_point now)
{
    // An idle transport reports position zero without asking elapsedTime.
    if (transport.mode == PlayMode::Idle)
        return 0;
    return std::chrono::duration_cast<std::chrono::microseconds>(elapsedTime(transport, now)).count();
}

std::string fileUrlFromPath(std::string_view path)
{
    return fileurl::encode(path);
}

std::optional<std::string> pathFromFileUrl(std::string_view url)
{
    return fileurl::decode(url, fileurl::Mode::Strict);
}

std::vector<std::string> changedPlayerProperties(const MediaState& before, const MediaState& after)
{
    std::vector<std::string> changed;
    if (before.status != after.status)
        changed.emplace_back("PlaybackStatus");
    // Metadata also counts as changed when the art URL moves for a present track; with no track,
    // the art is ignored.
    if (before.currentTrack() != after.currentTrack() ||
        (after.currentTrack() && before.artUrl != after.artUrl))
        changed.emplace_back("Metadata");
    if (before.canGoNext != after.canGoNext)
        changed.emplace_back("CanGoNext");
    if (before.canGoPrevious != after.canGoPrevious)
        changed.emplace_back("CanGoPrevious");
    if (before.canPlay != after.canPlay)
        changed.emplace_back("CanPlay");
    if (before.canPause() != after.canPause())
        changed.emplace_back("CanPause");
    if (before.canSeek != after.canSeek)
        changed.emplace_back("CanSeek");
    if (before.volume != after.volume)
        changed.emplace_back("Volume");
    if (before.loop != after.loop)
        changed.emplace_back("LoopStatus");
    if (before.shuffle != after.shuffle)
        changed.emplace_back("Shuffle");
    return changed;
}
