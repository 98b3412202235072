// A stand-in for mpg123 -R and for mpv with its JSON IPC, for the drivers'
// tests: which one it is comes from its file name (the tests copy it as
// "mpg123" or "mpv"), how it behaves from FAKE_PLAYER_MODE:
//   play      a 2 s track (FAKE_PLAYER_SECONDS), answering as the real one does
//   flood     after the track's start, writes lines as fast as it can
//   silence   after the track's start, answers nothing and never ends
//   garbage   after the track's start, writes lines no player writes
//   die       ends 0.5 s into the track, exit status 0, without a word
//   nobanner  mpg123 only: never prints its banner and reads nothing
// Its last argument ("ARG ...") and every command it gets are appended,
// as received, to FAKE_PLAYER_LOG.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string g_mode;
int g_in = 0, g_out = 1;
bool g_mpv = false;
double g_length = 2.0;

void say(const std::string& line)
{
    std::string text = line + "\n";
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(g_out, p, left);
        if (n <= 0)
            _exit(0);  // Quaverly is gone
        p += n;
        left -= size_t(n);
    }
}

void logCommand(const std::string& command)
{
    if (const char* path = std::getenv("FAKE_PLAYER_LOG")) {
        const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const std::string line = command + '\n';
            ssize_t ignored = write(fd, line.data(), line.size());
            (void)ignored;
            close(fd);
        }
    }
}

[[noreturn]] void misbehave()
{
    if (g_mode == "flood") {
        const std::string line = g_mpv ? R"({"event":"audio-reconfig"})" : "@I flooding the driver with lines";
        for (;;)
            say(line);
    }
    if (g_mode == "garbage") {
        for (;;) {
            say(g_mpv ? "{not json" : "%% what is this");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (g_mode == "die")
        _exit(0);
    for (;;)
        pause();  // silence
}

// The played position: runs unless paused.
struct Track {
    bool loaded = false;
    bool paused = false;
    bool over = false;
    double base = 0;
    Clock::time_point at;
    double now() const
    {
        if (!loaded || paused)
            return base;
        return base + std::chrono::duration<double>(Clock::now() - at).count();
    }
    void moveTo(double seconds)
    {
        base = seconds < 0 ? 0 : seconds;
        at = Clock::now();
    }
};

Track g_track;

std::string number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

// The JSON field after "key": as raw text, up to a , or }.
std::string field(const std::string& json, const std::string& key)
{
    const size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos)
        return {};
    size_t from = at + key.size() + 3;
    size_t to = json.find_first_of(",}", from);
    return json.substr(from, to - from);
}

void mpvReply(const std::string& id, const std::string& data = {})
{
    say("{" + (data.empty() ? std::string() : "\"data\":" + data + ",") + "\"request_id\":" + id +
        ",\"error\":\"success\"}");
}

void onMpvCommand(const std::string& line)
{
    const std::string id = field(line, "request_id");
    if (line.find("\"get_property\",\"time-pos\"") != std::string::npos) {
        if (g_track.loaded)
            mpvReply(id, number(g_track.now()));
        else
            say("{\"request_id\":" + id + ",\"error\":\"property unavailable\"}");
    } else if (line.find("\"set_property\",\"pause\",true") != std::string::npos) {
        g_track.moveTo(g_track.now());
        g_track.paused = true;
        mpvReply(id);
    } else if (line.find("\"set_property\",\"pause\",false") != std::string::npos) {
        g_track.moveTo(g_track.now());
        g_track.paused = false;
        mpvReply(id);
    } else if (line.find("\"seek\"") != std::string::npos) {
        const size_t at = line.find("\"seek\",") + 7;
        g_track.moveTo(std::atof(line.c_str() + at));
        mpvReply(id);
        say(R"({"event":"seek"})");
        say(R"({"event":"playback-restart"})");
    } else {
        mpvReply(id);
    }
}

void onMpg123Command(const std::string& line)
{
    if (line == "SILENCE") {
        say("@silence");
    } else if (line.rfind("VOLUME ", 0) == 0) {
        say("@V " + line.substr(7) + "%");
    } else if (line.rfind("LOAD ", 0) == 0) {
        say("@I fake");
        say("@P 2");
        if (g_mode != "play")
            misbehave();
        say("@S 1.0 3 44100 Joint-Stereo 2 417 2 0 0 0 128 0 0");
        g_track.loaded = true;
        g_track.moveTo(0);
    } else if (line == "SAMPLE") {
        if (g_track.loaded)
            say("@SAMPLE " + std::to_string(long(g_track.now() * 44100)) + " " +
                std::to_string(long(g_length * 44100)));
        else
            say("@E No stream opened. (code 24)");
    } else if (line.rfind("JUMP ", 0) == 0) {
        const double seconds = std::atof(line.c_str() + 5);
        g_track.moveTo(seconds);
        say("@J " + std::to_string(long(seconds * 44100 / 1152)));
    } else if (line == "PAUSE") {
        g_track.moveTo(g_track.now());
        g_track.paused = !g_track.paused;
        say(g_track.paused ? "@P 1" : "@P 2");
    } else if (line == "QUIT") {
        _exit(0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The track mpv gets as its last argument.
    logCommand(std::string("ARG ") + argv[argc - 1]);
    const char* name = std::strrchr(argv[0], '/');
    g_mpv = std::strcmp(name ? name + 1 : argv[0], "mpv") == 0;
    g_mode = std::getenv("FAKE_PLAYER_MODE") ? std::getenv("FAKE_PLAYER_MODE") : "play";
    if (const char* length = std::getenv("FAKE_PLAYER_SECONDS"))
        g_length = std::atof(length);
    if (g_mpv) {
        g_in = g_out = 3;
        say(R"({"event":"start-file","playlist_entry_id":1})");
        if (g_mode != "play")
            misbehave();
        g_track.loaded = true;
        g_track.moveTo(0);
        say(R"({"event":"file-loaded"})");
        say(R"({"event":"playback-restart"})");
    } else {
        if (g_mode == "nobanner")
            misbehave();
        say("@R MPG123 (fake) v10");
    }
    std::string buffer;
    for (;;) {
        int timeout = -1;
        if (g_track.loaded && !g_track.paused && !g_track.over)
            timeout = std::max(0, int((g_length - g_track.now()) * 1000) + 1);
        pollfd fd{g_in, POLLIN, 0};
        poll(&fd, 1, timeout);
        if (g_track.loaded && !g_track.over && g_track.now() >= g_length) {
            g_track.over = true;
            if (g_mpv) {
                say(R"({"event":"end-file","reason":"eof","playlist_entry_id":1})");
                return 0;
            }
            say("@P 3");
            say("@P 0");
            g_track.loaded = false;
        }
        if (!(fd.revents & (POLLIN | POLLHUP)))
            continue;
        char chunk[4096];
        const ssize_t got = read(g_in, chunk, sizeof chunk);
        if (got <= 0)
            return 0;
        buffer.append(chunk, size_t(got));
        size_t newline;
        while ((newline = buffer.find('\n')) != std::string::npos) {
            const std::string line = buffer.substr(0, newline);
            buffer.erase(0, newline + 1);
            logCommand(line);
            if (g_mpv)
                onMpvCommand(line);
            else
                onMpg123Command(line);
        }
    }
}
