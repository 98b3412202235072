// Reading and writing a full playlist file (100 entries), and what Load list
// does per line besides the list box: the split and the song-name lookup in
// a database of 1000 pairs.
#include "playlist/split_path.h"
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

}  // namespace
