// What the desktop's media controls are told about playback, as plain
// values: the state, the current track's metadata texts, file URLs built
// from a path's bytes, and which properties differ between two states.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class PlaybackStatus { Stopped, Playing, Paused };

// The track whose playing text was shown last, as it was when it started.
struct NowPlaying {
    int index = -1;  // -1: no track
    std::string fileName;
    std::string songName;
    std::string fullPath;
    bool operator==(const NowPlaying&) const = default;
};

struct MediaState {
    PlaybackStatus status = PlaybackStatus::Stopped;
    bool canGoNext = false;
    bool canGoPrevious = false;
    bool canPlay = false;
    NowPlaying track;

    // A track can be paused (or resumed) while one plays or is paused.
    bool canPause() const { return status != PlaybackStatus::Stopped; }
    // The track the metadata describes: none while stopped.
    std::optional<NowPlaying> currentTrack() const;
    bool operator==(const MediaState&) const = default;
};

// "Playing", "Paused" or "Stopped".
const char* playbackStatusName(PlaybackStatus status);

// A D-Bus object path naming the entry: "/io/github/quaverly/Quaverly/Track/N".
std::string trackObjectPath(int index);

// The song name, or the file name when the entry has none.
std::string trackTitle(const NowPlaying& track);

// The track's URL for the media controls: fileurl::encode.
std::string fileUrlFromPath(std::string_view path);

// The path a URL asked to be opened names: fileurl::decode, strictly (a
// query, a fragment, a broken escape or an escaped NUL refuse it).
std::optional<std::string> pathFromFileUrl(std::string_view url);

// The player properties whose values differ, in a fixed order.
std::vector<std::string> changedPlayerProperties(const MediaState& before, const MediaState& after);
