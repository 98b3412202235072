// What plays: one record of the playback, owned by the main thread, and one
// change signal. The transport commands (player/playback.h) and the notices
// of the play-all worker and of a single play's watcher are its only writers;
// the main dialog's buttons and status line and the desktop's media controls
// are views that subscribe to the signal and draw everything from the record.
// A view never reads state back from a widget.
#pragma once

#include "facts/track_facts.h"
#include "platform/os2def.h"
#include "player/display_text.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

enum class PlayMode {
    Idle,      // nothing plays
    Single,    // one file, started by Play file, whose player still runs
    PlayAll,   // the play-all worker runs (a track, or the pause between two)
};

// How a play-all goes on when a track or the list is done: on to the next
// entry and, after the last, to its end (None); the same entry again
// (Track); the top of the list again after the last (Playlist).
enum class LoopMode { None, Track, Playlist };

// The track whose playing text was shown last, as it was when it started.
struct NowPlaying {
    int index = -1;  // its entry's position then; -1: no track
    std::uint64_t entryId = 0;  // names its entry for as long as the entry exists
    std::string fileName;
    std::string songName;
    std::string fullPath;
    // Its file's title, artist, album and length, as known when it started.
    TrackFacts facts;
    bool operator==(const NowPlaying&) const = default;
};

// The playing time is kept on the steady clock, which no clock setting moves.
using PlayClock = std::chrono::steady_clock;

// When the current track's player started and how long it was held, so its
// elapsed time can be worked out for any moment without a ticking counter.
struct PlayTime {
    std::optional<PlayClock::time_point> started;  // none until its player runs
    PlayClock::duration heldBefore{};  // the paused spans that are over
    // Held from here on: paused, or its player has ended; none while it plays.
    std::optional<PlayClock::time_point> heldSince;
    bool operator==(const PlayTime&) const = default;

    // The time stands still from now on (a pause, or its player's end); a
    // time already held or not yet started stays as it is.
    void hold(PlayClock::time_point now);
    // It runs on from now; the span it was held does not count.
    void resume(PlayClock::time_point now);
};

// How a track's player ended when Quaverly did not end it: the player's exit
// status and the last line it wrote to its standard error.
struct PlayerFailure {
    std::string fileName;  // the track's
    USHORT exitStatus = 0;  // as the end notice gives it: 128 + a signal's number for a signal
    std::string errorLine;  // empty when it wrote none
    bool operator==(const PlayerFailure&) const = default;
};

// Everything a view shows of the playback. Main thread only.
struct TransportState {
    PlayMode mode = PlayMode::Idle;
    // The track announced last; none while idle.
    NowPlaying track;
    // The current track's session while its player runs: from its start to
    // its end notice, or until Stop, Next or Prev ends it. 0 while no player
    // runs (idle, the pause between two tracks, a track being started).
    ULONG session = 0;
    // The running player is held where it stands.
    bool paused = false;
    // The current track's time; cleared when another track is announced.
    PlayTime time;
    // The last track ended with a failure of its player; shown until the
    // next track is announced or the next play begins.
    std::optional<PlayerFailure> failure;
    // The current track's player is run by a driver that talks to it: it
    // can seek, set its volume and report its position. False for a plain
    // player command and while no player runs.
    bool driven = false;
    // The track plays by the plain command although its player has a
    // driver, for the player parameters do not suit it: the status line
    // says so, for the first such track after the parameters changed.
    bool plainInstead = false;
    // Counts the seeks the player has confirmed, so a view can tell each
    // one (the media controls' Seeked signal).
    std::uint64_t seekCount = 0;
    // The loudness every driven track starts at and is set to: linear
    // amplitude, 0 silent to 1 as the file is. Kept across tracks.
    double volume = 1.0;
    // The play modes of a play-all.
    LoopMode loop = LoopMode::None;
    bool shuffle = false;
    bool operator==(const TransportState&) const = default;

    bool playerRuns() const { return session != 0; }
    // Stop is enabled while something plays; Next and Prev during a play-all.
    bool canStop() const { return mode == PlayMode::Single || mode == PlayMode::PlayAll; }
    bool canSkip() const { return mode == PlayMode::PlayAll; }
    // A pause can take effect only on a player that runs.
    bool canPause() const { return canStop() && playerRuns(); }
    // Seeking needs a driven player that runs.
    bool canSeek() const { return canPause() && driven; }
};

// The status line for a state: the idle text, a failed track's text, or the
// track's playing text (after "Paused: " while paused). The time has a
// place of its own (elapsedText, lengthText), so the line changes only
// with the record; now is not needed for it.
std::string statusText(const TransportState& state, PlayClock::time_point now);

// The current track's elapsed time at the moment now, "1:23" (or
// "1:02:03"), once its player has started; empty while nothing plays.
std::string elapsedText(const TransportState& state, PlayClock::time_point now);
// The current track's length, "4:05"; empty while nothing plays or when its
// length is not known.
std::string lengthText(const TransportState& state);

// The time the current track has played at the moment now: since its player
// started, less the spans it was held, never beyond its length; zero before
// its player starts.
PlayClock::duration elapsedTime(const TransportState& state, PlayClock::time_point now);

// Whether the elapsed time moves: a player runs, unheld, short of the
// track's length. Only then does the status line need a tick.
bool playTimeRuns(const TransportState& state, PlayClock::time_point now);

// The track's name for its playing text and the media controls: the song
// name from the database, else the name its tags give; empty when neither.
// Shown as the guard says (display_text.h).
std::string trackName(const NowPlaying& track, BidiGuard guard = BidiGuard::Isolated);

// "Playing \"FILE\" (NAME)..." or "Playing \"FILE\"..." (NAME: trackName).
std::string playingText(const NowPlaying& track);
// The same for entry index of the playlist as it is now; empty for no
// entry. Main thread.
std::string playingText(int index);
// What the status line adds for a track played by the plain command
// instead of the driver.
std::string plainInsteadText();
// "Paused: " and the playing text.
std::string pausedText(const std::string& playingText);
// The status line after a failure: "Could not play \"FILE\": LINE", or the
// exit status when the player wrote no line.
std::string failureText(const PlayerFailure& failure);

// ---- The record and its signal (main thread) ------------------------------------

const TransportState& transportState();

// Called on the main thread after every change of the record, in the order
// of subscription, with the record as it is now. Returns an id for
// unsubscribeTransport.
using TransportView = std::function<void(const TransportState&)>;
int subscribeTransport(TransportView view);
void unsubscribeTransport(int id);

// Changes the record; the views are told once, and only when it changed.
void changeTransport(const std::function<void(TransportState&)>& change);
