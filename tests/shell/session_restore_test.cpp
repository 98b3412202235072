// The remembered session on the real main dialog with a fake player: the
// desktop launch gets its list back with the last track selected and
// nothing playing; the first Play list starts there, later ones at the top;
// Play file on it plays it alone; a gone file is kept, said and passed over.
// A folder launch keeps no list and writes only a changed volume or mode.
#include "player/playback_fixture.h"
#include "shell/session_keeper.h"
#include "shell/state_file.h"

#include <filesystem>

namespace {

using namespace playertest;
namespace fs = std::filesystem;

class SessionRestoreTest : public PlaybackTest {
protected:
    void TearDown() override
    {
        finishSessionKeeper();
        PlaybackTest::TearDown();
        // The record's volume and modes are the process's: back to a first start's.
        setPlayerVolume(1.0);
        setLoopMode(LoopMode::None);
        setShuffle(false);
    }

    // A state file with the tracks (created unless named in gone) and the place.
    void rememberList(const std::vector<std::string>& names, int current, std::int64_t positionMs,
                      const std::vector<std::string>& gone = {})
    {
        SessionState state;
        state.keepsList = true;
        for (const std::string& name : names) {
            state.entries.push_back({musicDir + "/" + name, name == "b.mp3" ? "Song B" : ""});
            if (std::find(gone.begin(), gone.end(), name) == gone.end())
                std::ofstream(musicDir + "/" + name) << "not really audio";
        }
        state.current = current;
        state.positionMs = positionMs;
        ASSERT_EQ(saveStateFile(STATE_FILE, state), 0);
    }

    static std::optional<SessionState> stateOnDisk()
    {
        std::ifstream in(STATE_FILE, std::ios::binary);
        if (!in)
            return std::nullopt;
        return decodeStateFile(std::string(std::istreambuf_iterator<char>(in), {}));
    }

    // Opens the dialog and waits until the remembered list is back.
    void withRestoredDialog(int entries, std::function<void()> body)
    {
        withMainDialog([&] {
            ASSERT_TRUE(gui::waitUntil([&] { return playlist.entryCount == entries; }));
            body();
        });
    }
};

TEST_F(SessionRestoreTest, TheListComesBackWithTheLastTrackSelectedAndTheFirstPlayListStartsThere)
{
    rememberList({"a.mp3", "b.mp3", "c.mp3"}, 1, 42000);
    startSessionKeeper(true);
    withRestoredDialog(3, [&] {
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{musicDir + "/a.mp3", musicDir + "/b.mp3",
                                                        musicDir + "/c.mp3"}));
        EXPECT_EQ(playlist.songName[1], "Song B");
        EXPECT_EQ(querySelection(), 1);
        EXPECT_EQ(text(ID_FILENAME), "b.mp3");
        EXPECT_EQ(text(ID_SONGNAME), "Song B");
        // Nothing plays by itself.
        EXPECT_EQ(mode(), PlayMode::Idle);
        EXPECT_TRUE(started().empty());

        press(ID_PLAYLIST);
        EXPECT_EQ(nextStart(), "b.mp3");
        press(ID_STOP);
        press(ID_PLAYLIST);
        EXPECT_EQ(nextStart(), "a.mp3");
        press(ID_STOP);
    });
}

TEST_F(SessionRestoreTest, PlayFileOnTheRememberedTrackPlaysItAlone)
{
    rememberList({"a.mp3", "b.mp3", "c.mp3"}, 2, 5000);
    startSessionKeeper(true);
    withRestoredDialog(3, [&] {
        ASSERT_EQ(querySelection(), 2);
        press(ID_PLAYFILE);
        EXPECT_EQ(nextStart(), "c.mp3");
        EXPECT_EQ(mode(), PlayMode::Single);
        press(ID_STOP);
    });
}

