// Everything that plays: the selected file alone, the whole list on the
// play-all worker, Next, Prev and Stop.
#pragma once

#include "platform/os2def.h"

#include <atomic>
#include <cstdint>
#include <string>

// The message the worker sends the main dialog before each track; the low
// 16 bits of the first parameter carry the entry index.
inline constexpr ULONG WM_TRACKSTARTED = 0x1000;  // WM_USER + 0

struct PlaybackState {
    std::atomic<std::int32_t> singlePlaying{0};
    std::atomic<std::int32_t> stopRequested{0};
    std::atomic<std::int32_t> playAllIndex{0};
    std::atomic<std::int32_t> playAllRunning{0};
    TID workerThreadId = 0;  // main thread only
    std::atomic<ULONG> sessionId{0};
    std::atomic<ULONG> sessionPid{0};
    std::atomic<HQUEUE> queueHandle{0};
};

extern PlaybackState playback;

void playList();
void stopPlayback();
void nextTrack();
void previousTrack();
void playSelectedFile();
void stopSelectedFile();
// Beeps and shows the playing text of the entry; answers 0.
MRESULT onTrackStarted(int index);
void playAllWorker(ULONG);

// "Playing \"FILE\" (SONG)..." or "Playing \"FILE\"..." for entry i.
std::string playingText(int index);
