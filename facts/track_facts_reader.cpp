/*
 * Runs one background thread that takes paths from a queue, reads them through the given read
 * function, and keeps the results by path together with the file's modification time and size.
 * request() queues a path and wakes the thread. run() and factsNow() both go through refresh(),
 * which reads only when the stamp differs, stores the result, and then calls the callback outside
 * lock_. lock_ guards the queue, the cache and the flags; callbackLock_ only orders the callback
 * against its replacement.
 */
#include "facts/track_facts_reader.h"

#include <algorithm>
#include <sys/stat.h>

namespace {
// Paths kept at most; the oldest facts go first. A playlist holds 100.
constexpr std::size_t CACHE_LIMIT = 4096;
}  // namespace

TrackFactsReader::TrackFactsReader(ReadFunction read)
    : read_(std::move(read)), thread_([this] { run(); })
{
}

TrackFactsReader::~TrackFactsReader()
{
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        // Clearing under the lock drops waiting paths; the thread sees stopping_ after its current
        // read and returns before taking another.
        queue_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

void TrackFactsReader::setOnRead(ReadCallback callback)
{
    std::lock_guard guard(callbackLock_);
    onRead_ = std::move(callback);
}

void TrackFactsReader::request(const std::string& path)
{
    {
        std::lock_guard guard(lock_);
        if (stopping_)
            return;
        queue_.push_back(path);
    }
    changed_.notify_all();
}

std::optional<TrackFacts> TrackFactsReader::cached(const std::string& path) const
{
    std::lock_guard guard(lock_);
    const auto it = cache_.find(path);
    if (it == cache_.end())
        return std::nullopt;
    return it->second.facts;
}

std::optional<TrackFacts> TrackFactsReader::factsNow(const std::string& path)
{
    if (refresh(path))
        tell(path);
    return cached(path);
}

bool TrackFactsReader::waitUntilIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(lock_);
    // busy_ keeps a path already taken off the queue but still being read from counting as idle;
    // run() notifies after each path.
    return changed_.wait_for(guard, timeout, [this] { return stopping_ || (queue_.empty() && !busy_); });
}

std::optional<TrackFactsReader::FileStamp> TrackFactsReader::stampOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // For example, 2 s and 500 ns give 2000000500.
    return FileStamp{std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     std::int64_t(st.st_size)};
}

bool TrackFactsReader::refresh(const std::string& path)
{
    // A missing file is kept as "no facts", stamped so, and read again
    // once it exists.
    const FileStamp stamp = stampOf(path).value_or(FileStamp{});
    {
        std::lock_guard guard(lock_);
        const auto it = cache_.find(path);
        if (it != cache_.end() && it->second.stamp == stamp)
            return false;
    }
    std::optional<TrackFacts> facts = read_(path);
    // The file changed while it was read: what was read is kept, with a
    // stamp that makes the next request read it again.
    const FileStamp after = stampOf(path).value_or(FileStamp{});
    // {-2, -2} equals neither a real stamp nor the missing-file stamp, so the next refresh always
    // reads again.
    store(path, after == stamp ? stamp : FileStamp{-2, -2}, std::move(facts));
    return true;
}

void TrackFactsReader::store(const std::string& path, const FileStamp& stamp,
                             std::optional<TrackFacts> facts)
{
    std::lock_guard guard(lock_);
    // Evicts only when adding a new path at the limit, so replacing an existing path never drops
    // another; finding the oldest is a linear scan.
    if (cache_.size() >= CACHE_LIMIT && !cache_.contains(path)) {
        const auto oldest = std::min_element(cache_.begin(), cache_.end(), [](const auto& a, const auto& b) {
            return a.second.age < b.second.age;
        });
        cache_.erase(oldest);
    }
    cache_[path] = CacheEntry{stamp, std::move(facts), nextAge_++};
}

void TrackFactsReader::tell(const std::string& path)
{
    std::lock_guard guard(callbackLock_);
    if (onRead_)
        onRead_(path);
}

void TrackFactsReader::run()
{
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            return;
        const std::string path = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // refresh() takes lock_ itself, and reading unlocked keeps request(), cached() and
        // waitUntilIdle() from waiting on a file.
        guard.unlock();
        const bool read = refresh(path);
        if (read)
            tell(path);
        guard.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

TrackFactsReader& trackFactsReader()
{
    static TrackFactsReader reader;
    return reader;
}
