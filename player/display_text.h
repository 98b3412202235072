// Text from outside (tags, file names, list titles, song names, a player's
// error output) as the views show it. Unicode's bidirectional controls
// (embeddings, overrides, isolates) in such a text, or right-to-left
// letters, could reorder the text of ours around it: a title
// "Innocent<RLO>gnp.exe<PDF>" shows as "Innocentexe.png", and a Hebrew name
// can move the quotes and times beside it. For display only: what is
// stored (names, paths, songs) stays byte for byte as it came.
#pragma once

#include "facts/track_facts.h"

#include <string>
#include <string_view>

enum class BidiGuard {
    // For text shown amid text of ours (the status line, list items,
    // notifications): the controls removed, and a text that holds
    // right-to-left letters or had controls wrapped in FIRST STRONG ISOLATE
    // (U+2068) ... POP DIRECTIONAL ISOLATE (U+2069), so it is laid out on its
    // own. Other text (left-to-right only) is shown as it is.
    Isolated,
    // For readers that take the text as a value of its own and may show an
    // isolate as a box or keep it (the media controls' metadata, which are
    // searched and logged): only the controls removed, which no longer
    // reach past the value.
    ControlsRemoved,
};

// The one way every view shows an outside text.
std::string shownOutsideText(std::string_view text, BidiGuard guard = BidiGuard::Isolated);

// The tags' name as tagName() makes it ("Artist – Title"), each of the two
// shown by shownOutsideText, so neither reorders the other or the dash.
std::string shownTagName(const TrackFacts& facts, BidiGuard guard = BidiGuard::Isolated);
