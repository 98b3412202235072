// The time and peak memory of one file's facts when its ID3v2 tag holds a
// 16 MB or a 256 MB frame (the title itself, or a picture before a short
// title), when a FLAC, Ogg Vorbis or MP4 file holds pictures of 16 MB to
// 256 MB, and for an ordinary file of each: readTrackFacts as it is, and the
// way it read every tag before, TagLib's whole read (the tag module) after
// the frame walk. Each read runs in a process of its own, forked once the
// module is loaded, so its peak resident size (VmHWM) less its size at the
// fork is what the read took. Prints medians of several runs.
//
// Usage: bench_large_tags [RUNS] [--no-whole-256]
// (--no-whole-256 leaves out TagLib's whole read of the largest tags, which
// takes several GB.)
#include "facts/id3v2_builder.h"
#include "facts/mpeg_audio_length.h"
#include "facts/other_formats_builder.h"
#include "facts/track_facts.h"
#include "tests/support/mp3_maker.h"
#include "tests/support/process_memory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Sample {
    double ms = -1;
    long peakKiB = -1;  // above the resident size at the start
    bool titled = false;
};

// Runs read in a child: its time, its peak growth, and whether it found a title.
Sample inChild(const std::function<TrackFacts()>& read)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // Never more than 10 GB, whatever the read asks for.
        const rlimit limit{10UL << 30, 10UL << 30};
        ::setrlimit(RLIMIT_AS, &limit);
        memtest::restartPeak();
        Sample s;
        const long before = memtest::statusKiB("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        try {
            s.titled = !read().title.empty();
            s.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        } catch (const std::bad_alloc&) {
            s.ms = -2;
        }
        s.peakKiB = memtest::statusKiB("VmHWM:") - before;
        if (::write(pipeFds[1], &s, sizeof s) != ssize_t(sizeof s))
            _exit(1);
        _exit(0);
    }
    ::close(pipeFds[1]);
    Sample s;
    if (::read(pipeFds[0], &s, sizeof s) != ssize_t(sizeof s))
        s = {};
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return s;
}

// The way facts were read before: the walk, then TagLib whatever the tag's size.
TrackFacts wholeRead(const std::string& path)
{
    TrackFacts facts;
    const std::optional<MpegAudioLength> audio = mpegAudioLength(path);
    if (audio && audio->samples > 0)
        facts.length = audio->duration();
    TagReader::program().read(path, audio.has_value(), facts);
    return facts;
}

void measure(const char* label, const std::string& path, int runs, bool whole)
{
    std::printf("%s (%.0f MB)\n", label, double(std::filesystem::file_size(path)) / 1e6);
    const struct {
        const char* name;
        std::function<TrackFacts()> read;
        bool run;
    } ways[] = {
        {"before: walk + TagLib whole", [&] { return wholeRead(path); }, whole},
        {"after: readTrackFacts", [&] { return *readTrackFacts(path); }, true},
    };
    for (const auto& way : ways) {
        if (!way.run) {
            std::printf("  %-30s (not run)\n", way.name);
            continue;
        }
        std::vector<double> times;
        std::vector<long> peaks;
        bool titled = true;
        for (int i = 0; i < runs; ++i) {
            const Sample s = inChild(way.read);
            if (s.ms == -2) {
                std::printf("  %-30s ran out of its 10 GB address space\n", way.name);
                break;
            }
            times.push_back(s.ms);
            peaks.push_back(s.peakKiB);
            titled = titled && s.titled;
        }
        if (times.empty())
            continue;
        std::sort(times.begin(), times.end());
        std::sort(peaks.begin(), peaks.end());
        std::printf("  %-30s %10.2f ms  peak +%9.1f MiB  %s\n", way.name, times[times.size() / 2],
                    double(peaks[peaks.size() / 2]) / 1024.0, titled ? "title read" : "NO TITLE");
    }
}

