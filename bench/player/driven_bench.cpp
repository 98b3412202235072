// Measures the player drivers on the real main dialog (offscreen) with the
// real players on MP3s made by lame, against a plain player command:
//  - a seek: seekTrackTo to the record counting the player's confirmation
//    (mpg123's @J, mpv's seek event), median of 50, for each driver;
//  - while a track plays: the context switches (all threads) and the CPU
//    time of this process over a span, plain stand-in against each driver;
//  - Stop during a track (how long it keeps the main thread), and the gap
//    between one track's end and the next one's start beyond the pause and
//    the beep, for each.
// Run: bench_player_driven [SECONDS]. mpg123 uses OpenAL's null output
// (a time-keeping output); mpv --ao=null. Prints the figures; asserts nothing.
#include "platform/doscalls.h"
#include "player/playback.h"
#include "playlist/playlist.h"
#include "playlist/playlist_store.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"
#include "shell/settings.h"
#include "support/gui_helpers.h"
#include "support/mp3_maker.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono;

namespace {

std::string g_dir;
double g_seconds = 10;

struct Player {
    const char* name;
    std::string path;
    std::string params;
};

void use(const Player& p)
{
    std::lock_guard guard(settingsLock());
    settings.playerPath = p.path;
    settings.playerParams = p.params;
}

void press(ULONG id) { WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(USHORT(id)), 0); }
double ms(Clock::duration d) { return duration<double, std::milli>(d).count(); }

void report(const std::string& what, std::vector<double> values)
{
    if (values.empty()) {
        std::printf("%-62s (no figures)\n", what.c_str());
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("%-62s min %8.2f  median %8.2f  max %8.2f ms  (n=%zu)\n", what.c_str(),
                values.front(), values[values.size() / 2], values.back(), values.size());
}

// Voluntary and involuntary context switches of this process, threads that
// have ended included.
long long contextSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

double processCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void playEntry(int index)
{
    WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(USHORT(index)), MPFROMSHORT(TRUE));
    press(ID_PLAYFILE);
}

double elapsedSeconds()
{
    return duration<double>(elapsedTime(transportState(), PlayClock::now())).count();
}

void measureSeeks(const Player& p, int longTrack)
{
    use(p);
    playEntry(longTrack);
    if (!gui::waitUntil([] { return transportState().canSeek() && elapsedSeconds() > 0.5; }, 10000)) {
        std::printf("%s: no driven track\n", p.name);
        return;
    }
    std::vector<double> seeks;
    for (int i = 0; i < 50; ++i) {
        const std::uint64_t before = transportState().seekCount;
        const auto t0 = Clock::now();
        seekTrackTo(seconds(5 + (i % 10) * 2));
        if (!gui::waitUntil([before] { return transportState().seekCount > before; }, 5000))
            break;
        seeks.push_back(ms(Clock::now() - t0));
        gui::pump(20);
    }
    report(std::string(p.name) + ": seek -> player's confirmation in the record", seeks);
    stopSelectedFile();
}

