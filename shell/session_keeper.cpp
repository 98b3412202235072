#include "shell/session_keeper.h"

#include "player/playback.h"
#include "playlist/playlist.h"
#include "playlist/playlist_store.h"
#include "playlist/playlist_window.h"
#include "playlist/split_path.h"
#include "playlist/tag_names.h"
#include "resources/texts.h"
#include "shell/main_dialog.h"
#include "shell/state_file.h"
#include "shell/state_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// Posted to the main dialog: the list has changed (once until it is handled),
// and the remembered position is due to be sought.
constexpr ULONG WM_SESSIONLISTCHANGED = WM_USER + 0x50;
constexpr ULONG WM_SESSIONSEEK = WM_USER + 0x51;

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// The place in the list: the entry that played last and where it stood.
struct Place {
    std::uint64_t entryId = 0;  // 0: none
    std::int64_t positionMs = 0;
    bool paused = false;
    // The record while the entry's time runs; the position comes from it.
    std::optional<TransportState> running;
};

// Main thread only, but for the writer, which is its own.
struct Keeper {
    bool keepsList = false;
    HWND dialog = NULLHANDLE;
    PFNWP nextListProc = nullptr;
    bool listChangePosted = false;
    // What the start read, until restoreSession takes it.
    std::optional<SessionState> toRestore;
    bool restored = false;  // restoreSession has run
    std::string loadNotice;
    // Volume and play modes are kept once they were read or changed.
    bool keepVolume = false, keepLoop = false, keepShuffle = false;
    double startVolume = 1.0;
    LoopMode startLoop = LoopMode::None;
    bool startShuffle = false;
    // The list as the state file keeps it, with the entries' ids.
    std::vector<StateEntry> entries;
    std::vector<std::uint64_t> entryIds;
    Place place;
    // The remembered place after a restore, until the first play takes it.
    std::optional<Place> resume;
    // A position to seek to once the entry's player can seek.
    std::optional<Place> seek;
    std::unique_ptr<StateWriter> writer;
};
Keeper g_keeper;

// The entries whose file was gone when the list came back, for their items
// to say so.
std::mutex g_goneLock;
std::vector<std::uint64_t> g_goneEntries;

// Gone at the restore and still gone (a file put back plays again).
bool restoredEntryGone(std::uint64_t entryId, const std::string& path)
{
    {
        std::lock_guard guard(g_goneLock);
        if (std::find(g_goneEntries.begin(), g_goneEntries.end(), entryId) == g_goneEntries.end())
            return false;
    }
    return trackFileMissing(path);
}

void readList()
{
    Keeper& k = g_keeper;
    k.entries.clear();
    k.entryIds.clear();
    for (int i = 0; i < playlist.entryCount; ++i) {
        const PlaylistEntry entry = playlist.entry(i);
        k.entries.push_back({entry.fullPath(), entry.songName});
        k.entryIds.push_back(entry.id);
    }
}

int indexOfEntry(std::uint64_t id)
{
    if (id == 0)
        return -1;
    for (int i = 0; i < playlist.entryCount; ++i)
        if (playlist.entryId[size_t(i)] == id)
            return i;
    return -1;
}

// The state as it is now; nothing when there is nothing to keep.
std::optional<StateSnapshot> snapshotNow()
{
    Keeper& k = g_keeper;
    const TransportState& record = transportState();
    StateSnapshot snapshot;
    SessionState& state = snapshot.state;
    if (k.keepVolume)
        state.volume = record.volume;
    if (k.keepLoop)
        state.loop = record.loop;
    if (k.keepShuffle)
        state.shuffle = record.shuffle;
    if (k.keepsList) {
        state.keepsList = true;
        state.entries = k.entries;
        for (size_t i = 0; i < k.entryIds.size(); ++i)
            if (k.entryIds[i] == k.place.entryId)
                state.current = int(i);
        if (state.current >= 0) {
            state.positionMs = k.place.positionMs;
            state.paused = k.place.paused;
            snapshot.running = k.place.running;
        }
    }
    // A folder launch whose volume and play modes are as at a first start
    // has nothing to keep: no file is made.
    if (!k.keepsList && !state.volume && !state.loop && !state.shuffle)
        return std::nullopt;
    return snapshot;
}