// FLAC files with 16 MB pictures (a block's largest) after the comments,
// Ogg Vorbis files with a picture in the comment packet, MP4 files with a
// large cover among the items; and a small file of each.
void measureOtherFormats(const std::string& dir, int runs, bool whole256)
{
    using namespace formattest;
    const std::vector<std::string> fields = {"TITLE=Morning Tone", "ARTIST=Quaverly Band", "ALBUM=First Light"};
    const std::string flacStart = "fLaC" + flacStreamInfo();
    constexpr std::uint32_t block = 16 * 1024 * 1024 - 1;
    auto flac = [&](int pictures) {
        Pieces pieces = {{flacStart + flacComment(fields, pictures == 0)}};
        for (int i = 0; i < pictures; ++i)
            pieces.push_back(flacPicture(block, i + 1 == pictures)[0]);
        pieces.push_back({FLAC_FRAME});
        return pieces;
    };
    auto ogg = [&](std::size_t picture) {
        std::vector<std::string> withPicture = fields;
        if (picture)
            withPicture.push_back("METADATA_BLOCK_PICTURE=" + std::string(picture, 'A'));
        return Pieces{{oggVorbis(withPicture)}};
    };
    auto mp4 = [&](std::uint32_t cover) {
        return mp4File(mp4Text("\xA9nam", "Morning Tone") + mp4Text("\xA9" "ART", "Quaverly Band"), cover, "");
    };
    const struct {
        const char* label;
        const char* name;
        std::function<Pieces()> pieces;
        bool large;
    } files[] = {
        {"ordinary FLAC", "small.flac", [&] { return flac(0); }, false},
        {"FLAC, one 16 MB picture", "big.flac", [&] { return flac(1); }, false},
        {"FLAC, sixteen 16 MB pictures", "big.flac", [&] { return flac(16); }, true},
        {"ordinary Ogg Vorbis", "small.ogg", [&] { return ogg(0); }, false},
        {"Ogg Vorbis, a 16 MB picture comment", "big.ogg", [&] { return ogg(16 << 20); }, false},
        {"Ogg Vorbis, a 64 MB picture comment", "big.ogg", [&] { return ogg(64 << 20); }, true},
        {"ordinary MP4", "small.m4a", [&] { return mp4(0); }, false},
        {"MP4, a 16 MB cover", "big.m4a", [&] { return mp4(16 << 20); }, false},
        {"MP4, a 256 MB cover", "big.m4a", [&] { return mp4(256 << 20); }, true},
    };
    for (const auto& f : files) {
        const std::string path = dir + "/" + f.name;
        writeFile(path, f.pieces());
        measure(f.label, path, f.large ? std::min(runs, 3) : runs,
                !f.large || whole256);
        std::filesystem::remove(path);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 && argv[1][0] != '-' ? std::max(1, std::atoi(argv[1])) : 5;
    bool whole256 = true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--no-whole-256") == 0)
            whole256 = false;
    char pattern[] = "/tmp/quaverly-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string wav = dir + "/tone.wav", audio = dir + "/tone.mp3", tagged = dir + "/tagged.mp3";
    mp3::writeWav(wav, 6.03);
    mp3::encode(wav, audio, {"-b", "128"});
    mp3::encode(wav, tagged, {"-b", "128", "--id3v2-only", "--tt", "Morning Tone", "--ta", "Quaverly Band"});
    std::string audioBytes;
    {
        std::ifstream in(audio, std::ios::binary);
        audioBytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The module loaded before any fork, as in a program that has read tags.
    readTrackFacts(tagged);

    measure("ordinary tagged MP3", tagged, runs * 4, true);
    // Decimal megabytes: a tag's size field holds at most 2^28 - 1 bytes.
    for (std::uint64_t mb : {16, 256}) {
        const std::uint64_t size = mb * 1000 * 1000;
        const std::string title = dir + "/title.mp3", picture = dir + "/picture.mp3";
        id3test::writeFile(title,
                           id3test::Tag{4, 0, "",
                                        {{"TIT2", id3test::text(0, ""), 0, size, 'A'},
                                         {"TPE1", id3test::text(0, "Quaverly Band")}}},
                           audioBytes);
        id3test::writeFile(picture,
                           id3test::Tag{3, 0, "",
                                        {{"APIC", std::string("\0image/png\0\x03\0", 13), 0, size, '\x89'},
                                         {"TIT2", id3test::text(0, "After The Picture")}}},
                           audioBytes);
        const bool whole = mb < 256 || whole256;
        const int n = mb < 256 ? runs : std::min(runs, 3);
        measure((std::to_string(mb) + " MB title frame").c_str(), title, n, whole);
        measure((std::to_string(mb) + " MB picture frame").c_str(), picture, n, whole);
        std::filesystem::remove(title);
        std::filesystem::remove(picture);
    }
    measureOtherFormats(dir, runs, whole256);
    std::filesystem::remove_all(dir);
    return 0;
}
