// Lookups and an update against a song-name database of 10,000 pairs, in a
// temporary directory made for the run.
#include "songdb/song_database.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kPairs = 10000;
constexpr int kLookups = 100;

std::string trackName(int i)
{
    return "TRACK" + std::to_string(i) + ".MP3";
}

// Makes a fresh directory with the database, current while the benchmark runs.
class DatabaseDir {
public:
    // Remembers the current directory so the destructor can return to it. Aborts if no directory
    // could be made, for the database would otherwise be written wherever the run started.
    DatabaseDir()
    {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "songdb-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        dir_ = pattern;
        std::filesystem::current_path(dir_);
        std::FILE* f = std::fopen("quaverly.db", "wb");
        for (int i = 0; i < kPairs; ++i)
            std::fprintf(f, "%s\r\nSong number %d by Some Artist\r\n", trackName(i).c_str(), i);
        std::fclose(f);
    }
    ~DatabaseDir()
    {
        // Steps back out of the directory before removing it.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

void BM_HundredLookups(benchmark::State& state)
{
    DatabaseDir dir;
    // The names are every hundredth track, TRACK0, TRACK100 and so on up to TRACK9800. The last is
    // then replaced by a name with no pair, so each iteration does 99 hits and one miss.
    std::string names[kLookups];
    for (int i = 0; i < kLookups; ++i)
        names[i] = trackName(i * (kPairs / kLookups));
    names[kLookups - 1] = "MISSING.MP3";
    for (auto _ : state) {
        for (const std::string& name : names)
            benchmark::DoNotOptimize(lookupSongName(name));
    }
}
// Reports wall time rather than CPU time, since each lookup reads the database file.
BENCHMARK(BM_HundredLookups)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneUpdate(benchmark::State& state)
{
    DatabaseDir dir;
    int n = 0;
    for (auto _ : state) {
        // Renames the same mid-file pair each iteration, to a new text each time ("Renamed 0",
        // "Renamed 1", and so on). A return other than 1 marks the benchmark failed.
        if (updateSongName(trackName(5000), "Renamed " + std::to_string(n++)) != 1)
            state.SkipWithError("update failed");
    }
}
BENCHMARK(BM_OneUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
