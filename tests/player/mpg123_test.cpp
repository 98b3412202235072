// The real player: mpg123 plays a list of three MP3 files, made with lame
// at test time, through to the end. mpg123 writes what it decodes to a WAV
// file (-w), so the test needs no sound device and sees the player work.
#include "playback_fixture.h"

#include "player/player_command.h"
#include "player/player_program.h"
#include "resources/texts.h"

#include <cmath>
#include <numbers>

using namespace playertest;
namespace fs = std::filesystem;

namespace {

constexpr int RATE = 44100;

// A mono 16-bit sine tone of the given length as an MP3 file at path.
bool makeMp3(const std::string& path, int samples, double frequency)
{
    const std::string raw = path + ".raw", mp3 = path + ".tmp.mp3";
    {
        std::ofstream out(raw, std::ios::binary);
        for (int i = 0; i < samples; ++i) {
            const auto v = std::int16_t(8000 * std::sin(2 * std::numbers::pi * frequency * i / RATE));
            out.put(char(v & 0xFF)).put(char((v >> 8) & 0xFF));
        }
    }
    const std::string command = "lame --silent -r -s 44.1 --bitwidth 16 --signed --little-endian -m m " +
                                quoteShellWord(raw) + " " + quoteShellWord(mp3) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return false;
    fs::remove(raw);
    fs::rename(mp3, path);  // the name may hold anything
    return true;
}

// Samples in a 16-bit mono WAV file written by mpg123, or -1.
long wavSamples(const std::string& path)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec || size < 44 ? -1 : long(size - 44) / 2;
}

TEST_F(PlaybackTest, Mpg123PlaysAListOfThreeThroughToTheEnd)
{
    if (checkPlayerProgram("mpg123") != NO_ERROR || checkPlayerProgram("lame") != NO_ERROR)
        GTEST_SKIP() << "mpg123 or lame is not installed";

    const struct {
        std::string name;
        int samples;
    } tracks[] = {{"one two.mp3", RATE * 4 / 10}, {"it's $(x) `y`.mp3", RATE * 6 / 10},
                  {"-dash;&|.mp3", RATE * 8 / 10}};
    for (const auto& t : tracks)
        ASSERT_TRUE(makeMp3(musicDir + "/" + t.name, t.samples, 440));
    const std::string decoded = dir.file("decoded.wav");
    usePlayer("mpg123", "-q -w " + decoded);

    ErrorBoxes boxes;
    std::vector<std::string> shown;
    withMainDialog([&] {
        for (const auto& t : tracks)
            addEntry(t.name, "", musicDir + "/");
        press(ID_PLAYLIST);
        ASSERT_TRUE(waitFor([&] {
            const std::string now = statusWithoutTime();
            if (shown.empty() || shown.back() != now)
                shown.push_back(now);
            return workerEnded();
        }, 20000));
        EXPECT_TRUE(transportDisabled());
        EXPECT_EQ(status(), IDLE_STATUS_TEXT);  // the end of the list: nothing plays
    });
    EXPECT_TRUE(boxes.texts().empty());
    const std::vector<std::string> expected = {IDLE_STATUS_TEXT, "Playing \"" + tracks[0].name + "\"...",
                                               "Playing \"" + tracks[1].name + "\"...",
                                               "Playing \"" + tracks[2].name + "\"...", IDLE_STATUS_TEXT};
    EXPECT_EQ(shown, expected);
    // The last track was decoded whole: the file holds its length, give or
    // take one MP3 frame, and not the length of the others.
    const long samples = wavSamples(decoded);
    EXPECT_NEAR(samples, tracks[2].samples, 1152);
    EXPECT_TRUE(childProcesses().empty());
}

}  // namespace
