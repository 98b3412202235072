// A save killed at every step: a child process runs one real save (the song
// database, the settings file, a playlist file here and in another folder)
// and is killed with SIGKILL
// at one step of the replace; then a restart's start-up cleaning runs. The
// folder then holds exactly the files it held before, and the target is
// wholly old (killed before the rename) or wholly new (killed after it).
// Each save runs both ways: through an unnamed new file, and through a
// named one from the start, as on file systems without unnamed files.
#include "extra/settings_edit.h"
#include "platform/crt/replace_file.h"
#include "playlist/playlist_file_format.h"
#include "shell/settings.h"
#include "shell/state_file.h"
#include "shell/state_writer.h"
#include "songdb/song_database.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using crt::ReplaceStep;

// The names in the folder but the settings dialog's scratch file, which is
// no leftover: the dialog writes it at every edit and Cancel leaves it too.
std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.path().filename() != SETTINGS_SCRATCH_FILE)
            names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The step at which the child kills itself.
ReplaceStep g_killAt = ReplaceStep::Created;

void killAtStep(ReplaceStep step)
{
    if (step == g_killAt)
        ::kill(::getpid(), SIGKILL);
}

// One kind of save: the files it starts from, what it does, and the
// target's bytes before and after.
struct Save {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::function<bool()> run;                              // true: saved
    std::string target;
    std::string oldBytes;
    std::string newBytes;
};

// The state file before and after a save of the desktop launch's list.
SessionState stateWithList(int entries, int current, std::int64_t positionMs)
{
    SessionState state;
    state.keepsList = true;
    for (int i = 0; i < entries; ++i)
        state.entries.push_back({"/m/" + std::to_string(i) + ".mp3", ""});
    state.current = current;
    state.positionMs = positionMs;
    return state;
}

std::vector<Save> saves()
{
    return {
        {"state file, through its writer's thread",
         {{STATE_FILE, encodeStateFile(stateWithList(2, 0, 1000))}},
         [] {
             StateWriter writer([](const SessionState& state) { return saveStateFile(STATE_FILE, state); });
             StateSnapshot snapshot;
             snapshot.state = stateWithList(3, 2, 61000);
             writer.submit(snapshot);
             writer.finish();
             return writer.writeCount() == 1 && writer.lastError() == 0;
         },
         STATE_FILE, encodeStateFile(stateWithList(2, 0, 1000)), encodeStateFile(stateWithList(3, 2, 61000))},
        {"song database",
         {{"quaverly.db", "a.mp3\r\nSong A\r\nb.mp3\r\nSong B\r\n"}},
         [] { return storeInSongDatabase("b.mp3", "New B").outcome == SongStoreOutcome::Stored; },
         "quaverly.db", "a.mp3\r\nSong A\r\nb.mp3\r\nSong B\r\n", "a.mp3\r\nSong A\r\nb.mp3\r\nNew B\r\n"},
        {"settings",
         {{"quaverly.ini", "old/player\r\n-o\r\n1500\r\n"}},
         [] {
             {
                 std::lock_guard guard(settingsLock());
                 settings.logoDelayMs = 1500;
             }
             SettingsEdit edit;
             return edit.write("new/player", "-n", true) && edit.save() == 0;
         },
         "quaverly.ini", "old/player\r\n-o\r\n1500\r\n", "new/player\r\n-n\r\n1500\r\n"},
        {"playlist",
         {{"list.lst", "/m/a.mp3\r\n"}},
         [] {
             std::string reason;
             return writePlaylistFile("list.lst", {"/m/a.mp3", "/m/b.mp3"}, reason);
         },
         "list.lst", "/m/a.mp3\r\n", "/m/a.mp3\r\n/m/b.mp3\r\n"},
        {"playlist in another folder",
         {{"elsewhere/list.lst", "/m/a.mp3\r\n"}},
         [] {
             std::string reason;
             return writePlaylistFile("elsewhere/list.lst", {"/m/a.mp3", "/m/b.mp3"}, reason);
         },
         "elsewhere/list.lst", "/m/a.mp3\r\n", "/m/a.mp3\r\n/m/b.mp3\r\n"},
    };
}

bool unnamedFilesWorkHere()
{
    const int fd = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Runs the save in a child process killed at the step; the child's status.
int saveInAChild(const Save& save, bool namedFilesOnly, ReplaceStep killAt)
{
    const pid_t child = ::fork();
    if (child == 0) {
        g_killAt = killAt;
        crt::setReplaceTestHooks({&killAtStep, namedFilesOnly});
        ::_exit(save.run() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(SaveCrash, AKilledSaveLeavesTheTargetOldOrNewAndNothingAfterARestart)
{
    const ReplaceStep steps[] = {ReplaceStep::Created, ReplaceStep::Written, ReplaceStep::Synced,
                                 ReplaceStep::Named, ReplaceStep::Replaced};
    for (const Save& save : saves()) {
        for (bool namedFilesOnly : {false, true}) {
            for (ReplaceStep step : steps) {
                SCOPED_TRACE(std::string(save.name) + (namedFilesOnly ? ", named file" : ", unnamed file") +
                             ", killed at step " + std::to_string(int(step)));
                TempDir dir;
                fs::create_directory("elsewhere");
                for (const auto& [name, bytes] : save.files)
                    writeBytes(name, bytes);
                const std::vector<std::string> before = namesIn(".");

                const int status = saveInAChild(save, namedFilesOnly, step);
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

                // Only a new file with a name can be left; an unnamed one
                // went with the process.
                const bool named = namedFilesOnly || !unnamedFilesWorkHere() || step >= ReplaceStep::Named;
                const bool left = namesIn(".").size() > before.size();
                EXPECT_EQ(left, named && step < ReplaceStep::Replaced);

                crt::removeAbandonedSaves(".");  // as the next start does
                EXPECT_EQ(namesIn("."), before);
                EXPECT_EQ(bytesOf(save.target), step < ReplaceStep::Replaced ? save.oldBytes : save.newBytes);
                if (save.target == STATE_FILE) {
                    EXPECT_EQ(loadStateFile(STATE_FILE).outcome, StateFileLoad::Outcome::Read);
                }
            }
        }
    }
}

// Without a kill the same saves complete, each step reached once, and leave
// only the target with its new bytes.
TEST(SaveCrash, UnkilledSavesReachEveryStepAndLeaveOnlyTheTarget)
{
    static std::vector<ReplaceStep> seen;
    for (const Save& save : saves()) {
        for (bool namedFilesOnly : {false, true}) {
            SCOPED_TRACE(std::string(save.name) + (namedFilesOnly ? ", named file" : ", unnamed file"));
            TempDir dir;
            fs::create_directory("elsewhere");
            for (const auto& [name, bytes] : save.files)
                writeBytes(name, bytes);
            const std::vector<std::string> before = namesIn(".");
            seen.clear();
            crt::setReplaceTestHooks({[](ReplaceStep step) { seen.push_back(step); }, namedFilesOnly});
            const bool saved = save.run();
            crt::setReplaceTestHooks({});
            EXPECT_TRUE(saved);
            EXPECT_EQ(seen, (std::vector<ReplaceStep>{ReplaceStep::Created, ReplaceStep::Written,
                                                      ReplaceStep::Synced, ReplaceStep::Named,
                                                      ReplaceStep::Replaced}));
            EXPECT_EQ(namesIn("."), before);
            EXPECT_EQ(bytesOf(save.target), save.newBytes);
        }
    }
}

}  // namespace
