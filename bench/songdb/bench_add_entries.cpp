// Adding 100 files to the playlist, list box included, on the real main
// dialog (Qt's offscreen platform): one read of the song database for the
// whole batch, against 100 single lookups, with databases of 10,000 and
// 1,000,000 pairs. Prints the median wall time of several runs of each.
#include "platform/pmwin.h"
#include "playlist/file_entry.h"
#include "playlist/playlist_store.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEntries = 100;
constexpr int kRuns = 7;

// Builds the upper-case file name used both in the database and in the lookups; for example, i =
// 42 gives "TRACK42.MP3".
std::string trackName(int i)
{
    return "TRACK" + std::to_string(i) + ".MP3";
}

// Writes each pair as the file name on one line and the song name on the next, both ending in CR
// LF, into quaverly.db in the current directory. The "wb" mode replaces the database of any
// earlier call.
void writeDatabase(int pairs)
{
    std::FILE* f = std::fopen("quaverly.db", "wb");
    for (int i = 0; i < pairs; ++i)
        std::fprintf(f, "%s\r\nSong number %d by Some Artist\r\n", trackName(i).c_str(), i);
    std::fclose(f);
}

// Each run starts from an empty list, so every run adds the same 100 entries. The clearing is
// outside the timed part. With seven runs, the sorted middle time is index 3.
double medianMs(const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        clearList();
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void measure()
{
    std::vector<FileToAdd> files;
    for (int i = 0; i < kEntries; ++i)
        files.push_back({"/music/", trackName(i * 97 % 10000)});
    for (int pairs : {10000, 1000000}) {
        writeDatabase(pairs);
        // The batch call takes all 100 files at once; its refusals are gathered but not printed.
        const double batch = medianMs([&] {
            EntryRefusals refusals;
            addFileEntries(files, refusals);
        });
        const double single = medianMs([&] {
            for (const FileToAdd& file : files)
                addFileEntry(file.directory, file.fileName);
        });
        // The size is shown in megabytes of 1,000,000 bytes.
        std::printf("%7d pairs (%5.1f MB): 100 entries with one read %8.1f ms, with 100 reads %8.1f ms\n",
                    pairs, double(std::filesystem::file_size("quaverly.db")) / 1e6, batch, single);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char pattern[] = "/tmp/quaverly-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    std::filesystem::current_path(dir);
    pmInitPlatform(argc, argv);
    // Starts measuring after the dialog's loop has run for 200 ms. The WM_CLOSE ends WinDlgBox, so
    // the cleanup that follows it runs.
    QTimer::singleShot(200, [] {
        measure();
        WinSendMsg(hwndMain, WM_CLOSE, 0, 0);
    });
    WinDlgBox(HWND_DESKTOP, NULLHANDLE, mainDialogProc, NULLHANDLE, DLG_MAIN, nullptr);
    // Leaves the directory before removing it.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return 0;
}
