#include "playlist/shown_name.h"

#include "player/display_text.h"
#include "player/track_facts_reader.h"

std::string cachedTagName(const std::string& fullPath)
{
    const std::optional<TrackFacts> facts = trackFactsReader().cached(fullPath);
    return facts ? tagName(*facts) : std::string();
}

std::string shownName(const PlaylistEntry& entry)
{
    if (!entry.songName.empty())
        return shownOutsideText(entry.songName);
    const std::optional<TrackFacts> facts = trackFactsReader().cached(entry.fullPath());
    std::string tag = facts ? shownTagName(*facts) : std::string();
    return tag.empty() ? shownOutsideText(entry.fileName) : tag;
}
