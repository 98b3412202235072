// The player command line, the player check and the session start, through
// the real /bin/sh: every track path, however hostile, reaches a recording
// player as one argument, unchanged, and the shell runs nothing else.
#include "support/recorded_args.h"
#include "platform/doscalls.h"
#include "player/playback.h"
#include "player/player_command.h"
#include "shell/settings.h"
#include "player/player_program.h"
#include "player/player_program.h"
#include "player/player_session.h"
#include "player/worker_hand_over.h"
#include "playlist/playlist.h"
#include "support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Records its arguments, each followed by a NUL byte, and exits 0.
const char* const RECORDER = "#!/bin/sh\n"
                             "printf '%s\\0' \"$@\" > \"${0%/*}/args.tmp\"\n"
                             "mv \"${0%/*}/args.tmp\" \"${0%/*}/args\"\n";

// Writes the script text, then sets its mode. The default 0755 makes it runnable; tests pass 0644
// to get a file that exists but may not be executed.
void writeScript(const std::string& path, const std::string& text, mode_t mode = 0755)
{
    // The temporary stream is flushed and closed at the end of this statement, so the whole script
    // is on disk before chmod and before any shell runs it.
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
}


std::string readWhole(const std::string& path)
{
    // Binary mode keeps the recorder's NUL separators and bytes such as \xff exactly as written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The end notice of the session, read off the termination queue within a
// bound. Notices of other sessions read meanwhile are kept for their turn.
std::optional<SESSIONENDNOTICE> waitForEnd(ULONG sessionId)
{
    // Static, so it lives across calls and tests: a notice read while waiting for another session
    // is kept here until its own session is waited for.
    static std::map<ULONG, SESSIONENDNOTICE> seen;
    // Gives up after ten seconds and answers nullopt, so a session whose notice never comes fails
    // the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!seen.contains(sessionId) && std::chrono::steady_clock::now() < deadline) {
        REQUESTDATA request;
        ULONG length = 0;
        void* data = nullptr;
        BYTE priority;
        // DCWW_NOWAIT makes this a poll: when the queue has nothing, the loop sleeps 2 ms and
        // tries again until the deadline.
        if (DosReadQueue(terminationQueue(), &request, &length, &data, 0, DCWW_NOWAIT,
                         &priority, 0) == NO_ERROR) {
            // The notice is copied out before DosFreeMem, because the queue's memory may not be
            // read once it is freed.
            SESSIONENDNOTICE notice = *static_cast<SESSIONENDNOTICE*>(data);
            DosFreeMem(data);
            // Keyed by session id; a later notice for the same id replaces the earlier one.
            seen[notice.idSession] = notice;
            // Skips the sleep so that several queued notices are drained back to back.
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!seen.contains(sessionId))
        return std::nullopt;
    // Copied before erase, so the returned notice does not refer to the removed map entry.
    SESSIONENDNOTICE notice = seen[sessionId];
    seen.erase(sessionId);
    return notice;
}

// An entry with no song name; the command uses only the directory joined to the file name.
PlaylistEntry entryFor(const std::string& directory, const std::string& fileName)
{
    return PlaylistEntry{fileName, "", directory};
}

// The command is the path, a blank, the parameters, a blank and the quoted directory plus file.
// Empty parameters leave two blanks. A single quote inside the word becomes '\'' (close, escaped
// quote, reopen). An empty directory gets "./" so a leading dash cannot be read as an option.
TEST(PlayerCommand, IsPathBlankParametersBlankAndTheQuotedPath)
{
    const struct {
        const char* path;
        const char* params;
        const char* directory;
        const char* file;
        const char* expected;
    } cases[] = {
        {"mpg123", "", "/music/", "SONG.MP3", "mpg123  '/music/SONG.MP3'"},
        {"mpg123", "-q -o dummy", "/music/", "SONG.MP3", "mpg123 -q -o dummy '/music/SONG.MP3'"},
        {"/usr/bin/mpg123", "", "/my music/", "it's.mp3", "/usr/bin/mpg123  '/my music/it'\\''s.mp3'"},
        {"mpg123", "", "", "-rf.mp3", "mpg123  './-rf.mp3'"},  // a relative path is no option
        {"mpg123", "", "/", "-rf.mp3", "mpg123  '/-rf.mp3'"},  // an absolute one stays as it is
        {"mpg123", "", "", "", "mpg123  ''"},
    };
    for (const auto& c : cases) {
        Settings s;
        s.playerPath = c.path;
        s.playerParams = c.params;
        EXPECT_EQ(buildPlayerCommand(s, entryFor(c.directory, c.file)), c.expected) << c.file;
    }
}

// Worked size: path 256, params 99, and the quoted word is 1 + 202 + 53 × 4 + 1 = 416, so 256 + 1
// + 99 + 1 + 416 = 773 bytes, far past 255, and none of it is dropped.
TEST(PlayerCommand, LongLinesAreNeverCut)
{
    Settings s;
    s.playerPath = "/" + std::string(255, 'p');
    s.playerParams = std::string(99, 'q');
    const std::string dir = "/" + std::string(200, 'd') + "/";
    const std::string file = std::string(53, '\'');  // each quote takes four bytes
    const std::string command = buildPlayerCommand(s, entryFor(dir, file));
    EXPECT_EQ(command, s.playerPath + " " + s.playerParams + " " + quoteShellWord(dir + file));
    EXPECT_GT(command.size(), 255u);
}

TEST(SessionRequest, FillsTheStartRequest)
{
    // The shell is the program and "-c " plus the command is its input. The session runs as a
    // minimized background child and reports its end on the named termination queue.
    SessionRequest request("mpg123  '/music/SONG.MP3'");
    const STARTDATA& d = request.data();
    EXPECT_EQ(d.Length, sizeof(STARTDATA));
    EXPECT_EQ(d.Related, SSF_RELATED_CHILD);
    EXPECT_EQ(d.FgBg, SSF_FGBG_BACK);
    EXPECT_EQ(d.TraceOpt, SSF_TRACEOPT_NONE);
    EXPECT_STREQ(d.PgmTitle, "Quaverly: Playing...");
    EXPECT_STREQ(d.PgmName, "/bin/sh");
    EXPECT_STREQ(d.PgmInputs, "-c mpg123  '/music/SONG.MP3'");
    EXPECT_STREQ(d.TermQ, "\\QUEUES\\QUAVRLY\\SESSION.QUE");
    EXPECT_EQ(d.Environment, nullptr);
    EXPECT_EQ(d.InheritOpt, SSF_INHERTOPT_PARENT);
    EXPECT_EQ(d.SessionType, SSF_TYPE_DEFAULT);
    EXPECT_EQ(d.IconFile, nullptr);
    EXPECT_EQ(d.PgmHandle, 0u);
    EXPECT_EQ(d.PgmControl, SSF_CONTROL_MINIMIZE);
    EXPECT_EQ(d.InitXPos + d.InitYPos + d.InitXSize + d.InitYSize + d.Reserved, 0);
    EXPECT_NE(d.ObjectBuffer, nullptr);
    EXPECT_EQ(d.ObjectBuffLen, 256u);
}

class PlayerSessionTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string player = dir.file("recorder");
    void SetUp() override { writeScript(player, RECORDER); }

    // Starts the recorder for the entry and gives back what it received.
    std::vector<std::string> playThrough(const Settings& s, const PlaylistEntry& e)
    {
        // Removed first, so an args file left by an earlier launch cannot pass as this launch's
        // record.
        fs::remove(dir.file("args"));
        SessionStart start = startPlayerSessionQuietly(buildPlayerCommand(s, e));
        EXPECT_EQ(start.rc, NO_ERROR);
        // Args is read only after the end notice. The recorder's move finishes before its shell
        // exits, so the file is then complete.
        auto end = waitForEnd(start.sessionId);
        EXPECT_TRUE(end.has_value());
        if (end) {
            // Exit status 0 means the shell ran the recorder and its move succeeded.
            EXPECT_EQ(end->usResult, 0);
        }
        // Each argument was written followed by a NUL, so splitting at NULs gives back one string
        // per argument, even when it holds blanks, quotes or tabs.
        return splitNul(readWhole(dir.file("args")));
    }
};

