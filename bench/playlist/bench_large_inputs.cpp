// Load list and a dropped folder on the real main dialog (Qt's offscreen
// platform), from the chosen path to the entries in the list box: the wall
// time, the main thread's longest stall (the longest gap between two turns
// of its event loop, seen by a zero-interval timer) and the peak RSS against
// the RSS of the open, idle dialog. Inputs: a 1 GB M3U (every line an
// address of no local file, so all of it is read, and another made of local
// entries only), 100,000 empty files in a tmpfs folder (all audio by their
// names, and none), and the ordinary paths: a 100-entry M3U and own list,
// a folder of 100 files.
//
// bench_large_inputs [--ordinary-only] [RUNS]
// Built with -DQUAVERLY_BENCH_BASE in a tree from before the background
// reading, it drives the same paths as they were there (read on the main
// thread), for a comparison.
#include "platform/pmwin.h"
#include "playlist/playlist.h"
#include "playlist/playlist_store.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"
#include "support/gui_helpers.h"
#ifdef QUAVERLY_BENCH_BASE
#include "playlist/file_entry.h"
#include "playlist/list_file.h"
#include "playlist/split_path.h"
#else
#include "playlist/list_reading.h"
#endif

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// kB from /proc/self/status.
long statusField(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// Starts a new peak: the kernel's high-water mark is set back to the RSS now.
void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string tmpfsFolder()
{
    struct statfs info {};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string base = runtime && ::statfs(runtime, &info) == 0 && info.f_type == 0x01021994 ? runtime
                             : ::access("/dev/shm", W_OK) == 0                                     ? "/dev/shm"
                                                                                                   : "/tmp";
    std::string pattern = base + "/quaverly-bench-XXXXXX";
    return ::mkdtemp(pattern.data());
}

void makeEmptyFiles(const std::string& folder, int count, const char* extension)
{
    std::filesystem::create_directories(folder);
    for (int i = count - 1; i >= 0; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "/%06d.%s", i, extension);
        ::close(::open((folder + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
}

void writeList(const std::string& path, std::size_t bytes, bool addresses, int entriesAfter)
{
    std::ofstream out(path, std::ios::binary);
    out << "#EXTM3U\n";
    std::string block;
    for (int i = 0; block.size() < (1 << 20); ++i)
        block += addresses ? "http://radio.example/stream/" + std::to_string(i) + "\n"
                           : "/home/someone/Music/Some Artist/Some Album/" + std::to_string(i) + " - a track.mp3\n";
    for (std::size_t written = 0; written < bytes; written += block.size())
        out << block;
    for (int i = 0; i < entriesAfter; ++i)
        out << "/m/track " << i << ".mp3\n";
}

bool readingOver()
{
#ifdef QUAVERLY_BENCH_BASE
    return true;
#else
    return listReadingIdle();
#endif
}

void loadList(const std::string& path)
{
#ifdef QUAVERLY_BENCH_BASE
    // What Load list did once its file was chosen.
    const auto listed = readListFile(path);
    if (!listed)
        return;
    emptyList();
    std::vector<FileToAdd> files;
    for (const ListedEntry& entry : listed->entries) {
        auto [directory, fileName] = splitPath(entry.path);
        files.push_back({std::move(directory), std::move(fileName), false, entry.title});
    }
    EntryRefusals refusals;
    addFileEntries(files, refusals);
#else
    queueListLoad(hwndMain, path);
#endif
}

void dropFolder(const std::string& path)
{
    pmSendFileDrop(hwndList, {path});
}

struct Figures {
    double wallMs = 0;
    double stallMs = 0;
    long idleKb = 0;
    long peakKb = 0;
};

// Runs the operation with the event loop turning around it until the list
// holds its entries; the message boxes of refusals are closed as they come.
Figures measure(const std::function<void()>& operation, int expectedEntries)
{
    clearList();
    gui::pump(50);
    Figures f;
    f.idleKb = statusField("VmRSS:");
    resetPeakRss();
    QTimer closeBoxes;
    QObject::connect(&closeBoxes, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != gui::widget(hwndMain))
            modal->close();
    });
    closeBoxes.start(20);
    Clock::time_point last = Clock::now();
    Clock::duration longest{};
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
    });
    turns.start(0);
    const Clock::time_point start = Clock::now();
    last = start;
    // Started from the loop, as a command is.
    QTimer::singleShot(0, operation);
    QElapsedTimer timeout;
    timeout.start();
    while (!(readingOver() && playlist.entryCount == expectedEntries) && timeout.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::AllEvents);
    const Clock::time_point end = Clock::now();
    turns.stop();
    f.wallMs = ms(end - start);
    f.stallMs = ms(std::max(longest, end - last));
    f.peakKb = statusField("VmHWM:");
    if (playlist.entryCount != expectedEntries)
        std::printf("  (the list holds %d entries, not %d)\n", int(playlist.entryCount), expectedEntries);
    return f;
}

