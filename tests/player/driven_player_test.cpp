// The player drivers through the real main dialog: a fake mpg123 and a
// fake mpv (tests/player/fake_driven_player.cpp) for what the driver sends
// and for the players' faults, and the real mpg123 and mpv on MP3s made by
// lame for play, pause, seek, volume, the track's end and their errors.
#include "player/playback_fixture.h"

#include "player/player_command.h"
#include "player/player_driver.h"
#include "player/player_program.h"
#include "support/mp3_maker.h"

#include <cstdlib>

using namespace playertest;
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// The transport's elapsed time at this moment, in seconds as a double, for EXPECT_NEAR.
double elapsedSeconds()
{
    return duration<double>(elapsedTime(transportState(), PlayClock::now())).count();
}

// Splits a file at '\n' only, so a '\r' stays in its line; a missing file opens as a failed stream
// and gives an empty list, which is what the checks below rely on after the log is removed.
std::vector<std::string> lines(const std::string& path)
{
    std::vector<std::string> all;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

class DrivenPlayer : public PlaybackTest {
protected:
    // Unsets every variable the fake players and the OpenAL output read, and puts the volume back
    // to full, so no test starts from another's settings.
    void TearDown() override
    {
        PlaybackTest::TearDown();
        for (const char* name : {"FAKE_PLAYER_MODE", "FAKE_PLAYER_LOG", "FAKE_PLAYER_SECONDS", "ALSOFT_DRIVERS"})
            ::unsetenv(name);
        setPlayerVolume(1.0);
    }

    // The fake under the name that picks its driver.
    std::string fake(const std::string& name, const std::string& mode, double seconds = 2.0)
    {
        // The fake is copied under the given file name because the driver is chosen by the
        // program's file name; the old copy is removed first since copy_file reports an error when
        // the target exists.
        const std::string path = dir.file(name);
        fs::remove(path);
        fs::copy_file(FAKE_DRIVEN_PLAYER, path);
        // owner_all includes execute permission, which the copied file needs to be started as the
        // player.
        fs::permissions(path, fs::perms::owner_all);
        ::setenv("FAKE_PLAYER_MODE", mode.c_str(), 1);
        ::setenv("FAKE_PLAYER_LOG", log().c_str(), 1);
        ::setenv("FAKE_PLAYER_SECONDS", std::to_string(seconds).c_str(), 1);
        // The mode, log path and track length travel as environment variables, which the fake, as
        // a child process, inherits when the player starts.
        return path;
    }
    std::string log() const { return dir.file("fake.log"); }
    // Matches a whole line exactly, while logCount below counts lines that start with the prefix.
    bool logHas(const std::string& line) const
    {
        const std::vector<std::string> all = lines(log());
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    int logCount(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& line : lines(log()))
            n += line.rfind(prefix, 0) == 0;
        return n;
    }

    void playFile(int index)
    {
        select(index);
        press(ID_PLAYFILE);
    }
    // Only a driven player reports a seekable transport, so this waits until a driver has the
    // track playing.
    bool drivenAndRunning() { return waitFor([] { return transportState().canSeek(); }); }
    // Idle again after a single play, with the status line it left.
    bool idleAgain(int timeoutMs = 15000)
    {
        return waitFor([] { return mode() == PlayMode::Idle; }, timeoutMs);
    }
};

// ---- What the drivers send, on fake players -----------------------------------------

TEST_F(DrivenPlayer, TheVolumeGoesBeforeTheTrackAndPauseAndSeekReachThePlayerOnce)
{
    withMainDialog([&] {
        for (const std::string name : {"mpg123", "mpv"}) {
            SCOPED_TRACE(name);
            // Each player starts from an empty log, so the counts below cover only its own run.
            fs::remove(log());
            // A four-second fake leaves time for the seek, the pauses and the resume before the
            // track ends.
            usePlayer(fake(name, "play", 4.0), "");
            setPlayerVolume(0.5);
            addTracks({{"a.mp3", ""}});
            // The list grows on every pass, so the last entry is the track just added.
            playFile(int(playlist.entryCount) - 1);
            ASSERT_TRUE(drivenAndRunning());
            // A volume in force before the track starts at it.
            if (name == "mpg123") {
                ASSERT_TRUE(waitFor([&] { return logCount("LOAD ") == 1; }));
                const std::vector<std::string> sent = lines(log());
                // Volume 0.5 is sent to mpg123 as the percentage 50.0, and it must come before the
                // LOAD line so the track never starts loud.
                const auto volume = std::find(sent.begin(), sent.end(), "VOLUME 50.0");
                const auto load = std::find(sent.begin(), sent.end(), "LOAD " + musicDir + "/a.mp3");
                ASSERT_NE(volume, sent.end());
                ASSERT_NE(load, sent.end());
                EXPECT_LT(volume, load);
            } else {
                // mpv gets the track as a command-line argument, so only that is checked for it.
                EXPECT_TRUE(waitFor([&] { return logHas("ARG " + musicDir + "/a.mp3"); }));
            }
            // A change reaches the playing track, cubed for mpv.
            setPlayerVolume(0.125);
            EXPECT_TRUE(waitFor([&] {
                return name == "mpg123" ? logHas("VOLUME 12.5")
                                        : logCount(R"({"command":["set_property","volume",50)") == 1;
            })) << ::testing::PrintToString(lines(log()));

            // The count of confirmed seeks goes on across tracks.
            const std::uint64_t seeks = transportState().seekCount;
            ASSERT_TRUE(seekTrackTo(seconds(2))) << status();
            ASSERT_TRUE(waitFor([&] { return transportState().seekCount == seeks + 1; }));
            EXPECT_NEAR(elapsedSeconds(), 2.0, 0.3);

            // Paused twice over: one command to the player.
            ASSERT_TRUE(pauseTrack());
            // The second pause finds the track already paused and must send nothing, so exactly
            // one pause command is counted.
            ASSERT_TRUE(pauseTrack());
            const std::string pauseCommand =
                name == "mpg123" ? "PAUSE" : R"({"command":["set_property","pause",true])";
            ASSERT_TRUE(waitFor([&] { return logCount(pauseCommand) == 1; }));
            // A seek while paused stays paused.
            ASSERT_TRUE(seekTrackTo(milliseconds(500)));
            ASSERT_TRUE(waitFor([&] { return transportState().seekCount == seeks + 2; }));
            EXPECT_TRUE(transportState().paused);
            // No playing time passes while paused, which allows the bound of 0.05 s here against
            // 0.3 s after the seek above.
            EXPECT_NEAR(elapsedSeconds(), 0.5, 0.05);
            EXPECT_EQ(logCount(pauseCommand), 1);

            ASSERT_TRUE(resumeTrack());
            ASSERT_TRUE(idleAgain());
            EXPECT_FALSE(transportState().failure) << status();
            // The resume sends a second pause-family line; for mpv the prefix stops before the
            // value, so both true and false are counted.
            EXPECT_EQ(logCount(name == "mpg123" ? "PAUSE" : R"({"command":["set_property","pause",)"), 2);
            if (name == "mpg123") {
                EXPECT_TRUE(logHas("QUIT"));  // told to go after the track
            }
        }
    });
}

TEST_F(DrivenPlayer, HostileTrackPathsReachThePlayerByteForByte)
{
    // Names with blanks at their ends, quotes, shell syntax, a leading dash, a name that reads as
    // an mpg123 command, and invalid UTF-8 and control bytes.
    const std::string hostile[] = {
        "plain.mp3", " leading and trailing blanks .mp3", "two  blanks .mp3", "it's.mp3",
        "\"double\".mp3", "$(touch injected).mp3", "`touch injected`.mp3", "a;touch injected.mp3",
        "a|b&c>d<e.mp3", "*.mp3", "-rf.mp3", "--help", "back\\slash\\.mp3", "tab\there.mp3",
        "LOAD x.mp3", "\xc3\xa9t\xc3\xa9 \xe2\x99\xaa.mp3", "\x01\x7f\xff\xfe.mp3",
    };
    withMainDialog([&] {
        // The tracks are added once and played under both fakes, so index i names the same file on
        // each pass.
        for (const std::string& file : hostile)
            addTracks({{file, ""}});
        for (const std::string name : {"mpg123", "mpv"}) {
            fs::remove(log());
            // A track length of 0.05 s lets each of the many plays end quickly.
            usePlayer(fake(name, "play", 0.05), "");
            for (int i = 0; i < int(std::size(hostile)); ++i) {
                SCOPED_TRACE(name + ": " + hostile[i]);
                playFile(i);
                ASSERT_TRUE(idleAgain());
                EXPECT_FALSE(transportState().failure) << status();
                const std::string path = musicDir + "/" + hostile[i];
                if (name == "mpg123") {
                    EXPECT_TRUE(logHas("LOAD " + path));
                } else {
                    // mpv is compared against what trackArgument makes of the path, not against
                    // the bare path.
                    EXPECT_TRUE(logHas("ARG " + trackArgument(path)));
                }
            }
        }
    });
    // No file named "injected" appears in the test directory or the working directory, so no shell
    // ran the command text held in the names.
    EXPECT_FALSE(fs::exists(dir.file("injected")));
    EXPECT_FALSE(fs::exists("injected"));
}

// A player that floods, falls silent, talks garbage, dies or never comes up
// ends its track with a told failure and holds nothing up; the list goes on.
TEST_F(DrivenPlayer, AFaultyPlayerEndsItsTrackWithAToldFailure)
{
    const struct {
        const char* player;
        const char* mode;
        const char* text;
    } cases[] = {
        {"mpg123", "flood", "the player floods its output"},
        {"mpg123", "silence", "the player stopped answering"},
        {"mpg123", "garbage", "the player's answers cannot be understood"},
        {"mpg123", "die", "the player ended before the end of the track"},
        {"mpg123", "nobanner", "no audio output could be opened"},
        {"mpv", "flood", "the player floods its output"},
        {"mpv", "silence", "the player stopped answering"},
        {"mpv", "garbage", "the player's answers cannot be understood"},
        {"mpv", "die", "the player ended before the end of the track"},
    };
    withMainDialog([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.player) + " " + c.mode);
            // Each case copies the fake afresh under its player's name and runs it in that case's
            // fault mode.
            usePlayer(fake(c.player, c.mode), "");
            addTracks({{"bad.mp3", ""}});
            playFile(int(playlist.entryCount) - 1);
            // The silent player is asked at the first position poll.
            ASSERT_TRUE(idleAgain(20000));
            EXPECT_EQ(status(), "Could not play \"bad.mp3\": " + std::string(c.text));
            // A failed player must not stay behind as a child process.
            EXPECT_TRUE(waitFor([] { return childProcesses().empty(); }));
        }
    });
}