TEST_F(PlayerSessionTest, HostileTrackPathsReachThePlayerUnchangedAndRunNothingElse)
{
    // Each name would split into several arguments, expand, or run `touch injected` if any of its
    // text reached the shell unquoted.
    const std::string hostile[] = {
        "plain.mp3",
        "two  blanks .mp3",
        "it's.mp3",
        "''''.mp3",
        "'\\''.mp3",
        "\"double\".mp3",
        "$HOME.mp3",
        "$(touch injected).mp3",
        "`touch injected`.mp3",
        "a;touch injected.mp3",
        "a&touch injected&.mp3",
        "a|touch injected.mp3",
        "a>injected.mp3",
        "<injected.mp3",
        "*.mp3",
        "?[a-z]{x,y}~.mp3",
        "-rf.mp3",
        "--help",
        "back\\slash\\.mp3",
        "tab\there.mp3",
        "#hash.mp3",
        "!bang.mp3",
        "\xc3\xa9t\xc3\xa9 \xe2\x99\xaa.mp3",
        "\x01\x7f\xff.mp3",
    };
    Settings s;
    s.playerPath = player;
    for (const std::string& name : hostile) {
        // The second directory does not exist; only its path text matters, since the recorder
        // never opens the track.
        for (const std::string& directory : {dir.path() + "/", dir.path() + "/it's $(x) `y` ; & | a/"}) {
            auto args = playThrough(s, entryFor(directory, name));
            ASSERT_EQ(args.size(), 1u) << name;
            EXPECT_EQ(args[0], directory + name);
        }
    }
    // Globbing, substitution and redirection never happened.
    EXPECT_FALSE(fs::exists(dir.file("injected")));
    // A relative check as well, for a `touch` run by a shell in the test's current directory.
    EXPECT_FALSE(fs::exists("injected"));
}