void report(const char* what, const std::function<void()>& operation, int expectedEntries, int runs)
{
    std::vector<Figures> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(measure(operation, expectedEntries));
    auto median = [&all](auto field) {
        std::vector<double> values;
        for (const Figures& f : all)
            values.push_back(double(field(f)));
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double wall = median([](const Figures& f) { return f.wallMs; });
    const double stall = median([](const Figures& f) { return f.stallMs; });
    double worstStall = 0, worstRatio = 0;
    for (const Figures& f : all) {
        worstStall = std::max(worstStall, f.stallMs);
        worstRatio = std::max(worstRatio, double(f.peakKb) / double(f.idleKb));
    }
    std::printf("%-44s wall %9.1f ms | stall median %6.1f ms, worst %6.1f ms | peak RSS %6.1f MiB / idle %6.1f MiB = %.2fx (worst)\n",
                what, wall, stall, worstStall, double(all.back().peakKb) / 1024, double(all.back().idleKb) / 1024,
                worstRatio);
    std::fflush(stdout);
}

void runAll(bool ordinaryOnly, int runs)
{
    const std::string disk = std::filesystem::current_path().string();
    const std::string memory = tmpfsFolder();

    {
        std::ofstream m3u(disk + "/hundred.m3u", std::ios::binary), own(disk + "/hundred.lst", std::ios::binary);
        m3u << "#EXTM3U\n";
        for (int i = 0; i < 100; ++i) {
            const std::string path = "/home/someone/Music/Some Artist/Some Album/" + std::to_string(i) + " - a track.mp3";
            m3u << "#EXTINF:-1," << i << " - a track.mp3\n" << path << "\n";
            own << path << "\r\n";
        }
    }
    makeEmptyFiles(memory + "/hundred", 100, "mp3");
    report("100-entry M3U, Load list", [&] { loadList(disk + "/hundred.m3u"); }, 100, runs * 5);
    report("100-entry own list, Load list", [&] { loadList(disk + "/hundred.lst"); }, 100, runs * 5);
    report("folder of 100 files, dropped", [&] { dropFolder(memory + "/hundred"); }, 100, runs * 5);
    if (!ordinaryOnly) {
        writeList(disk + "/addresses.m3u", std::size_t(1) << 30, true, 150);
        report("1 GB M3U of addresses, then 150 entries", [&] { loadList(disk + "/addresses.m3u"); }, 100, runs);
        std::filesystem::remove(disk + "/addresses.m3u");
        writeList(disk + "/entries.m3u", std::size_t(1) << 30, false, 0);
        report("1 GB M3U of local entries", [&] { loadList(disk + "/entries.m3u"); }, 100, runs);
        std::filesystem::remove(disk + "/entries.m3u");
        makeEmptyFiles(memory + "/audio", 100000, "mp3");
        report("folder of 100,000 audio files, dropped", [&] { dropFolder(memory + "/audio"); }, 100, runs);
        std::filesystem::remove_all(memory + "/audio");
        makeEmptyFiles(memory + "/other", 100000, "txt");
        makeEmptyFiles(memory + "/other/zz", 100, "mp3");
        report("folder of 100,000 other files, 100 audio", [&] { dropFolder(memory + "/other"); }, 100, runs);
    }
    std::filesystem::remove_all(memory);
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bool ordinaryOnly = false;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--ordinary-only")
            ordinaryOnly = true;
        else if (std::atoi(argv[i]) > 0)
            runs = std::atoi(argv[i]);
    }
    char pattern[] = "/tmp/quaverly-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    std::filesystem::current_path(dir);
    pmInitPlatform(argc, argv);
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    QTimer::singleShot(200, [=] {
        runAll(ordinaryOnly, runs);
        WinSendMsg(hwndMain, WM_CLOSE, 0, 0);
    });
    WinDlgBox(HWND_DESKTOP, NULLHANDLE, mainDialogProc, NULLHANDLE, DLG_MAIN, nullptr);
    WinDestroyMsgQueue(hmq);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return 0;
}