TEST_F(DrivenPlayer, APlayAllGoesOnAfterAPlayerThatDiedAndAFileThatIsGone)
{
    withMainDialog([&] {
        // Every player in this run ends early, so each track that is played fails.
        usePlayer(fake("mpg123", "die"), "");
        addTracks({{"one.mp3", ""}});
        // This entry names a file that is never written, so no player is started for it.
        addEntry("gone.mp3", "", musicDir + "/");
        addTracks({{"three.mp3", ""}});
        press(ID_PLAYLIST);
        ASSERT_TRUE(waitFor([] { return mode() == PlayMode::PlayAll; }));
        ASSERT_TRUE(waitFor([] { return mode() == PlayMode::Idle; }, 20000));
        // Both players ran, the gone file had none, and the last failure stays.
        EXPECT_EQ(logCount("LOAD "), 2);
        // three.mp3 was loaded, so the list went on past both the failed track and the missing
        // file.
        EXPECT_TRUE(logHas("LOAD " + musicDir + "/three.mp3"));
        // The failure of the last track played is the one left in the status line.
        EXPECT_EQ(status(), "Could not play \"three.mp3\": the player ended before the end of the track");
    });
}

TEST_F(DrivenPlayer, AFileThatCannotBeFoundIsToldWhateverThePlayer)
{
    withMainDialog([&] {
        // "other" gets the plain driver, so the missing file is told the same way for every
        // driver.
        for (const std::string player : {"mpg123", "mpv", "other"}) {
            SCOPED_TRACE(player);
            usePlayer(fake(player, "play"), "");
            addEntry("gone.mp3", "", musicDir + "/");
            playFile(int(playlist.entryCount) - 1);
            ASSERT_TRUE(waitFor([] { return transportState().failure.has_value(); }));
            EXPECT_EQ(status(), "Could not play \"gone.mp3\": the file cannot be found");
            EXPECT_FALSE(fs::exists(log()));  // no player started
        }
    });
}

