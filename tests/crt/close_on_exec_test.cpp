// No program Quaverly starts inherits a file of its: while each kind of
// file is open (a text stream in every mode, a replace under way, a song
// database update under way) a started shell sees the same descriptors as
// before any was opened.
#include "platform/crt/replace_file.h"
#include "platform/crt/text_stream.h"
#include "songdb/song_database.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The descriptors a shell started now holds: what it inherited, as it lists
// them itself.
std::set<int> descriptorsAStartedShellHolds()
{
    // O_CLOEXEC keeps both pipe ends out of the shell; only the copy that dup2 makes on descriptor
    // 1 survives the exec, so the pipe does not show up in the listing.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {-1};
    const pid_t child = ::fork();
    // $$ is the shell's own process id, so it lists what it holds itself; _exit(127) stops a
    // failed exec from running on inside the test.
    if (child == 0) {
        ::dup2(out[1], 1);
        ::execl("/bin/sh", "sh", "-c", "ls /proc/$$/fd", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string listing;
    char buffer[512];
    // End of file comes only once every write end is closed, which is why the parent closes its
    // own copy before reading.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        listing.append(buffer, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::set<int> fds;
    // The listing is read as whitespace-separated numbers, giving the same kind of set on every
    // call so the calls compare directly.
    std::istringstream words(listing);
    for (int fd; words >> fd;)
        fds.insert(fd);
    return fds;
}

// A plain global, because the replace hook is a function pointer with no captured state.
std::set<int> g_seenDuringReplace;

// Written is the step where the new file is open and filled but not yet renamed, so the listing is
// taken while that file is open.
void listAtWritten(crt::ReplaceStep step)
{
    if (step == crt::ReplaceStep::Written)
        g_seenDuringReplace = descriptorsAStartedShellHolds();
}

TEST(CloseOnExec, NoFileQuaverlyOpensReachesAStartedProgram)
{
    TempDir dir;
    std::ofstream("f.txt") << "line\n";
    std::ofstream("quaverly.db", std::ios::binary) << "a.mp3\r\nSong A\r\n";
    // This is the baseline, taken before any file the program opens exists in a stream.
    const std::set<int> before = descriptorsAStartedShellHolds();
    ASSERT_FALSE(before.empty());

    const struct {
        const char* name;
        crt::OpenMode mode;
    } streams[] = {
        {"read", crt::OpenMode::Read},
        {"write", crt::OpenMode::Write},
        {"read and write", crt::OpenMode::ReadWrite},
        {"create, read and write", crt::OpenMode::CreateReadWrite},
    };
    for (const auto& c : streams) {
        SCOPED_TRACE(c.name);
        auto stream = crt::TextStream::open("f.txt", c.mode);
        ASSERT_TRUE(stream);
        // The stream is still open here; it closes only at the end of the iteration.
        EXPECT_EQ(descriptorsAStartedShellHolds(), before);
    }

    const struct {
        const char* name;
        std::function<bool()> save;
        bool namedFilesOnly;
    } saves[] = {
        {"a replace, unnamed file",
         [] { return crt::replaceFileContents("f.txt", [](crt::TextStream& out) { return out.write("x\n"); }) == 0; },
         false},
        {"a replace, named file",
         [] { return crt::replaceFileContents("f.txt", [](crt::TextStream& out) { return out.write("y\n"); }) == 0; },
         true},
        {"a song database update",
         [] { return storeInSongDatabase("a.mp3", "New A").outcome == SongStoreOutcome::Stored; }, false},
    };
    for (const auto& c : saves) {
        SCOPED_TRACE(c.name);
        // After clearing, a save that never reaches Written leaves an empty set, which fails
        // against the baseline.
        g_seenDuringReplace.clear();
        crt::setReplaceTestHooks({&listAtWritten, c.namedFilesOnly});
        const bool saved = c.save();
        // The hooks are reset before the checks, so the last listing runs without them.
        crt::setReplaceTestHooks({});
        EXPECT_TRUE(saved);
        EXPECT_EQ(g_seenDuringReplace, before);
    }
    EXPECT_EQ(descriptorsAStartedShellHolds(), before);
}

}  // namespace
