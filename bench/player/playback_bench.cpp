// Measures the play-all worker on the real main dialog with a fake player:
//  - the gap between one track's end and the next one's start beyond the
//    designed pause (1000 ms) and beep (100 ms),
//  - how long Stop keeps the main thread, during a track and in the pause,
//  - the CPU time the worker (and every other thread but the main one)
//    takes while a track plays, and that of the session's supervisor
//    process.
// Run: bench_player [TRACKS]. Prints the figures; asserts nothing.
#include "platform/doscalls.h"
#include "player/playback.h"
#include "player/player_command.h"
#include "player/player_session.h"
#include "player/worker_hand_over.h"
#include "playlist/playlist.h"
#include "playlist/playlist_store.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"
#include "shell/settings.h"
#include "support/gui_helpers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string g_dir;
std::string g_log;

struct Stamp {
    std::string kind;
    long long ns;
};

std::vector<Stamp> stamps()
{
    std::vector<Stamp> all;
    std::ifstream in(g_log);
    Stamp s;
    while (in >> s.kind >> s.ns)
        all.push_back(s);
    return all;
}

size_t count(const char* kind)
{
    size_t n = 0;
    for (const Stamp& s : stamps())
        n += s.kind == kind;
    return n;
}

void usePlayer(long trackMs)
{
    std::lock_guard guard(settingsLock());
    settings.playerPath = FAKE_PLAYER_PATH;
    settings.playerParams = g_log + " " + std::to_string(trackMs);
}

bool workerEnded()
{
    TID tid = workerHandOver().workerThread();
    return transportState().mode != PlayMode::PlayAll &&
           DosWaitThread(&tid, DCWW_NOWAIT) != ERROR_INTERRUPT;
}

void press(ULONG id) { WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(USHORT(id)), 0); }

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void report(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-58s min %8.2f  median %8.2f  max %8.2f ms  (n=%zu)\n", what, values.front(),
                values[values.size() / 2], values.back(), values.size());
}

// CPU time in nanoseconds of every thread of this process, by thread id.
std::map<int, long long> threadCpu()
{
    std::map<int, long long> cpu;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* e = tasks ? readdir(tasks) : nullptr) {
        const int tid = std::atoi(e->d_name);
        if (tid <= 0)
            continue;
        std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/schedstat");
        long long ns = 0;
        if (in >> ns)
            cpu[tid] = ns;
    }
    if (tasks)
        closedir(tasks);
    return cpu;
}

// The gap between tracks, from the fake player's stamps of a play-all of
// short tracks that ran in the dialog's own loop.
void reportGaps()
{
    std::vector<double> gaps;
    auto all = stamps();
    for (size_t i = 0; i + 1 < all.size(); ++i)
        if (all[i].kind == "end" && all[i + 1].kind == "start")
            gaps.push_back(double(all[i + 1].ns - all[i].ns) / 1e6 - 1100.0);
    if (!gaps.empty())
        report("track end -> next start, beyond pause 1000 + beep 100", gaps);
}

// Of the gap, what starting the player takes: from the session start call
// to the player's first stamp (the shell and the player's own start-up).
void measurePlayerStartup()
{
    std::vector<double> startups;
    for (int i = 0; i < 10; ++i) {
        fs::remove(g_log);
        timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        const long long before = ts.tv_sec * 1000000000LL + ts.tv_nsec;
        const std::string command = std::string(FAKE_PLAYER_PATH) + " " + g_log + " 1 " +
                                    quoteShellWord(g_dir + "/music/t0.mp3");
        startPlayerSessionQuietly(command);
        gui::waitUntil([] { return count("end") == 1; });
        startups.push_back(double(stamps().front().ns - before) / 1e6);
    }
    report("of it: session start call -> player running", startups);
}

// The beep alone, as the main thread makes it before each track.
void measureBeep()
{
    std::vector<double> beeps;
    for (int i = 0; i < 5; ++i) {
        auto t0 = Clock::now();
        DosBeep(500, 100);
        beeps.push_back(ms(Clock::now() - t0));
    }
    report("the beep (designed 100)", beeps);
}

