// The beep: a sine tone on ALSA's default output. Without a sound device it
// is silent and just as long. Every ALSA call is non-blocking or bounded, so
// a busy or broken device can never hold the caller much past the tone.
#include "platform/doscalls.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>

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
    snd_pcm_t* handle = nullptr;
    ~Pcm()
    {
        if (handle) {
            snd_pcm_drop(handle);
            snd_pcm_close(handle);
        }
    }
};

int millisecondsUntil(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Plays the tone; false when there is no usable device. Ends by the deadline.
bool playTone(ULONG frequency, ULONG duration, Clock::time_point deadline)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(silentAlsaError); });

    // Without a sound device (no /dev/snd) the open fails at once.
    Pcm pcm;
    if (snd_pcm_open(&pcm.handle, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        pcm.handle = nullptr;
        return false;
    }
    if (snd_pcm_set_params(pcm.handle, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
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
        snd_pcm_sframes_t n = snd_pcm_writei(pcm.handle, chunk, count);
        if (n == -EAGAIN) {
            if (DosSleep(5) != NO_ERROR)
                return true;
        } else if (n < 0) {
            if (snd_pcm_recover(pcm.handle, int(n), 1) < 0)
                return true;
        } else {
            written += ULONG(n);
        }
    }
    // A tone shorter than the buffer has not started by itself. Let what is
    // queued play out, then stop the device (Pcm's drop).
    if (snd_pcm_state(pcm.handle) == SND_PCM_STATE_PREPARED)
        snd_pcm_start(pcm.handle);
    snd_pcm_sframes_t queued = 0;
    if (snd_pcm_delay(pcm.handle, &queued) == 0 && queued > 0) {
        auto playOut = std::chrono::milliseconds(queued * 1000 / RATE + 10);
        int wait = std::min(int(playOut.count()), millisecondsUntil(deadline));
        DosSleep(ULONG(wait));
    }
    return true;
}

}  // namespace

APIRET DosBeep(ULONG frequency, ULONG duration)
{
    if (frequency < 37 || frequency > 32767)
        return ERROR_INVALID_PARAMETER;
    const auto start = Clock::now();
    playTone(frequency, duration, start + std::chrono::milliseconds(duration) + SLACK);
    // Silent or cut short, the beep still lasts its duration.
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (elapsed.count() < duration)
        return DosSleep(ULONG(duration - elapsed.count()));
    return NO_ERROR;
}