TEST_F(PlayerSessionTest, ParametersAreSplitByTheShellBeforeThePath)
{
    Settings s;
    s.playerPath = player;
    // The parameters are not quoted, so the shell splits them: the double blank yields no empty
    // argument, 'two words' stays one argument, and the track's path comes last.
    s.playerParams = "-q  --flag 'two words' -o dummy";
    auto args = playThrough(s, entryFor("/music/", "SONG.MP3"));
    EXPECT_EQ(args, (std::vector<std::string>{"-q", "--flag", "two words", "-o", "dummy",
                                               "/music/SONG.MP3"}));
}

// A NUL in the settings file's lines never cuts the command line: the
// player still runs, with its parameters and the track's path.
TEST_F(PlayerSessionTest, ANulInTheSettingsFileNeverKeepsThePathFromThePlayer)
{
    // Three CRLF lines: the player path with a NUL after its third byte, the parameters "-a", NUL,
    // "b", and a "0". The expected results show the NUL dropped and the rest of each line kept.
    const std::string file =
        player.substr(0, 3) + '\0' + player.substr(3) + "\r\n-a" + '\0' + "b\r\n0\r\n";
    {
        std::ofstream out(dir.file("nul.ini"), std::ios::binary);
        out << file;
    }
    Settings s;
    readSettingsFile(dir.file("nul.ini"), s, true);
    EXPECT_EQ(s.playerPath, player);
    auto args = playThrough(s, entryFor("/music/", "SONG.MP3"));
    EXPECT_EQ(args, (std::vector<std::string>{"-ab", "/music/SONG.MP3"}));
}

// A start gives back what it started and records it nowhere: the current
// session is its caller's to record.
TEST_F(PlayerSessionTest, LaterLaunchesReuseTheQueueAndLeaveTheCurrentSessionToTheCaller)
{
    Settings s;
    s.playerPath = player;
    // The first launch also sets up the termination queue that later launches must reuse.
    playThrough(s, entryFor("/a/", "1.mp3"));
    const HQUEUE queue = terminationQueue();
    EXPECT_NE(queue, 0u);
    EXPECT_EQ(queueByName(TERMINATION_QUEUE), queue);
    const CurrentSession before = workerHandOver().currentSession();
    SessionStart first = startPlayerSessionQuietly(buildPlayerCommand(s, entryFor("/a/", "2.mp3")));
    SessionStart second = startPlayerSessionQuietly(buildPlayerCommand(s, entryFor("/a/", "3.mp3")));
    EXPECT_EQ(terminationQueue(), queue);
    EXPECT_NE(first.sessionId, second.sessionId);
    EXPECT_NE(first.pid, 0u);
    EXPECT_NE(second.pid, 0u);
    // Starting sessions did not change the hand-over's current session; recording it is left to
    // the caller.
    EXPECT_EQ(workerHandOver().currentSession().id, before.id);
    EXPECT_EQ(workerHandOver().currentSession().pid, before.pid);
    // Both notices are read off the queue so they do not wait there for later tests.
    EXPECT_TRUE(waitForEnd(first.sessionId));
    EXPECT_TRUE(waitForEnd(second.sessionId));
}

