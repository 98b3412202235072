/*
 * Builds the visiting orders of a play-all round: a list order stores only a count, a shuffled
 * order stores entry ids.
 */
#include "player/play_order.h"

#include <algorithm>
#include <unordered_set>

PlayOrder PlayOrder::listOrder(std::int32_t count)
{
    PlayOrder order;
    order.count_ = std::max(count, 0);
    return order;
}

PlayOrder PlayOrder::shuffled(const std::vector<std::uint64_t>& ids, std::mt19937& random)
{
    return shuffledAfter({}, ids, random);
}

PlayOrder PlayOrder::shuffledAfter(std::vector<std::uint64_t> played, const std::vector<std::uint64_t>& listIds,
                                   std::mt19937& random)
{
    PlayOrder order;
    order.shuffled_ = true;
    // Played ids stay in front as given and are skipped from the list; played {7,3} with list
    // {3,5,7,9} gives 7, 3, then 5 and 9 in random order.
    const std::unordered_set<std::uint64_t> seen(played.begin(), played.end());
    const std::size_t kept = played.size();
    order.ids_ = std::move(played);
    for (std::uint64_t id : listIds)
        if (!seen.contains(id))
            order.ids_.push_back(id);
    std::shuffle(order.ids_.begin() + std::ptrdiff_t(kept), order.ids_.end(), random);
    return order;
}

std::vector<std::uint64_t> PlayOrder::idsBefore(std::int32_t end, const std::vector<std::uint64_t>& listIds) const
{
    const std::vector<std::uint64_t>& source = shuffled_ ? ids_ : listIds;
    // end is clamped to between 0 and the source's size.
    const std::size_t n = std::min(std::size_t(std::max(end, 0)), source.size());
    return {source.begin(), source.begin() + std::ptrdiff_t(n)};
}
