#include "player/transport.h"

#include "playlist/playlist.h"
#include "resources/texts.h"

#include <utility>
#include <vector>

PlaybackState playback;

namespace {

// Main thread only.
TransportState g_state;
struct Subscriber {
    int id;
    TransportView view;
};
std::vector<Subscriber> g_views;
int g_nextViewId = 1;

}  // namespace

std::string playingText(const NowPlaying& track)
{
    if (track.songName.empty())
        return fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "Playing \"%1\"...")), {track.fileName});
    return fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "Playing \"%1\" (%2)...")),
                  {track.fileName, track.songName});
}

std::string playingText(int index)
{
    // The main thread writes the tables, so it reads them without the lock.
    if (index < 0 || index >= playlist.entryCount)
        return {};
    NowPlaying track;
    track.fileName = playlist.fileName[size_t(index)];
    track.songName = playlist.songName[size_t(index)];
    return playingText(track);
}

std::string pausedText(const std::string& playingText)
{
    return fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "Paused: %1")), {playingText});
}

std::string statusText(const TransportState& state)
{
    if (!state.canStop() || state.track.index < 0)
        return IDLE_STATUS_TEXT;
    const std::string playing = playingText(state.track);
    return state.paused ? pausedText(playing) : playing;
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
