// A state write's cost to the main thread for a full list of 100 entries:
// what the session keeper does on the main thread at a change of the list
// (the list read into the state's entries, the snapshot handed to the
// writer) and at a change of the track (the snapshot alone), against the
// whole write the writer's thread then makes (encoding and the atomic
// replace, synced), which the main thread never waits for.
#include "shell/state_file.h"
#include "shell/state_writer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<StateEntry> hundredEntries(int round)
{
    std::vector<StateEntry> entries;
    for (int i = 0; i < 100; ++i)
        entries.push_back({"/home/someone/Music/Some Artist/An Album of Songs/" + std::to_string(i + round) +
                               " - A song with a longer title.mp3",
                           i % 4 == 0 ? "Song " + std::to_string(i) : ""});
    return entries;
}

std::string scratchFolder()
{
    char pattern[] = "/tmp/quaverly-bench-XXXXXX";
    return ::mkdtemp(pattern);
}

// The main thread's part: a new list into a snapshot and handed over. Each
// iteration's list differs, so every hand-over is a change.
void BM_MainThreadListChange(benchmark::State& state)
{
    const std::string folder = scratchFolder();
    StateWriter writer([&](const SessionState& s) { return saveStateFile(folder + "/state.json", s); });
    const std::vector<StateEntry> lists[2] = {hundredEntries(0), hundredEntries(1)};
    int round = 0;
    for (auto _ : state) {
        StateSnapshot snapshot;
        snapshot.state.keepsList = true;
        snapshot.state.entries = lists[round ^= 1];
        snapshot.state.current = 42;
        writer.submit(std::move(snapshot));
    }
    writer.finish();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MainThreadListChange)->Unit(benchmark::kMicrosecond);

// The writer thread's whole write of the same list, synced to disk.
void BM_WriterThreadSave(benchmark::State& state)
{
    const std::string folder = scratchFolder();
    SessionState s;
    s.keepsList = true;
    s.entries = hundredEntries(0);
    s.current = 42;
    for (auto _ : state)
        benchmark::DoNotOptimize(saveStateFile(folder + "/state.json", s));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriterThreadSave)->Unit(benchmark::kMillisecond);

// The reading at start, before the first paint: the file of 100 entries.
void BM_ReadAtStart(benchmark::State& state)
{
    SessionState s;
    s.keepsList = true;
    s.entries = hundredEntries(0);
    s.current = 42;
    const std::string bytes = encodeStateFile(s);
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeStateFile(bytes));
}
BENCHMARK(BM_ReadAtStart)->Unit(benchmark::kMicrosecond);

}  // namespace
