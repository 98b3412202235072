// The order in which a round of a play-all visits the list: the list's own
// order (its positions as they stand when each track starts), or, with
// shuffle, a random order of its entries fixed when the round starts, which
// follows each entry by its id wherever Randomize or Remove move it.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

class PlayOrder {
public:
    // The list's own order over count entries.
    static PlayOrder listOrder(std::int32_t count);
    // Every entry of ids once, in a random order.
    static PlayOrder shuffled(const std::vector<std::uint64_t>& ids, std::mt19937& random);
    // Shuffle switched on at a position of a round: the entries before it
    // (played, in the order they were played) keep their positions, and the
    // other entries of the list follow in a random order.
    static PlayOrder shuffledAfter(std::vector<std::uint64_t> played, const std::vector<std::uint64_t>& listIds,
                                   std::mt19937& random);

    bool isShuffled() const { return shuffled_; }
    std::int32_t size() const { return shuffled_ ? std::int32_t(ids_.size()) : count_; }
    // The entry at a position of a shuffled order (0 <= position < size()).
    std::uint64_t idAt(std::int32_t position) const { return ids_[std::size_t(position)]; }
    // The ids at positions [0, end) as the list holds them now (list order)
    // or as the order fixed them (shuffled).
    std::vector<std::uint64_t> idsBefore(std::int32_t end, const std::vector<std::uint64_t>& listIds) const;

private:
    bool shuffled_ = false;
    std::int32_t count_ = 0;
    std::vector<std::uint64_t> ids_;
};