// Hands the state as it is now to the writer.
void submit()
{
    Keeper& k = g_keeper;
    if (!k.writer)
        return;
    if (std::optional<StateSnapshot> snapshot = snapshotNow())
        k.writer->submit(std::move(*snapshot));
}

bool isCurrentTrack(const TransportState& s)
{
    return (s.mode == PlayMode::Single || s.mode == PlayMode::PlayAll) && s.track.index >= 0 &&
           s.track.entryId != 0;
}

void transportChanged(const TransportState& s)
{
    Keeper& k = g_keeper;
    const PlayClock::time_point now = PlayClock::now();
    k.keepVolume = k.keepVolume || s.volume != k.startVolume;
    k.keepLoop = k.keepLoop || s.loop != k.startLoop;
    k.keepShuffle = k.keepShuffle || s.shuffle != k.startShuffle;

    if (isCurrentTrack(s)) {
        k.place.entryId = s.track.entryId;
        k.place.positionMs = duration_cast<milliseconds>(elapsedTime(s, now)).count();
        k.place.paused = s.paused;
        k.place.running.reset();
        if (playTimeRuns(s, now))
            k.place.running = s;
    } else if (k.place.running) {
        // The track stopped: its place is where it stood at this moment.
        k.place.positionMs = duration_cast<milliseconds>(elapsedTime(*k.place.running, now)).count();
        k.place.running.reset();
    }

    // Play file on the remembered entry resumes it as well.
    if (k.resume && s.mode == PlayMode::Single && s.track.entryId == k.resume->entryId) {
        k.seek = k.resume;
        k.resume.reset();
    }
    if (k.seek) {
        if (!isCurrentTrack(s) || s.track.entryId != k.seek->entryId)
            k.seek.reset();  // another track, or none: the position is for no one now
        else if (s.canSeek())
            WinPostMsg(k.dialog, WM_SESSIONSEEK, 0, 0);
    }
    if (k.keepsList || k.keepVolume || k.keepLoop || k.keepShuffle)
        submit();
}

// Sees every change of the list box, which follows every change of the
// tables, and notes the list as changed once the change is complete.
MRESULT sessionListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Keeper& k = g_keeper;
    switch (msg) {
    case LM_INSERTITEM:
    case LM_DELETEITEM:
    case LM_DELETEALL:
    case LM_SETITEMTEXT:
        if (!k.listChangePosted && WinPostMsg(k.dialog, WM_SESSIONLISTCHANGED, 0, 0))
            k.listChangePosted = true;
        break;
    default: break;
    }
    return k.nextListProc(hwnd, msg, mp1, mp2);
}

void seekToRemembered()
{
    Keeper& k = g_keeper;
    const TransportState& s = transportState();
    if (!k.seek || !isCurrentTrack(s) || s.track.entryId != k.seek->entryId || !s.canSeek())
        return;
    const Place place = *k.seek;
    k.seek.reset();
    seekTrackTo(milliseconds(place.positionMs));
}

std::string loadNoticeText(const StateFileLoad& load)
{
    switch (load.outcome) {
    case StateFileLoad::Outcome::SetAside:
        return fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "The saved session was damaged and is set aside as \"%1\".")),
                      {load.setAsideAs});
    case StateFileLoad::Outcome::Unreadable:
        return fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "The saved session cannot be read: %1")),
                      {load.reason});
    default: return {};
    }
}

// Reads the state file and applies the volume and the play modes; a list
// waits for restoreSession. What could not be read is told there.
void loadState()
{
    Keeper& k = g_keeper;
    const StateFileLoad load = loadStateFile(STATE_FILE);
    k.loadNotice = loadNoticeText(load);
    if (!k.loadNotice.empty())
        std::fprintf(stderr, "Quaverly: %s\n", k.loadNotice.c_str());
    if (load.outcome == StateFileLoad::Outcome::Read) {
        const SessionState& state = load.state;
        if (state.volume)
            setPlayerVolume(*state.volume);
        if (state.loop)
            setLoopMode(*state.loop);
        if (state.shuffle)
            setShuffle(*state.shuffle);
        k.keepVolume = state.volume.has_value();
        k.keepLoop = state.loop.has_value();
        k.keepShuffle = state.shuffle.has_value();
        if (k.keepsList && state.keepsList && !state.entries.empty())
            k.toRestore = state;
    }
    const TransportState& record = transportState();
    k.startVolume = record.volume;
    k.startLoop = record.loop;
    k.startShuffle = record.shuffle;
}

}  // namespace

