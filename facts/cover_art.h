// Cover art for the track that plays: its embedded front cover, else a
// cover picture beside it (cover, folder or front; .jpg, .jpeg or .png),
// written once per picture into a private cache folder and given to the
// desktop as a file there. Every file read and write happens on the
// finder's own thread (or the play-all worker's), never the window's.
#pragma once

#include "facts/track_facts.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

// How much the cache keeps: the oldest pictures go first beyond either.
struct CoverCacheLimits {
    std::uint64_t maxBytes = 20u << 20;
    std::size_t maxFiles = 200;
};

// The cache folder: $XDG_CACHE_HOME/quaverly, else $HOME/.cache/quaverly;
// empty when neither names an absolute folder.
std::string coverCacheFolder(const char* xdgCacheHome, const char* home);

// The picture's file in the cache folder for the track at trackPath, or
// empty when it has none that can be taken (none at all, larger than
// MAX_COVER_PICTURE_BYTES, neither JPEG nor PNG) or the cache cannot be
// used (not a folder private to this user). A picture is named by the
// SHA-256 of its bytes, written once (a later use only marks it as used),
// and the cache is then pruned to its limits, oldest first.
std::string coverArtFile(const std::string& trackPath, const std::string& cacheFolder, TagReader& tags,
                         const CoverCacheLimits& limits = {});

// Finds the cover of one track at a time on a thread of its own and keeps
// the last few answers by the track's path.
class CoverArtFinder {
public:
    using FindFunction = std::function<std::string(const std::string& trackPath)>;
    using FoundCallback = std::function<void(const std::string& trackPath)>;

    explicit CoverArtFinder(FindFunction find);
    ~CoverArtFinder();
    CoverArtFinder(const CoverArtFinder&) = delete;
    CoverArtFinder& operator=(const CoverArtFinder&) = delete;

    // Called on the finder's thread after it has found a track's cover
    // (not after findNow, whose caller knows).
    void setOnFound(FoundCallback callback);
    // Looks for the track's cover unless known; an earlier request not yet
    // started is dropped (only the playing track's cover is wanted).
    void request(const std::string& trackPath);
    // The cover file found for the track ("" for none); nothing when not
    // looked for yet. Looks at no file.
    std::optional<std::string> cached(const std::string& trackPath) const;
    // Finds it now on the calling thread unless known (the play-all worker,
    // before it announces a track, so the announcement carries it).
    std::string findNow(const std::string& trackPath);

private:
    void store(const std::string& trackPath, std::string file, bool tell);
    void run();

    const FindFunction find_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::optional<std::string> wanted_;
    std::deque<std::pair<std::string, std::string>> known_;  // the latest last
    bool stopping_ = false;
    std::mutex callbackLock_;
    FoundCallback onFound_;
    std::thread thread_;  // last: starts when everything above exists
};

// The program's one finder, caching under coverCacheFolder of the
// environment.
CoverArtFinder& coverArtFinder();

// Whether anyone shows cover art (the desktop's media controls are
// connected): until then no cover is looked for or written. Any thread.
void setCoverArtWanted(bool wanted);
bool coverArtWanted();