TEST_F(DrivenPlayer, ParametersThatDoNotSuitMpg123sDriverPlayThePlainCommandAndSaySoOnce)
{
    withMainDialog([&] {
        // Stays until stopped; as a plain command it gets the track as its last word.
        usePlayer(fake("mpg123", "nobanner"), "-w out.wav");
        addTracks({{"a.mp3", ""}});
        // The note is that of a plain command used in place of the driver; it must appear on the
        // first round only.
        const std::string note = " " + plainInsteadText();
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            playFile(0);
            // The player runs but undriven, so the seek just after it is refused.
            ASSERT_TRUE(waitFor([] { return transportState().playerRuns(); }));
            EXPECT_FALSE(transportState().driven);
            EXPECT_FALSE(seekTrackTo(seconds(1)));
            ASSERT_TRUE(waitFor([&] { return logHas("ARG " + musicDir + "/a.mp3"); }));
            EXPECT_EQ(status().find(note) != std::string::npos, round == 0) << status();
            stopSelectedFile();
            // Each round removes the log, so the second round's ARG line is its own and not one
            // left from the first.
            fs::remove(log());
        }
    });
}

// ---- The real players ---------------------------------------------------------------

struct RealPlayer {
    const char* program;
    // Parameters whose output keeps time, so that the playback timings measured below hold.
    const char* params;  // an output that keeps time
    // Parameters for an output the player is expected not to open, for the error rows.
    const char* noOutputParams;
    const char* alsoftDrivers;  // for mpg123's OpenAL output
};

