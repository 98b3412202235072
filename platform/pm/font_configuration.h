// The system's font configuration, read on a thread of its own while the
// toolkit connects to the display.
#pragma once

namespace pm {

// Starts reading the font configuration (fontconfig's files and caches,
// the largest single step before the first window can be laid out). Once
// read it is the process's current configuration, which the toolkit takes
// when it first needs a font instead of reading it again.
void startReadingFontConfiguration();

// Waits until the reading started above is done; at once when none runs.
void awaitFontConfiguration();

}  // namespace pm