void measurePlaying(const Player& p, int longTrack)
{
    use(p);
    playEntry(longTrack);
    gui::waitUntil([] { return transportState().playerRuns(); }, 10000);
    gui::waitUntil([] { return elapsedSeconds() > 1.0; }, 10000);  // the start is over
    const long long switches = contextSwitches();
    const double cpu = processCpuMs();
    const auto t0 = Clock::now();
    // The program's own event loop, which sleeps until something comes.
    QEventLoop loop;
    QTimer::singleShot(int(g_seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double span = duration<double>(Clock::now() - t0).count();
    std::printf("%-62s %6.2f switches/s  %7.3f ms CPU/s\n",
                (std::string(p.name) + ": while a track plays").c_str(),
                double(contextSwitches() - switches) / span, (processCpuMs() - cpu) / span);
    std::vector<double> stops;
    const auto s0 = Clock::now();
    stopSelectedFile();
    stops.push_back(ms(Clock::now() - s0));
    for (int i = 0; i < 4; ++i) {
        playEntry(longTrack);
        gui::waitUntil([] { return transportState().playerRuns(); }, 10000);
        gui::pump(300);
        const auto t = Clock::now();
        stopSelectedFile();
        stops.push_back(ms(Clock::now() - t));
    }
    report(std::string(p.name) + ": Stop during a track (main thread kept)", stops);
}

// Play list over the short tracks: the gap between a player's end (the
// record's session gone) and the next one's start, beyond pause and beep.
void measureTrackChange(const Player& p, int shortTracks)
{
    use(p);
    std::vector<Clock::time_point> ends, starts;
    ULONG last = 0;
    const int view = subscribeTransport([&](const TransportState& s) {
        if (s.session != last) {
            (s.session ? starts : ends).push_back(Clock::now());
            last = s.session;
        }
    });
    WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    press(ID_PLAYLIST);
    gui::waitUntil([&] { return transportState().mode == PlayMode::Idle; }, 60000);
    unsubscribeTransport(view);
    std::vector<double> gaps;
    for (size_t i = 0; i + 1 < starts.size() && i < ends.size() && (int)i + 1 < shortTracks; ++i)
        gaps.push_back(ms(starts[i + 1] - ends[i]) - 1100.0);
    report(std::string(p.name) + ": track end -> next start, beyond pause and beep", gaps);
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    if (!pmInitPlatform(argc, argv))
        return 2;
    if (argc > 1)
        g_seconds = std::max(2.0, std::atof(argv[1]));
    char pattern[] = "/tmp/quaverly-bench-XXXXXX";
    g_dir = mkdtemp(pattern);
    const std::string music = g_dir + "/music/";
    fs::create_directory(music);
    mp3::writeWav(g_dir + "/long.wav", 40);
    mp3::writeWav(g_dir + "/short.wav", 0.5);
    if (!mp3::encode(g_dir + "/long.wav", music + "long.mp3", {"-b", "128"}) ||
        !mp3::encode(g_dir + "/short.wav", music + "short.mp3", {"-b", "128"})) {
        std::fprintf(stderr, "lame failed\n");
        return 1;
    }
    constexpr int SHORT_TRACKS = 6;
    const Player players[] = {
        {"plain stand-in", FAKE_PLAYER_PATH, g_dir + "/log 0"},  // plays until stopped
        // The real mpg123 as a plain command: --loop is not for its -R mode.
        {"mpg123 -o openal --loop 1 (plain)", "mpg123", "-o openal --loop 1"},
        {"mpg123 -o openal (driven)", "mpg123", "-o openal"},
        {"mpv --ao=null (driven)", "mpv", "--ao=null"},
    };
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    gui::when([&] { return hwndMain && WinIsWindowVisible(hwndMain); }, [&] {
        for (int i = 0; i < SHORT_TRACKS; ++i)
            addEntry("short.mp3", "", music);
        addEntry("long.mp3", "", music);
        for (const Player& p : players)
            if (std::string(p.name).find("driven") != std::string::npos)
                measureSeeks(p, SHORT_TRACKS);
        for (const Player& p : players)
            measurePlaying(p, SHORT_TRACKS);
        // The stand-in plays the short tracks for 500 ms each.
        Player plainShort = players[0];
        plainShort.params = g_dir + "/log 500";
        measureTrackChange(plainShort, SHORT_TRACKS);
        for (size_t i = 1; i < std::size(players); ++i)
            measureTrackChange(players[i], SHORT_TRACKS);
        WinSendMsg(hwndMain, WM_CLOSE, 0, 0);
    }, 600000);
    WinDlgBox(HWND_DESKTOP, NULLHANDLE, mainDialogProc, NULLHANDLE, DLG_MAIN, nullptr);
    DosStopAllSessions();
    fs::remove_all(g_dir);
    return 0;
}