// Index 0 is mpg123 and index 1 is mpv; the error test picks its row's player by those positions.
const RealPlayer REAL_PLAYERS[] = {
    {"mpg123", "-o openal", "-o alsa", "null"},
    {"mpv", "--ao=null", "--ao=alsa", nullptr},
};

bool installed(const char* program)
{
    // lame is needed as well, because the tracks these tests play are encoded with it.
    return checkPlayerProgram(program) == NO_ERROR && checkPlayerProgram("lame") == NO_ERROR;
}

class RealDrivenPlayer : public DrivenPlayer {
protected:
    void use(const RealPlayer& p, const char* params)
    {
        usePlayer(p.program, params);
        // Only mpg123's entry names OpenAL drivers; DrivenPlayer's TearDown unsets the variable
        // again.
        if (p.alsoftDrivers)
            ::setenv("ALSOFT_DRIVERS", p.alsoftDrivers, 1);
    }
};

TEST_F(RealDrivenPlayer, PlayPauseSeekVolumeAndTheTracksEnd)
{
    const std::string wav = dir.file("tone.wav");
    // A four-second tone, so the seek to 2 s and the later one to 1 s both land inside it.
    mp3::writeWav(wav, 4.0);
    ASSERT_TRUE(mp3::encode(wav, musicDir + "/tone.mp3", {"-b", "128"}));
    withMainDialog([&] {
        addTracks({{"tone.mp3", ""}});
        for (const RealPlayer& p : REAL_PLAYERS) {
            if (!installed(p.program)) {
                ADD_FAILURE() << p.program << " or lame is not installed";
                continue;
            }
            SCOPED_TRACE(p.program);
            use(p, p.params);
            playFile(int(playlist.entryCount) - 1);
            ASSERT_TRUE(drivenAndRunning());
            // Playback must have started and moved before volume and seek are tried.
            ASSERT_TRUE(waitFor([] { return elapsedSeconds() > 0.3; }));
            setPlayerVolume(0.3);

            const std::uint64_t seeks = transportState().seekCount;
            ASSERT_TRUE(seekTrackTo(seconds(2)));
            ASSERT_TRUE(waitFor([&] { return transportState().seekCount == seeks + 1; }));
            // The seek's target as soon as the player confirms it; then
            // what it reports (mpg123's decoder runs some 0.4 s ahead).
            EXPECT_NEAR(elapsedSeconds(), 2.0, 0.5);

            ASSERT_TRUE(pauseTrack());
            ASSERT_TRUE(seekTrackTo(seconds(1)));
            ASSERT_TRUE(waitFor([&] { return transportState().seekCount == seeks + 2; }));
            EXPECT_TRUE(transportState().paused);
            EXPECT_NEAR(elapsedSeconds(), 1.0, 0.5);
            // Held a while: a player that went on playing would end the
            // track that much sooner after the resume.
            const auto heldUntil = steady_clock::now() + milliseconds(1500);
            // waitFor serves only as a delay here: the condition turns true after 1.5 s, under its
            // 3 s limit.
            waitFor([&] { return steady_clock::now() >= heldUntil; }, 3000);
            EXPECT_NEAR(elapsedSeconds(), 1.0, 0.5);
            ASSERT_TRUE(resumeTrack());
            const auto resumed = steady_clock::now();
            ASSERT_TRUE(idleAgain());
            // After the seek to 1 s of the four-second tone, some 3 s are left to play once
            // resumed.
            const double rest = duration<double>(steady_clock::now() - resumed).count();
            EXPECT_GT(rest, 2.2);  // 3 s from 1 s on, less what the decoder ran ahead
            EXPECT_LT(rest, 4.5);
            EXPECT_FALSE(transportState().failure) << status();
        }
    });
}