// The shell exits 127 when the command is not found and 126 when it is found but not executable.
// playerCouldNotRun accepts both and rejects 0 and 143, the status of a player ended by SIGTERM.
TEST_F(PlayerSessionTest, TheShellReportsAPlayerItCannotRun)
{
    writeScript(dir.file("not-executable"), RECORDER, 0644);
    const struct {
        std::string path;
        USHORT status;
    } cases[] = {{dir.file("missing"), 127}, {dir.file("not-executable"), 126}};
    for (const auto& c : cases) {
        Settings s;
        s.playerPath = c.path;
        SessionStart start = startPlayerSessionQuietly(buildPlayerCommand(s, entryFor("/a/", "1.mp3")));
        ASSERT_EQ(start.rc, NO_ERROR);
        auto end = waitForEnd(start.sessionId);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->usResult, c.status) << c.path;
        EXPECT_TRUE(playerCouldNotRun(end->usResult));
    }
    EXPECT_FALSE(playerCouldNotRun(0));
    EXPECT_FALSE(playerCouldNotRun(143));  // stopped
}

// A path is checked as given. A bare name is looked up along the colon-separated search path,
// skipping directories. An executable hit gives NO_ERROR, a non-executable hit with no executable
// one gives ERROR_ACCESS_DENIED, and no hit gives ERROR_FILE_NOT_FOUND.
TEST(PlayerProgram, FindsExecutableFilesDirectlyOrThroughTheSearchPath)
{
    TempDir dir;
    fs::create_directories(dir.file("a"));
    fs::create_directories(dir.file("b"));
    fs::create_directories(dir.file("c/tool"));  // a directory is no player
    writeScript(dir.file("a/tool"), "#!/bin/sh\n", 0644);
    writeScript(dir.file("b/tool"), "#!/bin/sh\n", 0755);
    writeScript(dir.file("a/only-plain"), "#!/bin/sh\n", 0644);
    writeScript(dir.file("here"), "#!/bin/sh\n", 0755);
    const std::string a = dir.file("a"), b = dir.file("b"), c = dir.file("c");
    const struct {
        std::string player;
        std::string searchPath;
        APIRET expected;
    } cases[] = {
        {dir.file("b/tool"), "", NO_ERROR},
        {dir.file("a/tool"), "", ERROR_ACCESS_DENIED},
        {dir.file("a/missing"), b, ERROR_FILE_NOT_FOUND},
        {dir.file("c/tool"), "", ERROR_FILE_NOT_FOUND},
        {"tool", a + ":" + b, NO_ERROR},            // the first executable one counts
        {"tool", c + ":" + a, ERROR_ACCESS_DENIED},  // found, but may not be run
        {"only-plain", a + ":" + b, ERROR_ACCESS_DENIED},
        {"missing", a + ":" + b, ERROR_FILE_NOT_FOUND},
        {"here", a + "::" + b, NO_ERROR},  // an empty entry is the current directory
        {"here", a, ERROR_FILE_NOT_FOUND},
        {"", a, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& t : cases)
        EXPECT_EQ(checkPlayerProgram(t.player, t.searchPath.c_str()), t.expected)
            << t.player << " in " << t.searchPath;
    // A null search path falls back to the shell's default path, where "sh" is found.
    EXPECT_EQ(checkPlayerProgram("sh", nullptr), NO_ERROR);  // the shell's default path
}

TEST(PlayerErrors, NameThePlayer)
{
    // The missing-player text ends at "rc=", and the caller appends the code; here "2" is appended
    // to compare the whole message.
    EXPECT_EQ(playerMissingText("/opt/p", ERROR_FILE_NOT_FOUND) + "2",
              "The player \"/opt/p\" was not found, rc=2");
    EXPECT_EQ(playerMissingText("p", ERROR_ACCESS_DENIED), "The player \"p\" is not executable, rc=");
    EXPECT_EQ(playerNotRunText("p"), "The player \"p\" could not be run, exit status ");
}

TEST(PlayingText, ShowsTheFileAndTheSongName)
{
    // Held while the shared playlist is replaced and read, since playingText reads the global
    // playlist.
    std::lock_guard guard(playlistLock());
    playlist = Playlist{};
    appendToTables(playlist, "A.MP3", "Song A", "/music/");
    appendToTables(playlist, "B.MP3", "", "/music/");
    const std::string long99(99, 'x');
    appendToTables(playlist, long99, long99, "/music/");
    EXPECT_EQ(playingText(0), "Playing \"A.MP3\" (Song A)...");
    EXPECT_EQ(playingText(1), "Playing \"B.MP3\"...");
    // 9 bytes for `Playing "`, 99 for the file, 3 for `" (`, 99 for the song and 4 for `)...`:
    // 214, with neither long name cut.
    EXPECT_EQ(playingText(2).size(), 214u);
    // An index past either end of the list yields an empty text rather than a message.
    EXPECT_EQ(playingText(3), "");  // no entry there
    EXPECT_EQ(playingText(-1), "");
}

}  // namespace
