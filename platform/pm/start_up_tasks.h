// Start-up steps that need no window, each on a thread of its own, so the
// main thread goes on meanwhile: the font configuration is read while the
// toolkit loads its display plugin and connects, and the session bus is
// connected to while the first window is laid out.
#pragma once

namespace pm {

// Before the toolkit starts: reads the font configuration (fontconfig's
// files and caches, the largest single step before a window can be laid
// out). Once read it is the process's current configuration, which the
// toolkit takes when it first needs a font instead of reading it again.
// Where the toolkit's start would change the environment or the locale
// while it is read, it is not started: the toolkit reads it as before.
void startReadingFontConfiguration();

// Before the first window needs a font: waits until the reading is done.
void awaitFontConfiguration();

// Once the application object exists, on a desktop's display: connects the
// process's session bus connection, where a bus is announced that needs no
// launching. The toolkit's accessibility bridge asks for it at the first
// window and would wait for the connection there; it now finds it made, or
// waits only for the rest.
void startConnectingSessionBus();

}  // namespace pm
