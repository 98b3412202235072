#include "playlist/shown_name.h"

#include "player/track_facts_reader.h"

std::string cachedTagName(const std::string& fullPath)
{
    const std::optional<TrackFacts> facts = trackFactsReader().cached(fullPath);
    return facts ? tagName(*facts) : std::string();
}

std::string shownName(const PlaylistEntry& entry)
{
    if (!entry.songName.empty())
        return entry.songName;
    std::string tag = cachedTagName(entry.fullPath());
    return tag.empty() ? entry.fileName : tag;
}
