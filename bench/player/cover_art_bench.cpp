// Measures what cover art costs a play-all on the real main dialog, with
// the media controls connected to a private session bus and a fake player
// that plays each track for a millisecond: TRACKS files with a picture of
// PICTURE_BYTES embedded (a different one each) against the same number
// without. For each play-through: the main thread's CPU time per track
// change, the worker's time from one track's end to the next start beyond
// the designed pause, the process's resident memory after it and its peak,
// and what the cover cache holds.
// Run: bench_cover_art [TRACKS] [PICTURE_BYTES]. Prints the figures;
// asserts nothing.
#include "facts/track_facts_reader.h"
#include "platform/doscalls.h"
#include "player/playback.h"
#include "player/worker_hand_over.h"
#include "playlist/playlist.h"
#include "playlist/playlist_store.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"
#include "shell/settings.h"
#include "support/gui_helpers.h"
#include "support/private_bus.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string g_dir;

std::string syncsafe(std::uint32_t v)
{
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

// An MP3 file: an ID3v2.3 tag with a title and, when picture is not empty,
// a front cover, then a few MPEG frames' worth of bytes.
void writeTrack(const std::string& path, const std::string& title, const std::string& picture)
{
    auto frame = [](const std::string& id, const std::string& body) {
        const auto n = std::uint32_t(body.size());
        return id + std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + std::string(2, '\0') + body;
    };
    std::string frames = frame("TIT2", std::string(1, '\0') + title);
    if (!picture.empty())
        frames += frame("APIC", std::string(1, '\0') + "image/jpeg" + '\0' + char(3) + '\0' + picture);
    std::ofstream out(path, std::ios::binary);
    out << "ID3" << char(3) << '\0' << '\0' << syncsafe(std::uint32_t(frames.size())) << frames;
    const std::string audioFrame = std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\0');
    for (int i = 0; i < 20; ++i)
        out << audioFrame;
}

double threadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

bool workerEnded()
{
    TID tid = workerHandOver().workerThread();
    return transportState().mode != PlayMode::PlayAll && DosWaitThread(&tid, DCWW_NOWAIT) != ERROR_INTERRUPT;
}

std::vector<long long> starts(const std::string& log)
{
    std::vector<long long> all;
    std::ifstream in(log);
    std::string kind;
    long long ns;
    while (in >> kind >> ns)
        if (kind == "start")
            all.push_back(ns);
    return all;
}

void playThrough(const char* what, const std::string& folder, int tracks)
{
    {
        std::lock_guard guard(playlistLock());
        playlist = Playlist{};
    }
    WinSendMsg(hwndList, LM_DELETEALL, 0, 0);
    for (int i = 0; i < tracks; ++i)
        addEntry("t" + std::to_string(i) + ".mp3", "", folder + "/");
    const std::string log = folder + "/log";
    fs::remove(log);
    {
        std::lock_guard guard(settingsLock());
        settings.playerPath = FAKE_PLAYER_PATH;
        settings.playerParams = log + " 1";
    }
    // The list items' tag names are read in the background after the add;
    // that is the add's cost, not the play's.
    trackFactsReader().waitUntilIdle(std::chrono::seconds(60));
    gui::pump(200);
    const double cpuBefore = threadCpuMs();
    const auto wallBefore = std::chrono::steady_clock::now();
    WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(USHORT(ID_PLAYLIST)), 0);
    gui::waitUntil(workerEnded, tracks * 3000);
    const double cpu = threadCpuMs() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const std::vector<long long> s = starts(log);
    std::vector<double> gaps;  // start to start, beyond the track, the pause and the beep
    for (size_t i = 1; i < s.size(); ++i)
        gaps.push_back(double(s[i] - s[i - 1]) / 1e6 - 1101.0);
    std::sort(gaps.begin(), gaps.end());
    std::uint64_t cacheBytes = 0;
    int cacheFiles = 0;
    if (fs::exists(g_dir + "/cache/quaverly"))
        for (const auto& e : fs::directory_iterator(g_dir + "/cache/quaverly")) {
            cacheBytes += e.file_size();
            ++cacheFiles;
        }
    std::printf("%s: %zu tracks in %.1f s\n", what, s.size(), wall);
    std::printf("  main thread CPU per track change      %8.3f ms\n", cpu / double(std::max<size_t>(s.size(), 1)));
    if (!gaps.empty())
        std::printf("  start to start beyond 1101 ms         median %7.2f  max %7.2f ms\n", gaps[gaps.size() / 2],
                    gaps.back());
    std::printf("  resident after %.1f MiB, peak so far %.1f MiB\n", residentMiB(), peakMiB());
    std::printf("  cover cache: %d files, %.1f MiB\n", cacheFiles, double(cacheBytes) / (1 << 20));
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int tracks = argc > 1 ? std::max(2, std::atoi(argv[1])) : 100;
    const size_t pictureBytes = argc > 2 ? size_t(std::atol(argv[2])) : size_t(1) << 20;
    char pattern[] = "/tmp/quaverly-bench-XXXXXX";
    g_dir = mkdtemp(pattern);
    ::setenv("XDG_CACHE_HOME", (g_dir + "/cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", g_dir.c_str(), 1);
    PrivateBus bus;
    if (!bus.up()) {
        std::fprintf(stderr, "no dbus-daemon\n");
        return 2;
    }
    if (!pmInitPlatform(argc, argv))
        return 2;

    std::mt19937 random(7);
    for (const char* kind : {"plain", "art", "art2"}) {
        fs::create_directory(g_dir + "/" + kind);
        for (int i = 0; i < tracks; ++i) {
            std::string picture;
            if (std::string(kind) != "plain") {
                picture = std::string("\xFF\xD8\xFF\xE0", 4);
                picture.resize(pictureBytes);
                for (size_t k = 4; k < picture.size(); k += 4)
                    picture[k] = char(random());
            }
            writeTrack(g_dir + "/" + kind + "/t" + std::to_string(i) + ".mp3", "Track " + std::to_string(i), picture);
        }
    }

    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    gui::when([] { return hwndMain && WinIsWindowVisible(hwndMain); }, [&] {
        gui::pump(500);  // the media controls connect after the first paint
        std::printf("resident with the dialog open: %.1f MiB\n", residentMiB());
        // Each kind twice, interleaved, the first round warming up; the
        // second round with pictures has pictures of its own, so each is
        // written once, as in the first.
        playThrough("without pictures", g_dir + "/plain", tracks);
        playThrough("with a picture each", g_dir + "/art", tracks);
        playThrough("without pictures, again", g_dir + "/plain", tracks);
        playThrough("with other pictures", g_dir + "/art2", tracks);
        WinSendMsg(hwndMain, WM_CLOSE, 0, 0);
    });
    WinDlgBox(HWND_DESKTOP, NULLHANDLE, mainDialogProc, NULLHANDLE, DLG_MAIN, nullptr);
    DosStopAllSessions();
    fs::remove_all(g_dir);
    return 0;
}
