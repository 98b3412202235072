// What the desktop's media controls are told about playback, as plain
// values: the state, the current track's metadata texts, file URLs built
// from a path's bytes, and which properties differ between two states.
#pragma once

#include "player/transport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class PlaybackStatus { Stopped, Playing, Paused };

struct MediaState {
    PlaybackStatus status = PlaybackStatus::Stopped;
    bool canGoNext = false;
    bool canGoPrevious = false;
    bool canPlay = false;
    // A driven player runs, which can be moved in its track.
    bool canSeek = false;
    // The volume of every driven track, linear amplitude 0 to 1.
    double volume = 1.0;
    NowPlaying track;
    // The track's cover as a file: URL; empty while none is known.
    std::string artUrl;
    // The play modes, as the loop status and shuffle of the media controls.
    LoopMode loop = LoopMode::None;
    bool shuffle = false;

    // A track can be paused (or resumed) while its player runs.
    bool canPause() const { return status != PlaybackStatus::Stopped; }
    // The track the metadata describes: the one announced last while a play
    // is under way (also in the pause between two tracks); none while idle.
    std::optional<NowPlaying> currentTrack() const;
    bool operator==(const MediaState&) const = default;
};

// "Playing", "Paused" or "Stopped".
const char* playbackStatusName(PlaybackStatus status);

// The media controls' LoopStatus: "None", "Track" or "Playlist"; and the
// mode a LoopStatus names, nothing for any other text.
const char* loopStatusName(LoopMode mode);
std::optional<LoopMode> loopModeNamed(std::string_view name);

// The D-Bus object path naming the entry with this id (PlaylistEntry::id):
// "/io/github/quaverly/Quaverly/Track/N".
std::string trackObjectPath(std::uint64_t entryId);

// The state the media controls show for a transport state and the number
// of entries in the list.
MediaState mediaStateOf(const TransportState& transport, int entryCount);

// The track's title for the media controls: its tag title, else its song
// name from the database, else its file name; never with the artist, which
// has a field of its own. Shown as the guard says (display_text.h).
std::string trackTitle(const NowPlaying& track, BidiGuard guard = BidiGuard::Isolated);

// The media controls' Position at the moment now, in microseconds: the
// track's elapsed time, which stands still while it is paused; 0 while idle.
std::int64_t positionMicroseconds(const TransportState& transport, PlayClock::time_point now);

// The track's URL for the media controls: fileurl::encode.
std::string fileUrlFromPath(std::string_view path);

// The path a URL asked to be opened names: fileurl::decode, strictly (a
// query, a fragment, a broken escape or an escaped NUL refuse it).
std::optional<std::string> pathFromFileUrl(std::string_view url);

// The player properties whose values differ, in a fixed order.
std::vector<std::string> changedPlayerProperties(const MediaState& before, const MediaState& after);
