// Reading and writing a full playlist file (100 entries), and what Load list
// does per line besides the list box: the split and the song-name lookup in
// a database of 1000 pairs. Load list's reading of the same 100 entries as
// the own format, M3U8, PLS and XSPF: with paths outside the list's folder
// (written absolute) and inside it (written relative, resolved on reading).
#include "playlist/split_path.h"
#include "playlist/list_file.h"
#include "playlist/playlist_file_format.h"
#include "songdb/song_database.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A fresh directory to work in, removed at the end.
class WorkDir {
public:
    WorkDir()
    {
        char pattern[] = "/tmp/quaverly-bench-XXXXXX";
        path_ = ::mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~WorkDir()
    {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }

private:
    std::string path_;
    std::filesystem::path previous_;
};

std::vector<std::string> fullPlaylist()
{
    std::vector<std::string> paths;
    for (int i = 0; i < 100; ++i)
        paths.push_back("/home/someone/Music/Some Artist/Some Album/" + std::to_string(i) + " - a track.mp3");
    return paths;
}

void BM_WritePlaylistFile(benchmark::State& state)
{
    WorkDir dir;
    const auto paths = fullPlaylist();
    std::string error;
    for (auto _ : state)
        benchmark::DoNotOptimize(writePlaylistFile("list.lst", paths, error));
}
BENCHMARK(BM_WritePlaylistFile)->Unit(benchmark::kMicrosecond);

void BM_ReadPlaylistFile(benchmark::State& state)
{
    WorkDir dir;
    std::string error;
    writePlaylistFile("list.lst", fullPlaylist(), error);
    for (auto _ : state)
        benchmark::DoNotOptimize(readPlaylistFile("list.lst"));
}
BENCHMARK(BM_ReadPlaylistFile)->Unit(benchmark::kMicrosecond);

void BM_LoadLinesWithSongNames(benchmark::State& state)
{
    WorkDir dir;
    std::string error;
    if (!writePlaylistFile("list.lst", fullPlaylist(), error))
        state.SkipWithError(error.c_str());
    {
        std::ofstream db("quaverly.db", std::ios::binary);
        for (int i = 0; i < 1000; ++i)
            db << i << " - a track.mp3\r\nSong " << i << "\r\n";
    }
    for (auto _ : state) {
        const auto contents = readPlaylistFile("list.lst");
        for (const std::string& line : contents->paths) {
            const auto [directory, fileName] = splitPath(line);
            benchmark::DoNotOptimize(lookupSongName(fileName));
        }
    }
}
BENCHMARK(BM_LoadLinesWithSongNames)->Unit(benchmark::kMillisecond);

// The same 100 entries saved in the format of the name as Save list saves
// them: each with its shown name (here its file name) as the title.
void BM_LoadListFile(benchmark::State& state, const char* name, bool insideListFolder)
{
    WorkDir dir;
    const std::string folder = std::filesystem::current_path().string();
    std::vector<ListedEntry> entries;
    for (const std::string& path : fullPlaylist())
        entries.push_back({insideListFolder ? folder + path : path, splitPath(path).second, -1});
    const std::string list = folder + "/" + name;
    std::string error;
    if (!writeListFile(list, entries, error))
        state.SkipWithError(error.c_str());
    for (auto _ : state) {
        const auto listed = readListFile(list);
        if (!listed || listed->entries.size() != entries.size())
            state.SkipWithError("the list did not load whole");
        benchmark::DoNotOptimize(listed);
    }
}
BENCHMARK_CAPTURE(BM_LoadListFile, own_lst, "list.lst", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadListFile, own_lst_in_list_folder, "list.lst", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadListFile, m3u8_absolute, "list.m3u8", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadListFile, m3u8_relative, "list.m3u8", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadListFile, pls_absolute, "list.pls", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadListFile, xspf_absolute, "list.xspf", false)->Unit(benchmark::kMicrosecond);

}  // namespace
