// Reads track facts on a thread of its own, so the window never waits for a
// file, and keeps them by path for as long as the file stays as it was (its
// modification time and size).
//
// Use: request() a path from any thread; the reader reads it in the
// background and then calls the onRead callback on its own thread, where the
// owner posts a message to its window; that window's thread then takes the
// facts with cached(). factsNow() gives a track's facts at once for the
// thread that starts its player, reading the file itself when they are not
// yet known.
#pragma once

#include "facts/track_facts.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

class TrackFactsReader {
public:
    using ReadFunction = std::function<std::optional<TrackFacts>(const std::string& path)>;
    using ReadCallback = std::function<void(const std::string& path)>;

    // The read function is readTrackFacts unless a test gives another.
    explicit TrackFactsReader(ReadFunction read = readTrackFacts);
    // Stops the thread after the read in progress; queued paths are dropped.
    ~TrackFactsReader();
    TrackFactsReader(const TrackFactsReader&) = delete;
    TrackFactsReader& operator=(const TrackFactsReader&) = delete;

    // Called on the reader's thread (or factsNow's caller) after each read
    // that found new facts for path. Setting another (or none) waits until a
    // call of the previous one in progress has returned.
    void setOnRead(ReadCallback callback);

    // Queues path for reading; returns at once. A path whose cached facts
    // are current is looked at (stat) but not read again, and gives no call.
    void request(const std::string& path);

    // The facts last read for path; nothing when not read yet or when the
    // file could not be opened. Looks at no file, so it never waits on one.
    std::optional<TrackFacts> cached(const std::string& path) const;

    // The facts of path as the file is now: the cached ones when the file is
    // unchanged, else read on the calling thread. For the thread that starts
    // a player, never for the window's.
    std::optional<TrackFacts> factsNow(const std::string& path);

    // Waits until every path requested so far has been read (tests,
    // benchmarks); false when that took longer than timeout.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

private:
    struct FileStamp {
        std::int64_t mtimeNs = -1;
        std::int64_t size = -1;
        bool operator==(const FileStamp&) const = default;
    };
    struct CacheEntry {
        FileStamp stamp;
        std::optional<TrackFacts> facts;
        std::uint64_t age = 0;  // when it was stored, for dropping the oldest
    };

    static std::optional<FileStamp> stampOf(const std::string& path);
    // Reads path unless its cached facts match the file; true when it stored new facts.
    bool refresh(const std::string& path);
    void store(const std::string& path, const FileStamp& stamp, std::optional<TrackFacts> facts);
    void tell(const std::string& path);
    void run();

    const ReadFunction read_;

    mutable std::mutex lock_;  // guards everything below
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::unordered_map<std::string, CacheEntry> cache_;
    std::uint64_t nextAge_ = 0;
    bool busy_ = false;  // the thread is reading a path it took from the queue
    bool stopping_ = false;

    std::mutex callbackLock_;  // held while the callback runs or is replaced
    ReadCallback onRead_;

    std::thread thread_;  // last: starts when everything above exists
};

// The program's one reader.
TrackFactsReader& trackFactsReader();
