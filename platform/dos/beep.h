// The beep's sound library: ALSA, opened at the first tone rather than
// linked to the program, so a start maps and relocates none of it; a beep
// without it is silent and just as long, as without a sound device.
#pragma once

#include "platform/doscalls.h"

#include <alsa/asoundlib.h>

namespace dos {

class SoundLibrary {
public:
    // Opens the library of that name (a test names one that is not there).
    explicit SoundLibrary(const char* name);
    SoundLibrary(const SoundLibrary&) = delete;
    SoundLibrary& operator=(const SoundLibrary&) = delete;

    // ALSA's own library, opened at the first call and kept.
    static SoundLibrary& system();

    // Whether the library and every function below were found.
    bool available() const { return available_; }

    decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;
    decltype(&snd_pcm_open) open = nullptr;
    decltype(&snd_pcm_set_params) setParams = nullptr;
    decltype(&snd_pcm_writei) writei = nullptr;
    decltype(&snd_pcm_recover) recover = nullptr;
    decltype(&snd_pcm_state) state = nullptr;
    decltype(&snd_pcm_start) start = nullptr;
    decltype(&snd_pcm_delay) delay = nullptr;
    decltype(&snd_pcm_drop) drop = nullptr;
    decltype(&snd_pcm_close) close = nullptr;

private:
    bool available_ = false;
};

// DosBeep through the library given.
APIRET beepThrough(SoundLibrary& sound, ULONG frequency, ULONG duration);

}  // namespace dos
