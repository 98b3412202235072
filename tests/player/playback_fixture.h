// The real main dialog with a fake player: a script that notes when each
// track starts and ends and plays until the test lets it end, so the tests
// decide when every track is over.
#pragma once

#include "platform/doscalls.h"
#include "player/playback.h"
#include "player/player_session.h"
#include "player/worker_hand_over.h"
#include "playlist/playlist.h"
#include "playlist/playlist_store.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"
#include "shell/settings.h"
#include "support/gui_helpers.h"
#include "support/main_dialog_fixture.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace playertest {

// Notes "start NAME PID NANOSECONDS" when it starts and the same with "end"
// when the file "<track>.end" appears (which it removes). A stopped player
// notes nothing: its whole group is killed.
inline const char* const FAKE_PLAYER = R"SH(#!/bin/sh
for track; do :; done
log=${0%/*}/events
echo "start ${track##*/} $$ $(date +%s%N)" >> "$log"
while [ ! -e "$track.end" ]; do sleep 0.01; done
rm -f "$track.end"
echo "end ${track##*/} $$ $(date +%s%N)" >> "$log"
)SH";

struct Event {
    std::string kind;  // "start" or "end"
    std::string name;  // the track's file name
    pid_t pid = 0;
    long long ns = 0;  // wall clock
};

// Whether the process runs (a zombie has ended).
inline bool processRuns(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] != 'Z';
}

// The processes whose parent is this process, zombies included.
inline std::vector<pid_t> childProcesses()
{
    std::vector<pid_t> children;
    DIR* proc = ::opendir("/proc");
    while (dirent* e = proc ? ::readdir(proc) : nullptr) {
        const pid_t pid = ::atoi(e->d_name);
        if (pid <= 0)
            continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const size_t paren = line.rfind(')');
        if (paren == std::string::npos)
            continue;
        std::istringstream rest(line.substr(paren + 2));
        char state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == ::getpid())
            children.push_back(pid);
    }
    if (proc)
        ::closedir(proc);
    return children;
}

// Answers every "Error!" box that shows, noting its text.
class ErrorBoxes {
public:
    ErrorBoxes()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible() && box->windowTitle() == "Error!" &&
                    !box->buttons().isEmpty()) {
                    texts_.push_back(box->text().toStdString());
                    box->buttons().front()->click();
                }
            }
        });
        timer_.start();
    }
    const std::vector<std::string>& texts() const { return texts_; }

private:
    QTimer timer_;
    std::vector<std::string> texts_;
};

class PlaybackTest : public MainDialogTest {
protected:
    void SetUp() override
    {
        ::alarm(60);  // a hanging test ends the program instead of waiting for ever
        MainDialogTest::SetUp();
        std::filesystem::create_directory(musicDir);
        std::ofstream(dir.file("fake-player")) << FAKE_PLAYER;
        ::chmod(dir.file("fake-player").c_str(), 0755);
        usePlayer(dir.file("fake-player"), "");
    }

    void TearDown() override
    {
        endAllPlaying();
        DosStopAllSessions();
        workerHandOver().prepareWorker(0);
        MainDialogTest::TearDown();
        ::alarm(0);
    }

    static void usePlayer(const std::string& path, const std::string& params)
    {
        std::lock_guard guard(settingsLock());
        settings.playerPath = path;
        settings.playerParams = params;
    }

    // Entries "name" in the music directory, with the song names given; each
    // file exists (empty: the fake player reads none of it), for a track
    // whose file cannot be found is not played.
    void addTracks(const std::vector<std::pair<std::string, std::string>>& tracks)
    {
        for (const auto& [name, song] : tracks) {
            if (!std::filesystem::exists(musicDir + "/" + name))
                std::ofstream(musicDir + "/" + name);
            addEntry(name, song, musicDir + "/");
        }
    }