TEST_F(SessionRestoreTest, AGoneFileIsKeptSaidWhenPlayedAndPassedOverByAPlayAll)
{
    rememberList({"a.mp3", "b.mp3", "c.mp3"}, 1, 0, {"b.mp3"});
    startSessionKeeper(true);
    withRestoredDialog(3, [&] {
        press(ID_PLAYFILE);
        EXPECT_EQ(mode(), PlayMode::Idle);
        EXPECT_EQ(status(), "Could not play \"b.mp3\": the file cannot be found");
        EXPECT_TRUE(started().empty());

        press(ID_PLAYLIST);  // from the remembered, gone entry: on to the next
        EXPECT_EQ(nextStart(), "c.mp3");
        press(ID_STOP);
    });
    // Still in the list at the next save.
    finishSessionKeeper();
    const std::optional<SessionState> kept = stateOnDisk();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->entries.size(), 3u);
}

TEST_F(SessionRestoreTest, TheListAndThePlaceAreWrittenAsTheyChange)
{
    startSessionKeeper(true);
    withMainDialog([&] {
        addTracks({{"a.mp3", ""}, {"b.mp3", "Song B"}});
        for (const char* name : {"a.mp3", "b.mp3"})
            std::ofstream(musicDir + "/" + name) << "x";
        EXPECT_TRUE(waitFor([] {
            const std::optional<SessionState> s = stateOnDisk();
            return s && s->entries.size() == 2;
        }));
        select(1);
        press(ID_PLAYFILE);
        EXPECT_EQ(nextStart(), "b.mp3");
        EXPECT_TRUE(waitFor([] {
            const std::optional<SessionState> s = stateOnDisk();
            return s && s->current == 1;
        }));
        press(ID_STOP);
    });
    finishSessionKeeper();
    const std::optional<SessionState> kept = stateOnDisk();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->entries[1], (StateEntry{musicDir + "/b.mp3", "Song B"}));
    EXPECT_EQ(kept->current, 1);
    EXPECT_FALSE(kept->paused);
}

TEST_F(SessionRestoreTest, AFolderLaunchKeepsNoListAndOnlyAChangedVolume)
{
    startSessionKeeper(false);
    withMainDialog([&] {
        addTracks({{"a.mp3", ""}});
        std::ofstream(musicDir + "/a.mp3") << "x";
        select(0);
        press(ID_PLAYFILE);
        EXPECT_EQ(nextStart(), "a.mp3");
        press(ID_STOP);
    });
    finishSessionKeeper();
    EXPECT_FALSE(fs::exists(STATE_FILE));

    startSessionKeeper(false);
    withMainDialog([&] {
        addTracks({{"a.mp3", ""}});
        setPlayerVolume(0.5);
    });
    finishSessionKeeper();
    std::optional<SessionState> kept = stateOnDisk();
    ASSERT_TRUE(kept);
    SessionState volumeOnly;
    volumeOnly.volume = 0.5;
    EXPECT_EQ(*kept, volumeOnly);

    // The next start applies it and lists nothing.
    setPlayerVolume(1.0);
    resetState();
    startSessionKeeper(false);
    EXPECT_EQ(transportState().volume, 0.5);
    withMainDialog([&] { EXPECT_EQ(playlist.entryCount, 0); });
}

TEST_F(SessionRestoreTest, ADamagedFileIsSetAsideAndToldOnce)
{
    writeFile(STATE_FILE, "{\"format\": 1, \"entries\": [{\"pa");
    startSessionKeeper(true);
    withMainDialog([&] {
        EXPECT_TRUE(gui::waitUntil([&] { return status().find("set aside") != std::string::npos; }));
        EXPECT_EQ(playlist.entryCount, 0);
    });
    EXPECT_FALSE(fs::exists(STATE_FILE));
    int setAside = 0;
    for (const auto& entry : fs::directory_iterator("."))
        setAside += entry.path().filename().string().rfind("quaverly-state.json.damaged-", 0) == 0;
    EXPECT_EQ(setAside, 1);
}

}  // namespace
