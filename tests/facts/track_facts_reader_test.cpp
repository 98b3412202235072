// The background reader: reads on its own thread and tells from there, keeps
// facts while the file stays as it was, reads again when it changes, gives
// the facts at once to the thread that starts a player, and stops cleanly
// with reads in progress.
#include "facts/track_facts_reader.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The longest any waitUntilIdle here waits, so a stuck reader fails the test instead of hanging
// it.
constexpr auto WATCHDOG = 10s;

// A read function that counts its calls and names the facts after the
// file's contents, so a changed file gives other facts.
struct CountingRead {
    // Guards reads and threads, since calls come both from the reader's thread and from whoever
    // calls factsNow.
    std::mutex lock;
    std::map<std::string, int> reads;
    std::vector<std::thread::id> threads;

    // A call is counted even for a missing file, which then gives nullopt. Otherwise the title is
    // the first line: write() ends the text with a newline that getline strips, so the title
    // equals the text written.
    std::optional<TrackFacts> operator()(const std::string& path)
    {
        std::ifstream in(path);
        std::string contents;
        const bool there = bool(in);
        std::getline(in, contents);
        std::lock_guard guard(lock);
        ++reads[path];
        threads.push_back(std::this_thread::get_id());
        if (!there)
            return std::nullopt;
        return TrackFacts{contents, "Artist", "", std::nullopt};
    }
    // reads[path] inserts a zero for an unseen path, so a path never read counts 0.
    int count(const std::string& path)
    {
        std::lock_guard guard(lock);
        return reads[path];
    }
};

// What the reader told, and on which thread.
struct Told {
    std::mutex lock;
    std::vector<std::string> paths;
    std::vector<std::thread::id> threads;
    // Records each onRead notice with the thread it ran on, so tests can tell where it came from.
    void operator()(const std::string& path)
    {
        std::lock_guard guard(lock);
        paths.push_back(path);
        threads.push_back(std::this_thread::get_id());
    }
    std::size_t size()
    {
        std::lock_guard guard(lock);
        return paths.size();
    }
};

void write(const std::string& path, const std::string& text) { std::ofstream(path) << text << "\n"; }

class TrackFactsReaderTest : public ::testing::Test {
protected:
    TempDir dir;
    CountingRead counting;
    Told told;
    // Declared after dir, counting and told, so the reader is destroyed first and its thread can
    // no longer call into them.
    TrackFactsReader reader{[this](const std::string& p) { return counting(p); }};

    void SetUp() override
    {
        reader.setOnRead([this](const std::string& p) { told(p); });
    }
    // Cleared so no notice reaches told while the fixture is torn down.
    void TearDown() override { reader.setOnRead(nullptr); }
};

TEST_F(TrackFactsReaderTest, ReadsInTheBackgroundAndTellsFromItsOwnThread)
{
    const std::string a = dir.file("a.mp3");
    write(a, "Title A");
    EXPECT_FALSE(reader.cached(a)) << "nothing is known before it is read";
    reader.request(a);
    ASSERT_TRUE(reader.waitUntilIdle(WATCHDOG));
    ASSERT_TRUE(reader.cached(a));
    EXPECT_EQ(reader.cached(a)->title, "Title A");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.paths[0], a);
    // Both the notice and the read ran off the test's thread.
    EXPECT_NE(told.threads[0], std::this_thread::get_id());
    EXPECT_NE(counting.threads.at(0), std::this_thread::get_id());
}

TEST_F(TrackFactsReaderTest, AnUnchangedFileIsNotReadAgainAChangedOneIs)
{
    const std::string a = dir.file("a.mp3");
    write(a, "First");
    reader.request(a);
    // A repeated request for an unchanged file costs no second read and no second notice.
    reader.request(a);
    ASSERT_TRUE(reader.waitUntilIdle(WATCHDOG));
    EXPECT_EQ(counting.count(a), 1);
    EXPECT_EQ(told.size(), 1u);

    write(a, "Second, longer");  // another size
    reader.request(a);
    ASSERT_TRUE(reader.waitUntilIdle(WATCHDOG));
    EXPECT_EQ(counting.count(a), 2);
    EXPECT_EQ(reader.cached(a)->title, "Second, longer");

    // Same 14 characters as "Second, longer". Only the modification time, set to 12,345 s with the
    // access time left alone, tells the reader the file changed.
    write(a, "Third, longer!");  // the same size, another time
    const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    reader.request(a);
    ASSERT_TRUE(reader.waitUntilIdle(WATCHDOG));
    EXPECT_EQ(counting.count(a), 3);
    EXPECT_EQ(reader.cached(a)->title, "Third, longer!");
    EXPECT_EQ(told.size(), 3u);
}