    static void press(ULONG id) { WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(USHORT(id)), 0); }
    static void menu(ULONG id) { WinSendMsg(hwndList, WM_COMMAND, MPFROMSHORT(USHORT(id)), 0); }
    static bool transportEnabled() { return enabled(ID_NEXT) && enabled(ID_PREV) && enabled(ID_STOP); }
    static bool transportDisabled() { return !enabled(ID_NEXT) && !enabled(ID_PREV) && !enabled(ID_STOP); }
    static std::string status() { return text(ID_STATUS); }
    // The status line up to its "...": what a track's playing text says,
    // whatever may follow it.
    static std::string statusWithoutTime()
    {
        const std::string line = status();
        const size_t dots = line.rfind("...");
        return dots == std::string::npos ? line : line.substr(0, dots + 3);
    }
    static PlayMode mode() { return transportState().mode; }

    std::vector<Event> events() const
    {
        std::vector<Event> all;
        std::ifstream log(dir.file("events"));
        Event e;
        while (log >> e.kind >> e.name >> e.pid >> e.ns)
            all.push_back(e);
        return all;
    }

    std::vector<std::string> started() const
    {
        std::vector<std::string> names;
        for (const Event& e : events())
            if (e.kind == "start")
                names.push_back(e.name);
        return names;
    }

    // The n-th (from 1) event of the kind for the track.
    std::optional<Event> find(const std::string& kind, const std::string& name, int n = 1) const
    {
        for (const Event& e : events())
            if (e.kind == kind && e.name == name && --n == 0)
                return e;
        return std::nullopt;
    }

    // Players that run now, from this test's starts.
    int playersRunning() const
    {
        int running = 0;
        for (const Event& e : events())
            if (e.kind == "start" && processRuns(e.pid))
                ++running;
        return running;
    }

    // Pumps the loop (serving the worker's sends) until pred holds, noting
    // the most players that ever ran at once.
    bool waitFor(const std::function<bool()>& pred, int timeoutMs = 10000)
    {
        return gui::waitUntil([&] {
            mostAtOnce = std::max(mostAtOnce, playersRunning());
            return pred();
        }, timeoutMs);
    }

    // Pumps for a while, for checks that nothing more happens.
    void idle(int ms) { waitFor([] { return false; }, ms); }

    // Waits for the next start and gives its track's name. The player may run
    // a moment before its session is recorded as the current one; the wait
    // lasts until it is, as a user's next click comes after that moment.
    std::string nextStart()
    {
        const size_t before = startsSeen;
        if (!waitFor([&] { return started().size() > before; }))
            return "(none)";
        std::vector<Event> starts;
        for (const Event& e : events())
            if (e.kind == "start")
                starts.push_back(e);
        const Event& start = starts[startsSeen++];
        // A play-all's player counts as running once the worker's notice of
        // its start has been taken, as a desktop sees it (Playing).
        waitFor([&] {
            const pid_t group = ::getpgid(start.pid);
            if (group < 0)
                return true;  // gone
            return ULONG(group) == workerHandOver().currentSession().pid &&
                   (mode() != PlayMode::PlayAll || transportState().playerRuns());
        });
        return start.name;
    }

    void finish(const std::string& name) { std::ofstream(musicDir + "/" + name + ".end"); }

    // Whether the latest player of the track has gone without ending by itself.
    bool wasStopped(const std::string& name) const
    {
        std::optional<Event> last;
        for (const Event& e : events())
            if (e.kind == "start" && e.name == name)
                last = e;
        if (!last || processRuns(last->pid))
            return false;
        for (const Event& e : events())
            if (e.kind == "end" && e.pid == last->pid)
                return false;
        return true;
    }

    // A stopped player's group is killed as its session ends; the kill
    // takes effect a moment later.
    bool stoppedSoon(const std::string& name)
    {
        return waitFor([&] { return wasStopped(name); }, 2000);
    }

    static bool workerEnded()
    {
        TID tid = workerHandOver().workerThread();
        return transportState().mode != PlayMode::PlayAll &&
               DosWaitThread(&tid, DCWW_NOWAIT) != ERROR_INTERRUPT;
    }

    std::string musicDir = dir.file("music");
    size_t startsSeen = 0;
    int mostAtOnce = 0;
};

}  // namespace playertest
