// A folder given to the media controls' OpenUri: its audio files join the
// list as a drop would bring them, and the first of them plays.
#include "playlist_gui.h"

#include "platform/file_url.h"
#include "shell/media_commands.h"
#include "shell/settings.h"
#include "support/recorded_args.h"

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace playlist_gui;

class OpenUriFolderTest : public MainDialogTest {
protected:
    // A player that records its arguments, each ended by a NUL byte.
    void useRecordingPlayer()
    {
        writeFile("player.sh", "#!/bin/sh\nprintf '%s\\0' \"$@\" >> \"" + dir.file("args") + "\"\n");
        ::chmod(dir.file("player.sh").c_str(), 0755);
        std::lock_guard guard(settingsLock());
        settings.playerPath = dir.file("player.sh");
        settings.playerParams = "";
    }
    std::vector<std::string> playedArgs() const
    {
        std::ifstream in(dir.file("args"), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return splitNul(out.str());
    }
};

TEST_F(OpenUriFolderTest, AFolderAddsItsAudioFilesAndPlaysTheFirst)
{
    // The folder name holds a space and an apostrophe, so it only arrives intact if
    // fileurl::encode and mediaOpenUri's decoding agree on both.
    const std::string folder = dir.file("it's an album");
    std::filesystem::create_directories(folder + "/disc 2");
    // Files are written out of order and one sits in a subfolder; the expected list is a.mp3,
    // b.mp3, then disc 2/c.mp3, with the .m3u and .jpg left out.
    for (const char* name : {"b.mp3", "a.mp3", "disc 2/c.mp3", "list.m3u", "cover.jpg"})
        writeFile("it's an album/" + std::string(name), "");
    useRecordingPlayer();
    std::string answer = "not asked";
    withMainDialog([&] {
        // The earlier entry shows that the folder's files are appended, not put in place of the
        // list.
        addEntry("earlier.mp3", "", "/m/");
        EntryRefusals refusals;
        std::uint64_t entryId = 0;
        answer = mediaOpenUri(fileurl::encode(folder), refusals, entryId);
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{"/m/earlier.mp3", folder + "/a.mp3",
                                                         folder + "/b.mp3", folder + "/disc 2/c.mp3"}));
        // Index 1 is the first file the folder added, since earlier.mp3 holds index 0.
        EXPECT_EQ(querySelection(), 1);
        EXPECT_EQ(entryId, playlist.entryId[1]);
        mediaPlayEntry(entryId);  // as the media controls do once they have answered
        // The recorded arguments only appear once the player script has run, so this polls rather
        // than reading them at once.
        EXPECT_TRUE(gui::waitUntil([this] { return !playedArgs().empty(); }));
    });
    EXPECT_EQ(answer, "");
    // A single argument is expected because playerParams was set empty, so only the chosen file's
    // path is passed.
    EXPECT_EQ(playedArgs(), (std::vector<std::string>{folder + "/a.mp3"}));
}

TEST_F(OpenUriFolderTest, AFolderWithNoAudioFileIsToldAndNothingChanges)
{
    std::filesystem::create_directories(dir.file("empty/sub"));
    writeFile("empty/sub/notes.txt", "words");
    std::string answer;
    withMainDialog([&] {
        EntryRefusals refusals;
        std::uint64_t entryId = 0;
        // With no audio file anywhere in the folder or its subfolder, the list stays empty,
        // entryId keeps its 0 and the refusal is recorded.
        answer = mediaOpenUri(fileurl::encode(dir.file("empty")), refusals, entryId);
        EXPECT_EQ(playlist.entryCount, 0);
        EXPECT_EQ(entryId, 0u);
        EXPECT_FALSE(refusals.empty());
    });
    EXPECT_EQ(answer, "These folders hold no audio files:\n  " + dir.file("empty") + "\n");
}

}  // namespace
