#include "playlist/shown_name.h"

#include "facts/track_facts_reader.h"
#include "player/display_text.h"

#include <utility>
#include <vector>

std::string cachedTagName(const std::string& fullPath)
{
    const std::optional<TrackFacts> facts = trackFactsReader().cached(fullPath);
    return facts ? tagName(*facts) : std::string();
}

namespace {

// Entry id and title; at most one list's worth, as only Load list gives
// titles and it empties the list first.
std::vector<std::pair<std::uint64_t, std::string>> g_listTitles;

}  // namespace

void setListTitle(std::uint64_t entryId, const std::string& title)
{
    if (!title.empty())
        g_listTitles.emplace_back(entryId, title);
}

void forgetListTitles()
{
    g_listTitles.clear();
}

std::string shownName(const PlaylistEntry& entry)
{
    if (!entry.songName.empty())
        return shownOutsideText(entry.songName);
    for (const auto& [id, title] : g_listTitles)
        if (id == entry.id)
            return shownOutsideText(title);
    const std::optional<TrackFacts> facts = trackFactsReader().cached(entry.fullPath());
    std::string tag = facts ? shownTagName(*facts) : std::string();
    return tag.empty() ? shownOutsideText(entry.fileName) : tag;
}