void measureStop(int runs)
{
    std::vector<double> duringTrack, duringPause;
    for (int r = 0; r < runs; ++r) {
        fs::remove(g_log);
        usePlayer(0);  // plays until stopped
        press(ID_PLAYLIST);
        gui::waitUntil([] { return count("start") == 1; });
        gui::pump(50);
        auto t0 = Clock::now();
        press(ID_STOP);
        duringTrack.push_back(ms(Clock::now() - t0));

        fs::remove(g_log);
        usePlayer(100);
        press(ID_PLAYLIST);
        gui::waitUntil([] { return count("end") == 1; });
        gui::pump(100 + 50 * r);  // somewhere in the pause
        t0 = Clock::now();
        press(ID_STOP);
        duringPause.push_back(ms(Clock::now() - t0));
    }
    report("Stop during a track (main thread kept)", duringTrack);
    report("Stop during the pause (main thread kept)", duringPause);
}

// CPU time in clock ticks (user + system) of a process.
long long processCpuTicks(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t paren = line.rfind(')');
    if (paren == std::string::npos)
        return -1;
    std::istringstream rest(line.substr(paren + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::atoll(field.c_str());
        if (i == 15)
            stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

int parentOf(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t paren = line.rfind(')');
    int ppid = 0;
    char state;
    if (paren != std::string::npos)
        std::istringstream(line.substr(paren + 2)) >> state >> ppid;
    return ppid;
}

void measureWorkerCpu()
{
    fs::remove(g_log);
    usePlayer(0);
    const auto before = threadCpu();
    press(ID_PLAYLIST);
    gui::waitUntil([] { return count("start") == 1; });
    gui::pump(200);  // the start is over; only the track plays now
    const int supervisor = parentOf(int(workerHandOver().currentSession().pid));
    const long long supervisorBefore = processCpuTicks(supervisor);
    const auto start = threadCpu();
    const auto t0 = Clock::now();
    // The main thread idles in the dialog's own loop meanwhile.
    bool done = false;
    gui::soon([&] { done = true; }, 3000);
    gui::waitUntil([&] { return done; }, 10000);
    const auto end = threadCpu();
    const long long supervisorTicks = processCpuTicks(supervisor) - supervisorBefore;
    const double seconds = ms(Clock::now() - t0) / 1000;
    press(ID_STOP);
    const int mainTid = getpid();
    double others = 0;
    for (const auto& [tid, ns] : end) {
        if (tid == mainTid || !start.contains(tid))
            continue;
        const double used = double(ns - start.at(tid)) / 1e6;
        others += used;
        std::printf("  thread %d%s: %.4f ms CPU in %.2f s\n", tid,
                    before.contains(tid) ? "" : " (started by Play list)", used, seconds);
    }
    std::printf("%-58s %.4f ms per second\n", "CPU of all threads but the main one, track playing",
                others / seconds);
    std::printf("%-58s %.4f ms per second\n", "CPU of the session's supervisor, track playing",
                double(supervisorTicks) * 1000.0 / double(sysconf(_SC_CLK_TCK)) / seconds);
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!pmInitPlatform(argc, argv))
        return 2;
    const int tracks = argc > 1 ? std::max(2, std::atoi(argv[1])) : 8;
    char pattern[] = "/tmp/quaverly-bench-XXXXXX";
    g_dir = mkdtemp(pattern);
    g_log = g_dir + "/log";
    fs::create_directory(g_dir + "/music");

    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    gui::when([] { return hwndMain && WinIsWindowVisible(hwndMain); }, [tracks] {
        // The files exist (empty: the fake reads none), for a track whose
        // file cannot be found is not played.
        for (int i = 0; i < tracks; ++i) {
            std::ofstream(g_dir + "/music/t" + std::to_string(i) + ".mp3");
            addEntry("t" + std::to_string(i) + ".mp3", "", g_dir + "/music/");
        }
        usePlayer(200);
        press(ID_PLAYLIST);
        // The play-all runs in the dialog's own loop, which takes the
        // worker's notices as the program does.
        gui::when(workerEnded, [] {
            reportGaps();
            measurePlayerStartup();
            measureBeep();
            measureStop(5);
            measureWorkerCpu();
            WinSendMsg(hwndMain, WM_CLOSE, 0, 0);
        }, 120000);
    });
    WinDlgBox(HWND_DESKTOP, NULLHANDLE, mainDialogProc, NULLHANDLE, DLG_MAIN, nullptr);
    DosStopAllSessions();
    fs::remove_all(g_dir);
    return 0;
}
