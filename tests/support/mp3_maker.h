// Real MP3 files for tests and benchmarks: a synthesised sound written as a
// WAV file, encoded by lame, and measured by mpg123's own decoding.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace mp3 {

// Runs the program (found on PATH) with these arguments, its output
// discarded and its standard error into errorFile (or discarded); true when
// it ends with status 0.
inline bool run(const std::vector<std::string>& args, const std::string& errorFile = "/dev/null")
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A 16-bit stereo 44.1 kHz WAV file of a gliding tone with some noise, so
// that a variable bit rate really varies.
inline void writeWav(const std::string& path, double seconds)
{
    constexpr std::uint32_t rate = 44100;
    const std::uint32_t frames = std::uint32_t(seconds * rate);
    const std::uint32_t dataBytes = frames * 4;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    std::uint32_t noise = 12345;
    std::vector<std::int16_t> samples;
    samples.reserve(std::size_t(frames) * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        noise = noise * 1664525u + 1013904223u;
        const double v = 0.3 * std::sin(2 * M_PI * (220 + 200 * std::sin(t * 0.5)) * t) +
                         0.1 * (double(noise >> 16) / 65536.0 - 0.5) * (1 + std::sin(t * 3));
        const auto s = std::int16_t(v * 32767);
        samples.push_back(s);
        samples.push_back(s);
    }
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
}

// Encodes wav into mp3 with lame and the given options (e.g. {"-V", "5", "-t"}).
inline bool encode(const std::string& wav, const std::string& out, const std::vector<std::string>& options)
{
    std::vector<std::string> args{"lame", "--quiet"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(wav);
    args.push_back(out);
    return run(args);
}

// How long mpg123 itself plays the file: it decodes the whole file in its
// test mode (-t) and reports, in its verbose status lines on standard error,
// the time played; the last such line before the end holds the total.
// Nothing when it plays nothing. scratch is a file for its report.
inline std::optional<double> decodedSeconds(const std::string& path, const std::string& scratch)
{
    std::remove(scratch.c_str());
    run({"mpg123", "-t", "-v", path}, scratch);
    std::ifstream in(scratch, std::ios::binary);
    const std::string report((std::istreambuf_iterator<char>(in)), {});
    // "> 00230+00000  00:06.00+00:00.00 --- ...": frame+left, time+left.
    const std::size_t line = report.rfind("> ");
    if (line == std::string::npos)
        return std::nullopt;
    const std::size_t time = report.find_first_not_of(' ', report.find(' ', line + 2));
    const std::size_t plus = report.find('+', time);
    if (time == std::string::npos || plus == std::string::npos)
        return std::nullopt;
    double seconds = 0;
    std::size_t from = time;
    for (;;) {
        const std::size_t colon = report.find(':', from);
        if (colon == std::string::npos || colon > plus)
            break;
        seconds = seconds * 60 + std::stod(report.substr(from, colon - from));
        from = colon + 1;
    }
    seconds = seconds * 60 + std::stod(report.substr(from, plus - from));
    return seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
}

}  // namespace mp3
