// Adding 100 real tagged MP3 files (made with lame) to the playlist on the
// real main dialog (Qt's offscreen platform): the main thread's time for the
// add itself, list box included, and the wall time until every list item
// shows its tag name, read in the background. Prints medians of several runs.
#include "facts/track_facts_reader.h"
#include "platform/pmwin.h"
#include "playlist/file_entry.h"
#include "playlist/playlist_store.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"
#include "support/gui_helpers.h"
#include "tests/support/mp3_maker.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEntries = 100;
constexpr int kRuns = 7;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool allNamed()
{
    char buffer[256];
    for (int i = 0; i < kEntries; ++i) {
        WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_QUERYITEMTEXT, MPFROM2SHORT(USHORT(i), sizeof buffer),
                          MPFROMP(buffer));
        if (std::string(buffer).rfind("Bench Band", 0) != 0)
            return false;
    }
    return true;
}

void measure(const std::string& dir)
{
    std::vector<double> adds, named;
    for (int run = 0; run < kRuns; ++run) {
        // Fresh copies each run, so nothing is cached yet.
        const std::string runDir = dir + "/run" + std::to_string(run) + "/";
        std::filesystem::create_directory(runDir);
        std::vector<FileToAdd> files;
        for (int i = 0; i < kEntries; ++i) {
            const std::string name = "track" + std::to_string(i) + ".mp3";
            std::filesystem::copy_file(dir + "/tagged.mp3", runDir + name);
            files.push_back({runDir, name});
        }
        clearList();
        const auto start = Clock::now();
        EntryRefusals refusals;
        addFileEntries(files, refusals);
        adds.push_back(ms(Clock::now() - start));
        gui::waitUntil(allNamed, 60000);
        named.push_back(ms(Clock::now() - start));
    }
    std::sort(adds.begin(), adds.end());
    std::sort(named.begin(), named.end());
    std::printf("100 tagged files (%.0f KB each): add %.1f ms on the main thread, all tag names shown after %.1f ms\n",
                double(std::filesystem::file_size(dir + "/tagged.mp3")) / 1e3, adds[kRuns / 2], named[kRuns / 2]);
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char pattern[] = "/tmp/quaverly-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    mp3::writeWav(dir + "/tone.wav", 30);
    mp3::encode(dir + "/tone.wav", dir + "/tagged.mp3",
                {"-V", "5", "-t", "--tt", "Bench Title", "--ta", "Bench Band", "--tl", "Bench Album"});
    std::filesystem::current_path(dir);
    pmInitPlatform(argc, argv);
    // The main thread's message queue, as at start-up: the list window's
    // notices are posted to it.
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    QTimer::singleShot(200, [&dir] {
        measure(dir);
        WinSendMsg(hwndMain, WM_CLOSE, 0, 0);
    });
    WinDlgBox(HWND_DESKTOP, NULLHANDLE, mainDialogProc, NULLHANDLE, DLG_MAIN, nullptr);
    WinDestroyMsgQueue(hmq);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return 0;
}