void startSessionKeeper(bool keepsList)
{
    Keeper& k = g_keeper;
    // A keeper started again (a test's next dialog) starts afresh.
    if (k.writer)
        k.writer->finish();
    k = Keeper{};
    k.keepsList = keepsList;
    {
        std::lock_guard guard(g_goneLock);
        g_goneEntries.clear();
    }
    // A folder launch's file holds at most the volume and the play modes:
    // applied at once. The desktop launch's, with its list, is read after
    // the first paint, so the window shows as soon as without one.
    if (!keepsList)
        loadState();
    k.writer = std::make_unique<StateWriter>(
        [](const SessionState& state) { return saveStateFile(STATE_FILE, state); });
}

bool sessionToRestore()
{
    const Keeper& k = g_keeper;
    return k.writer && k.keepsList && !k.restored;
}

void connectSessionKeeper(HWND dialog)
{
    Keeper& k = g_keeper;
    if (!k.writer)
        return;  // not started: a test's dialog without a keeper
    k.dialog = dialog;
    k.nextListProc = WinSubclassWindow(hwndList, sessionListProc);
    static bool subscribed = false;
    if (!subscribed) {
        subscribeTransport(transportChanged);
        subscribed = true;
    }
}

void restoreSession()
{
    Keeper& k = g_keeper;
    if (sessionToRestore()) {
        k.restored = true;
        loadState();
    }
    if (!k.loadNotice.empty()) {
        setStatusText(k.loadNotice.c_str());
        k.loadNotice.clear();
    }
    if (!k.toRestore)
        return;
    const SessionState state = std::move(*k.toRestore);
    k.toRestore.reset();
    std::vector<std::uint64_t> gone;
    for (const StateEntry& entry : state.entries) {
        const auto [directory, fileName] = splitPath(entry.path);
        if (addEntry(fileName, entry.songName, directory) == AddResult::Added && trackFileMissing(entry.path))
            gone.push_back(playlist.entryId[size_t(playlist.entryCount - 1)]);
    }
    {
        std::lock_guard guard(g_goneLock);
        g_goneEntries = std::move(gone);
    }
    setGoneFileCheck(restoredEntryGone);
    // Their items say so.
    for (int i = 0; i < playlist.entryCount; ++i) {
        const PlaylistEntry entry = playlist.entry(i);
        if (entryFileGone(entry))
            showItemDetails(hwndList, i, entry);
    }
    readList();
    if (state.current >= 0 && state.current < playlist.entryCount) {
        // As the user would select it: the header shows it, Play file plays it.
        WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(USHORT(state.current)), MPFROMSHORT(TRUE));
        k.place = Place{playlist.entryId[size_t(state.current)], state.positionMs, state.paused, {}};
        k.resume = k.place;
    }
    // The file holds this already: nothing to write until something changes.
    if (std::optional<StateSnapshot> snapshot = snapshotNow())
        k.writer->assumeWritten(std::move(*snapshot));
}

void sessionPlayList()
{
    Keeper& k = g_keeper;
    if (!k.resume) {
        playList();
        return;
    }
    const Place place = *k.resume;
    k.resume.reset();
    const int index = indexOfEntry(place.entryId);
    if (index < 0) {
        playList();
        return;
    }
    k.seek = place;
    playListFrom(index);
}

bool isSessionNotice(ULONG msg)
{
    return msg == WM_SESSIONLISTCHANGED || msg == WM_SESSIONSEEK;
}

MRESULT sessionNotice(ULONG msg, MPARAM, MPARAM)
{
    Keeper& k = g_keeper;
    if (msg == WM_SESSIONLISTCHANGED) {
        k.listChangePosted = false;
        if (k.keepsList) {
            readList();
            submit();
        }
    } else if (msg == WM_SESSIONSEEK) {
        seekToRemembered();
    }
    return 0;
}

void finishSessionKeeper()
{
    Keeper& k = g_keeper;
    if (!k.writer)
        return;
    // A list change still queued is taken in before the last write.
    if (k.keepsList && k.listChangePosted) {
        readList();
        submit();
    }
    k.writer->finish();
}
