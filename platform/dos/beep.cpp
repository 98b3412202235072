// The beep: a sine tone on ALSA's default output. Without a sound device, or
// without ALSA's library, it is silent and just as long. Every ALSA call is
// non-blocking or bounded, so a busy or broken device can never hold the
// caller much past the tone.
#include "platform/dos/beep.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <dlfcn.h>
#include <numbers>
#include <type_traits>

namespace {

constexpr unsigned RATE = 48000;
constexpr unsigned LATENCY_US = 50000;
constexpr double AMPLITUDE = 0.3 * 32767;
constexpr unsigned FADE_FRAMES = RATE / 200;  // 5 ms ramps keep the edges from clicking
constexpr auto SLACK = std::chrono::milliseconds(500);  // the most a stuck device may add

using Clock = std::chrono::steady_clock;

void silentAlsaError(const char*, int, const char*, int, const char*, ...) {}

constexpr unsigned CHUNK_FRAMES = 1024;

// Frame i of a tone `frames` long, faded in and out.
short toneSample(ULONG frequency, ULONG i, ULONG frames)
{
    double gain = 1.0;
    if (i < FADE_FRAMES)
        gain = double(i) / FADE_FRAMES;
    else if (frames - i <= FADE_FRAMES)
        gain = double(frames - i) / FADE_FRAMES;
    const double phase = 2 * std::numbers::pi * double(frequency) * double(i) / RATE;
    return short(AMPLITUDE * gain * std::sin(phase));
}

struct Pcm {
    dos::SoundLibrary& alsa;
    snd_pcm_t* handle = nullptr;
    ~Pcm()
    {
        if (handle) {
            alsa.drop(handle);
            alsa.close(handle);
        }
    }
};

int millisecondsUntil(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Plays the tone; false when there is no usable device. Ends by the deadline.
bool playTone(dos::SoundLibrary& alsa, ULONG frequency, ULONG duration, Clock::time_point deadline)
{
    if (!alsa.available())
        return false;

    // Without a sound device (no /dev/snd) the open fails at once.
    Pcm pcm{alsa};
    if (alsa.open(&pcm.handle, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        pcm.handle = nullptr;
        return false;
    }
    if (alsa.setParams(pcm.handle, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                           RATE, 1, LATENCY_US) < 0)
        return false;

    // Written a chunk at a time; while the device is full the thread waits
    // in DosSleep, so ending the thread ends even a long tone at once.
    const ULONG frames =
        ULONG(std::min<std::uint64_t>(std::uint64_t(duration) * RATE / 1000, UINT32_MAX));
    short chunk[CHUNK_FRAMES];
    ULONG written = 0;
    while (written < frames) {
        if (Clock::now() >= deadline)
            return true;
        const ULONG count = std::min<ULONG>(CHUNK_FRAMES, frames - written);
        for (ULONG i = 0; i < count; ++i)
            chunk[i] = toneSample(frequency, written + i, frames);
        snd_pcm_sframes_t n = alsa.writei(pcm.handle, chunk, count);
        if (n == -EAGAIN) {
            if (DosSleep(5) != NO_ERROR)
                return true;
        } else if (n < 0) {
            if (alsa.recover(pcm.handle, int(n), 1) < 0)
                return true;
        } else {
            written += ULONG(n);
        }
    }
    // A tone shorter than the buffer has not started by itself. Let what is
    // queued play out, then stop the device (Pcm's drop).
    if (alsa.state(pcm.handle) == SND_PCM_STATE_PREPARED)
        alsa.start(pcm.handle);
    snd_pcm_sframes_t queued = 0;
    if (alsa.delay(pcm.handle, &queued) == 0 && queued > 0) {
        auto playOut = std::chrono::milliseconds(queued * 1000 / RATE + 10);
        int wait = std::min(int(playOut.count()), millisecondsUntil(deadline));
        DosSleep(ULONG(wait));
    }
    return true;
}

}  // namespace

namespace dos {

SoundLibrary::SoundLibrary(const char* name)
{
    // Kept for the program's life, as a linked library would be.
    void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    auto find = [library](auto& function, const char* symbol) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, symbol));
        return function != nullptr;
    };
    available_ = find(setErrorHandler, "snd_lib_error_set_handler") && find(open, "snd_pcm_open") &&
                 find(setParams, "snd_pcm_set_params") && find(writei, "snd_pcm_writei") &&
                 find(recover, "snd_pcm_recover") && find(state, "snd_pcm_state") &&
                 find(start, "snd_pcm_start") && find(delay, "snd_pcm_delay") && find(drop, "snd_pcm_drop") &&
                 find(close, "snd_pcm_close");
    // ALSA's messages are not the user's concern: a beep without a device is silent.
    if (available_)
        setErrorHandler(silentAlsaError);
}

SoundLibrary& SoundLibrary::system()
{
    static SoundLibrary alsa("libasound.so.2");
    return alsa;
}

APIRET beepThrough(SoundLibrary& sound, ULONG frequency, ULONG duration)
{
    if (frequency < 37 || frequency > 32767)
        return ERROR_INVALID_PARAMETER;
    const auto start = Clock::now();
    playTone(sound, frequency, duration, start + std::chrono::milliseconds(duration) + SLACK);
    // Silent or cut short, the beep still lasts its duration.
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (elapsed.count() < duration)
        return DosSleep(ULONG(duration - elapsed.count()));
    return NO_ERROR;
}

}  // namespace dos

APIRET DosBeep(ULONG frequency, ULONG duration)
{
    // Refused before the library is opened for it.
    if (frequency < 37 || frequency > 32767)
        return ERROR_INVALID_PARAMETER;
    return dos::beepThrough(dos::SoundLibrary::system(), frequency, duration);
}
