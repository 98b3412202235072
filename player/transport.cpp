/*
 * Holds the one playback record and its subscribers, and derives every text a view shows from a
 * record: the status line, the elapsed time and the length. changeTransport is the only path here
 * that writes the record. It applies a change to a copy, compares the copy with the record, and
 * tells the subscribers only when something differs. Elapsed time is worked out from the start
 * point, the closed held spans and an open hold, never from a ticking counter.
 */
#include "player/transport.h"

#include "facts/track_facts_reader.h"
#include "playlist/playlist.h"
#include "resources/texts.h"

#include <algorithm>

#include <utility>
#include <vector>

namespace {

// Main thread only.
TransportState g_state;
// Ids only increase, so unsubscribing with an old id cannot remove a view that subscribed later.
struct Subscriber {
    int id;
    TransportView view;
};
std::vector<Subscriber> g_views;
int g_nextViewId = 1;

}  // namespace

std::string trackName(const NowPlaying& track, BidiGuard guard)
{
    return track.songName.empty() ? shownTagName(track.facts, guard) : shownOutsideText(track.songName, guard);
}

std::string playingText(const NowPlaying& track)
{
    const std::string name = trackName(track);
    if (name.empty())
        return fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "Playing \"%1\"...")),
                      {shownOutsideText(track.fileName)});
    return fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "Playing \"%1\" (%2)...")),
                  {shownOutsideText(track.fileName), name});
}

std::string playingText(int index)
{
    // The main thread writes the tables, so it reads them without the lock.
    if (index < 0 || index >= playlist.entryCount)
        return {};
    NowPlaying track;
    track.fileName = playlist.fileName[size_t(index)];
    track.songName = playlist.songName[size_t(index)];
    // The tag name once the reader has read the file, as the list item shows it.
    if (std::optional<TrackFacts> facts =
            trackFactsReader().cached(playlist.directory[size_t(index)] + track.fileName))
        track.facts = *facts;
    return playingText(track);
}

std::string plainInsteadText()
{
    return localText(QT_TRANSLATE_NOOP(
        "Quaverly", "(the player parameters do not work with mpg123 -R: no seeking, no volume)"));
}

std::string pausedText(const std::string& playingText)
{
    return fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "Paused: %1")), {playingText});
}

std::string failureText(const PlayerFailure& failure)
{
    if (failure.errorLine.empty())
        return fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "Could not play \"%1\" (exit status %2).")),
                      {shownOutsideText(failure.fileName), std::to_string(failure.exitStatus)});
    return fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "Could not play \"%1\": %2")),
                  {shownOutsideText(failure.fileName), shownOutsideText(failure.errorLine)});
}

void PlayTime::hold(PlayClock::time_point now)
{
    if (started && !heldSince)
        heldSince = now;
}

void PlayTime::resume(PlayClock::time_point now)
{
    if (!heldSince)
        return;
    // Adds the finished hold to heldBefore. A track paused from 0:30 to 0:50 and then resumed
    // loses exactly those 20 seconds in elapsedTime.
    heldBefore += now - *heldSince;
    heldSince.reset();
}

PlayClock::duration elapsedTime(const TransportState& state, PlayClock::time_point now)
{
    const PlayTime& time = state.time;
    if (!time.started)
        return {};
    // While held, the clock stops at heldSince. Example: started at t=0 with 10 s held before, now
    // t=70 s and unheld gives 60 s, capped at the known length and never below zero.
    const PlayClock::time_point until = time.heldSince ? *time.heldSince : now;
    PlayClock::duration elapsed = until - *time.started - time.heldBefore;
    elapsed = std::max(elapsed, PlayClock::duration::zero());
    if (state.track.facts.length)
        elapsed = std::min<PlayClock::duration>(elapsed, *state.track.facts.length);
    return elapsed;
}

bool playTimeRuns(const TransportState& state, PlayClock::time_point now)
{
    if (!state.playerRuns() || !state.time.started || state.time.heldSince)
        return false;
    // Once elapsed reaches a known length it is capped, so no further tick is needed even while
    // the player still runs.
    return !state.track.facts.length || elapsedTime(state, now) < *state.track.facts.length;
}

std::string statusText(const TransportState& state, PlayClock::time_point)
{
    if (state.failure)
        return failureText(*state.failure);
    // A failure outranks everything else; otherwise a record with no play mode or no announced
    // track shows the idle text.
    if (!state.canStop() || state.track.index < 0)
        return IDLE_STATUS_TEXT;
    std::string text = playingText(state.track);
    // The plain-instead note goes inside the paused wrapper, so a paused line reads "Paused:
    // Playing ... (note)".
    if (state.plainInstead)
        text += ' ' + plainInsteadText();
    if (state.paused)
        text = pausedText(text);
    return text;
}

std::string elapsedText(const TransportState& state, PlayClock::time_point now)
{
    if (!state.canStop() || state.track.index < 0 || !state.time.started)
        return {};
    // formatDuration divides by 1000, so the shown time drops partial seconds.
    return formatDuration(std::chrono::duration_cast<std::chrono::milliseconds>(elapsedTime(state, now)));
}

std::string lengthText(const TransportState& state)
{
    if (!state.canStop() || state.track.index < 0 || !state.track.facts.length)
        return {};
    return formatDuration(*state.track.facts.length);
}

const TransportState& transportState()
{
    return g_state;
}

int subscribeTransport(TransportView view)
{
    const int id = g_nextViewId++;
    g_views.push_back({id, std::move(view)});
    return id;
}

void unsubscribeTransport(int id)
{
    std::erase_if(g_views, [id](const Subscriber& s) { return s.id == id; });
}

void changeTransport(const std::function<void(TransportState&)>& change)
{
    // The change runs on a copy, so a change that leaves every field equal under the defaulted ==
    // tells no view at all.
    TransportState next = g_state;
    change(next);
    if (next == g_state)
        return;
    g_state = std::move(next);
    // A copy: a view may subscribe or unsubscribe while it is told.
    const std::vector<Subscriber> views = g_views;
    for (const Subscriber& s : views)
        s.view(g_state);
}