TEST_F(TrackFactsReaderTest, AMissingFileIsReadOnceAndAgainWhenItAppears)
{
    const std::string a = dir.file("later.mp3");
    reader.request(a);
    reader.request(a);
    // A missing file is remembered too: two requests, one read, and still nothing cached.
    ASSERT_TRUE(reader.waitUntilIdle(WATCHDOG));
    EXPECT_EQ(counting.count(a), 1);
    EXPECT_FALSE(reader.cached(a));
    write(a, "Now here");
    reader.request(a);
    ASSERT_TRUE(reader.waitUntilIdle(WATCHDOG));
    EXPECT_EQ(counting.count(a), 2);
    ASSERT_TRUE(reader.cached(a));
    EXPECT_EQ(reader.cached(a)->title, "Now here");
}

TEST_F(TrackFactsReaderTest, FactsNowReadsOnTheCallingThreadOnlyWhenNotKnown)
{
    const std::string a = dir.file("a.mp3");
    write(a, "Played");
    const std::optional<TrackFacts> first = reader.factsNow(a);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, "Played");
    // factsNow ran the read on the test's own thread, and onRead still fired.
    EXPECT_EQ(counting.threads.at(0), std::this_thread::get_id());
    EXPECT_EQ(told.size(), 1u) << "the window hears of it too";
    // The second call returns the kept facts without reading.
    EXPECT_EQ(reader.factsNow(a), first);
    EXPECT_EQ(counting.count(a), 1);
}

TEST_F(TrackFactsReaderTest, TheOldestFactsGoWhenTheCacheIsFull)
{
    // 4096 paths are kept; missing files need no disk.
    reader.setOnRead(nullptr);
    // With a.mp3 that makes 4,101 distinct paths. With 4,096 kept, the first five missing paths,
    // missing0 among them, have been pushed out.
    for (int i = 0; i < 4100; ++i)
        reader.factsNow(dir.file("missing" + std::to_string(i)));
    const std::string a = dir.file("a.mp3");
    write(a, "Kept");
    reader.factsNow(a);
    EXPECT_EQ(counting.count(dir.file("missing0")), 1);
    reader.factsNow(dir.file("missing0"));
    EXPECT_EQ(counting.count(dir.file("missing0")), 2) << "dropped, so read again";
    reader.factsNow(a);
    // Reading missing0 again pushed out another old path but not a.mp3.
    EXPECT_EQ(counting.count(a), 1) << "the newest stay";
}

TEST(TrackFactsReaderLifetime, StopsWithReadsInProgressAndRequestsFromManyThreads)
{
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        paths.push_back(dir.file("t" + std::to_string(i)));
        write(paths.back(), "T" + std::to_string(i));
    }
    std::atomic<int> reads{0};
    std::atomic<int> calls{0};
    {
        // The real readTrackFacts is wrapped only to count calls. reads and calls are atomic
        // because the reader's thread and four asking threads touch them.
        TrackFactsReader reader([&](const std::string& path) {
            ++reads;
            return readTrackFacts(path);
        });
        reader.setOnRead([&](const std::string&) { ++calls; });
        std::vector<std::thread> askers;
        // Four threads each request and look up all 20 paths, then ask factsNow for the first,
        // racing the reader's own thread.
        for (int t = 0; t < 4; ++t)
            askers.emplace_back([&] {
                for (const std::string& p : paths) {
                    reader.request(p);
                    reader.cached(p);
                }
                reader.factsNow(paths[0]);
            });
        for (std::thread& t : askers)
            t.join();
        // Destroyed here, with requests still queued.
    }
    // factsNow(paths[0]) either reads or returns facts a read produced, so there is at least one
    // read. No notice comes without a read.
    EXPECT_GE(reads.load(), 1);
    EXPECT_LE(calls.load(), reads.load());
}

TEST(TrackFactsReaderLifetime, TheProgramsReaderReadsRealTracks)
{
    TempDir dir;
    const std::string text = dir.file("notes.mp3");
    write(text, "not audio");
    // The program's shared reader, using the real reading code rather than CountingRead.
    TrackFactsReader& reader = trackFactsReader();
    reader.request(text);
    ASSERT_TRUE(reader.waitUntilIdle(WATCHDOG));
    ASSERT_TRUE(reader.cached(text));
    // The text file exists, so facts are there, but it gives no length.
    EXPECT_FALSE(reader.cached(text)->length);
}

}  // namespace
