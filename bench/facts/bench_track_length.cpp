// How exact and how fast each way of finding an MP3's length is, on a short
// and a 10 MB variable-bit-rate file without a Xing header (lame -V 5 -t):
// our frame-header walk (mpegAudioLength), the whole readTrackFacts,
// TagLib's accurate read, and libmpg123's scan; and on 50 MB that are not
// audio. The reference is the length mpg123 decodes. Prints the median wall
// time of several runs, file cached.
#include "facts/mpeg_audio_length.h"
#include "facts/track_facts.h"
#include "tests/support/mp3_maker.h"

#include <mpg123.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace {

constexpr int kRuns = 15;

struct Way {
    const char* name;
    // Holds the length in seconds for the file at the given path; every via function below fills
    // it.
    std::function<double(const std::string&)> seconds;  // negative: unknown
};

// Takes the length from mpg123_scan, which reads the whole stream for an exact count:
// mpg123_length's samples divided by the output rate. It returns -1 if open, scan or format fails,
// or if the rate is zero.
double viaLibmpg123(const std::string& path)
{
    int error = 0;
    mpg123_handle* h = mpg123_new(nullptr, &error);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    double seconds = -1;
    if (mpg123_open(h, path.c_str()) == MPG123_OK) {
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_scan(h) == MPG123_OK && mpg123_getformat(h, &rate, &channels, &encoding) == MPG123_OK &&
            rate > 0)
            seconds = double(mpg123_length(h)) / double(rate);
        // Close only follows a successful open, while the handle is deleted either way.
        mpg123_close(h);
    }
    mpg123_delete(h);
    return seconds;
}

double viaTagLib(const std::string& path)
{
    // Accurate asks TagLib to work out the length by reading the file, not by guessing from the
    // first frame.
    TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Accurate);
    // Milliseconds become seconds; an invalid file or one without audio properties gives -1.
    return file.isValid() && file.audioProperties() ? file.audioProperties()->lengthInMilliseconds() / 1000.0
                                                    : -1;
}

double viaFrameWalk(const std::string& path)
{
    const auto length = mpegAudioLength(path);
    // Seconds are the walk's sample count over its sample rate, for example 1,152,000 samples at
    // 48,000 Hz give 24 s.
    return length ? double(length->samples) / length->sampleRate : -1;
}

double viaTrackFacts(const std::string& path)
{
    const auto facts = readTrackFacts(path);
    // The facts' length count is read as milliseconds; no facts or no length gives -1.
    return facts && facts->length ? double(facts->length->count()) / 1000.0 : -1;
}

void measure(const std::string& label, const std::string& path, const std::string& scratch)
{
    // The decoded length is the reference; -1 means mpg123 gave none, as expected for the noise
    // file.
    const double decoded = mp3::decodedSeconds(path, scratch).value_or(-1);
    std::printf("%s: %.1f MB, mpg123 decodes %.3f s\n", label.c_str(),
                double(std::filesystem::file_size(path)) / 1e6, decoded);
    const Way ways[] = {
        {"frame-header walk (mpegAudioLength)", viaFrameWalk},
        {"readTrackFacts (walk + TagLib tags)", viaTrackFacts},
        {"TagLib MPEG, Accurate", viaTagLib},
        {"libmpg123 mpg123_scan", viaLibmpg123},
    };
    for (const Way& way : ways) {
        std::vector<double> times;
        double seconds = -1;
        for (int i = 0; i < kRuns; ++i) {
            const auto start = std::chrono::steady_clock::now();
            // Only the last run's seconds are printed; the runs differ only in time.
            seconds = way.seconds(path);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        // The error is relative to the decoded length, and 0.0 is printed when there is no
        // reference. With 15 runs the median is times[7].
        std::printf("  %-38s %9.3f s  error %7.2f %%  %8.2f ms\n", way.name, seconds,
                    decoded > 0 ? 100.0 * (seconds - decoded) / decoded : 0.0, times[times.size() / 2]);
    }
}

}  // namespace

int main()
{
    char pattern[] = "/tmp/quaverly-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string wav = dir + "/tone.wav";
    const std::string shortFile = dir + "/short.mp3";
    const std::string minute = dir + "/minute.mp3";
    const std::string big = dir + "/big.mp3";
    mp3::writeWav(wav, 6.03);
    mp3::encode(wav, shortFile, {"-V", "5", "-t"});
    // The same WAV path is rewritten, now 60 s long, after the short file was encoded from it.
    mp3::writeWav(wav, 60);
    mp3::encode(wav, minute, {"-V", "5", "-t"});
    {
        // 10 MB of frames: the minute twenty times over, one stream.
        std::ifstream in(minute, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream out(big, std::ios::binary);
        // Only whole copies are written, so the file ends at or just past 10,000,000 bytes. For
        // example, 600,000-byte copies give 17 of them, 10,200,000 bytes.
        for (std::uintmax_t size = 0; size < 10'000'000; size += bytes.size())
            out << bytes;
    }
    measure("VBR -V 5 -t, 6.03 s", shortFile, dir + "/report.txt");
    measure("VBR -V 5 -t, 10 MB", big, dir + "/report.txt");
    {
        // 50 MB of pseudo-random bytes under an .mp3 name.
        const std::string noise = dir + "/noise.mp3";
        std::ofstream out(noise, std::ios::binary);
        // With a fixed seed, every run writes the same 50 MB.
        std::uint32_t state = 1;
        std::string block(1 << 20, '\0');
        for (int mb = 0; mb < 50; ++mb) {
            for (char& c : block) {
                state = state * 1664525u + 1013904223u;
                // Only the state's top byte is kept, since the low bits of this generator repeat
                // quickly.
                c = char(state >> 24);
            }
            out << block;
        }
        // The file is closed so that all of it is on disk before it is measured.
        out.close();
        measure("not audio, 50 MB of random bytes", noise, dir + "/report.txt");
    }
    std::filesystem::remove_all(dir);
    return 0;
}