TEST_F(RealDrivenPlayer, ThePlayersErrorsAreToldInPlainWords)
{
    const std::string wav = dir.file("tone.wav");
    mp3::writeWav(wav, 1.0);
    ASSERT_TRUE(mp3::encode(wav, musicDir + "/good.mp3", {"-b", "128"}));
    // The WAV is copied under an .mp3 name: mpg123 refuses it, while mpv's row expects it to play.
    fs::copy_file(wav, musicDir + "/wave.mp3");
    // A text file with an .mp3 name, which neither player can decode.
    std::ofstream(musicDir + "/text.mp3") << "This is not audio at all.\n";

    const struct {
        const char* program;
        const char* file;
        bool noOutput;
        const char* alsoftDrivers;  // overrides the player's own
        const char* text;  // null: it plays
    } rows[] = {
        {"mpg123", "wave.mp3", false, nullptr, "not an MPEG audio file"},
        {"mpg123", "text.mp3", false, nullptr, "not an MPEG audio file"},
        {"mpg123", "missing.mp3", false, nullptr, "the file cannot be found"},
        {"mpg123", "good.mp3", true, nullptr, "no audio output could be opened"},
        {"mpg123", "good.mp3", false, "no-such-driver", "no audio output could be opened"},
        {"mpv", "wave.mp3", false, nullptr, nullptr},
        {"mpv", "text.mp3", false, nullptr, "not an MPEG audio file"},
        {"mpv", "missing.mp3", false, nullptr, "the file cannot be found"},
        {"mpv", "good.mp3", true, nullptr, "no audio output could be opened"},
    };
    withMainDialog([&] {
      for (const auto& row : rows) {
        // Picks the player's parameter entry from REAL_PLAYERS by its position.
        const RealPlayer& p = std::string(row.program) == "mpg123" ? REAL_PLAYERS[0] : REAL_PLAYERS[1];
        if (!installed(p.program)) {
            ADD_FAILURE() << p.program << " is not installed";
            continue;
        }
        SCOPED_TRACE(std::string(row.program) + " " + row.file + (row.noOutput ? " without output" : ""));
        {
            use(p, row.noOutput ? p.noOutputParams : p.params);
            // Set after use(), so it replaces whatever driver list use() set for the player.
            if (row.alsoftDrivers)
                ::setenv("ALSOFT_DRIVERS", row.alsoftDrivers, 1);
            // missing.mp3 is never written, so its row is played from an entry with no file behind
            // it.
            addEntry(row.file, "", musicDir + "/");
            playFile(int(playlist.entryCount) - 1);
            ASSERT_TRUE(waitFor([] { return mode() == PlayMode::Idle; }, 20000));
            if (row.text) {
                EXPECT_EQ(status(), "Could not play \"" + std::string(row.file) + "\": " + row.text);
            } else {
                EXPECT_FALSE(transportState().failure) << status();
            }
            // After each row, a played or failed track must leave no child process behind.
            EXPECT_TRUE(waitFor([] { return childProcesses().empty(); }));
        }
      }
    });
}

}  // namespace
