// Claiming a data folder's name: the first claim listens, a later one
// reaches it, a socket left behind by a process that is gone is replaced,
// and the socket folder must be the user's own and private.
#include "shell/hand_over_message.h"
#include "shell/single_instance.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

void closeFd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// Answers one connection on the listening socket with the given line.
void answerOnce(int listening, const std::string& line)
{
    const int fd = ::accept(listening, nullptr, nullptr);
    ASSERT_GE(fd, 0);
    char buffer[4096];
    std::string received;
    std::string reason;
    while (handOverFraming(received, reason) == HandOverFraming::NeedMore) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        received.append(buffer, size_t(n));
    }
    if (!line.empty()) {
        ASSERT_EQ(::write(fd, line.data(), line.size()), ssize_t(line.size()));
    }
    ::close(fd);
}

}  // namespace

TEST(SingleInstanceTest, TheSocketFolderIsMadePrivateAndAForeignOneIsRefused)
{
    TempDir dir;
    std::string reason;
    const std::string folder = instanceFolder(dir.path().c_str(), reason);
    ASSERT_EQ(folder, dir.path() + "/quaverly") << reason;
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(instanceFolder(dir.path().c_str(), reason), folder) << "a second start uses it as it is";

    // Open to others, or a link to elsewhere: not used.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    reason.clear();
    EXPECT_EQ(instanceFolder(dir.path().c_str(), reason), "");
    EXPECT_NE(reason.find("private"), std::string::npos) << reason;
    ASSERT_EQ(::mkdir((dir.path() + "/elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir.path() + "/linked").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((dir.path() + "/elsewhere").c_str(), (dir.path() + "/linked/quaverly").c_str()), 0);
    EXPECT_EQ(instanceFolder((dir.path() + "/linked").c_str(), reason), "");

    // Without a runtime folder, one of the user's own under /tmp.
    const std::string fallback = instanceFolder(nullptr, reason);
    EXPECT_EQ(fallback, "/tmp/quaverly-" + std::to_string(::getuid())) << reason;
    EXPECT_EQ(instanceFolder("relative", reason), fallback);
}

TEST(SingleInstanceTest, EachDataFolderHasItsOwnName)
{
    EXPECT_EQ(instanceSocketName("/home/u/music"), instanceSocketName("/home/u/music"));
    EXPECT_NE(instanceSocketName("/home/u/music"), instanceSocketName("/home/u/musiC"));
    EXPECT_NE(instanceSocketName("/a"), instanceSocketName("/b"));
    EXPECT_EQ(instanceSocketName("/x").size(), 16u + 7u);
}

TEST(SingleInstanceTest, TheFirstClaimListensALaterOneReachesItAndAStaleOneIsReplaced)
{
    TempDir dir;
    std::string reason;
    const std::string folder = instanceFolder(dir.path().c_str(), reason);
    ASSERT_FALSE(folder.empty()) << reason;

    const InstanceClaim first = claimInstance(folder, "/music");
    ASSERT_EQ(first.outcome, InstanceClaim::Outcome::Listening) << first.reason;
    const InstanceClaim other = claimInstance(folder, "/other");
    EXPECT_EQ(other.outcome, InstanceClaim::Outcome::Listening) << "another folder, another name";
    closeFd(other.fd);

    const InstanceClaim second = claimInstance(folder, "/music");
    ASSERT_EQ(second.outcome, InstanceClaim::Outcome::Running) << second.reason;
    EXPECT_EQ(peerUid(second.fd), long(::getuid()));
    std::string message = encodeHandOver({false, "/music", {"/a.mp3"}}, reason).value();
    std::thread listener([&] { answerOnce(first.fd, "OK\n"); });
    const HandOverAnswer answer = handOverMessage(second.fd, message, 10000);
    listener.join();
    EXPECT_EQ(answer.outcome, HandOverAnswer::Outcome::Taken) << answer.reason;

    // Closed without an answer: the holder was ending. Refused: its reason.
    for (const auto& [line, outcome] : {std::pair{std::string(), HandOverAnswer::Outcome::Ended},
                                        std::pair{std::string("REFUSED too long\n"), HandOverAnswer::Outcome::Refused},
                                        std::pair{std::string("HELLO\n"), HandOverAnswer::Outcome::NoAnswer}}) {
        const InstanceClaim again = claimInstance(folder, "/music");
        ASSERT_EQ(again.outcome, InstanceClaim::Outcome::Running);
        std::thread t([&] { answerOnce(first.fd, line); });
        const HandOverAnswer a = handOverMessage(again.fd, message, 10000);
        t.join();
        EXPECT_EQ(a.outcome, outcome) << line;
        if (outcome == HandOverAnswer::Outcome::Refused) {
            EXPECT_EQ(a.reason, "too long");
        }
    }

    // The holder is gone without giving up the name (as after SIGKILL): its
    // socket file stays, and the next claim takes the name over.
    ::close(first.fd);
    struct stat st;
    ASSERT_EQ(::stat((folder + "/" + instanceSocketName("/music")).c_str(), &st), 0);
    const InstanceClaim after = claimInstance(folder, "/music");
    EXPECT_EQ(after.outcome, InstanceClaim::Outcome::Listening) << after.reason;

    // Given up properly: its files go, and the next claim listens too.
    retireInstance(folder, "/music", [&] { ::close(after.fd); });
    EXPECT_NE(::stat((folder + "/" + instanceSocketName("/music")).c_str(), &st), 0);
    const std::string socketName = instanceSocketName("/music");
    const std::string lockName = socketName.substr(0, socketName.size() - 7) + ".lock";
    EXPECT_NE(::stat((folder + "/" + lockName).c_str(), &st), 0);
    const InstanceClaim fresh = claimInstance(folder, "/music");
    EXPECT_EQ(fresh.outcome, InstanceClaim::Outcome::Listening) << fresh.reason;
    closeFd(fresh.fd);
}

TEST(SingleInstanceTest, ClaimsAtTheSameMomentEndWithOneListener)
{
    TempDir dir;
    std::string reason;
    const std::string folder = instanceFolder(dir.path().c_str(), reason);
    ASSERT_FALSE(folder.empty()) << reason;
    // Child processes claim together; each reports what it got through its
    // exit status and keeps a listening socket open until told to end.
    constexpr int CLAIMS = 8;
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < CLAIMS; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(release[1]);
            const InstanceClaim claim = claimInstance(folder, "/music");
            char byte;
            if (claim.outcome == InstanceClaim::Outcome::Listening)
                [[maybe_unused]] ssize_t n = ::read(release[0], &byte, 1);  // hold the name
            ::_exit(int(claim.outcome));
        }
        children.push_back(pid);
    }
    ::close(release[0]);
    // The listener waits for the release; the others end at once.
    int listening = 0, running = 0;
    for (size_t ended = 0; ended + 1 < children.size(); ++ended) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WIFEXITED(status));
        running += WEXITSTATUS(status) == int(InstanceClaim::Outcome::Running);
        listening += WEXITSTATUS(status) == int(InstanceClaim::Outcome::Listening);
    }
    ::close(release[1]);
    int status = 0;
    ASSERT_GT(::waitpid(-1, &status, 0), 0);
    listening += WEXITSTATUS(status) == int(InstanceClaim::Outcome::Listening);
    EXPECT_EQ(listening, 1);
    EXPECT_EQ(running, CLAIMS - 1);
}

TEST(SingleInstanceTest, ClaimsWhileTheHolderGivesUpTheNameEndWithOneListener)
{
    TempDir dir;
    std::string reason;
    const std::string folder = instanceFolder(dir.path().c_str(), reason);
    ASSERT_FALSE(folder.empty()) << reason;
    // Rounds of: one holder, claims racing its giving up (which removes the
    // lock file). Whoever listens afterwards is alone: every other claim
    // of the round reached it or was the one before it.
    for (int round = 0; round < 20; ++round) {
        const InstanceClaim holder = claimInstance(folder, "/music");
        ASSERT_EQ(holder.outcome, InstanceClaim::Outcome::Listening) << holder.reason;
        int results[2];
        ASSERT_EQ(::pipe(results), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < 4; ++i) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                const InstanceClaim claim = claimInstance(folder, "/music");
                const char outcome = char('0' + int(claim.outcome));
                [[maybe_unused]] ssize_t n = ::write(results[1], &outcome, 1);
                if (claim.outcome == InstanceClaim::Outcome::Listening)
                    ::pause();  // holds the name until ended
                ::_exit(0);
            }
            children.push_back(pid);
        }
        ::close(results[1]);
        retireInstance(folder, "/music", [&] { ::close(holder.fd); });
        std::string outcomes;
        char c;
        while (outcomes.size() < children.size() && ::read(results[0], &c, 1) == 1)
            outcomes.push_back(c);
        ::close(results[0]);
        for (pid_t pid : children) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        const auto listeners = std::count(outcomes.begin(), outcomes.end(),
                                          char('0' + int(InstanceClaim::Outcome::Listening)));
        EXPECT_LE(listeners, 1) << "round " << round << ": " << outcomes;
        EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(),
                             char('0' + int(InstanceClaim::Outcome::Unavailable))), 0)
            << "round " << round << ": " << outcomes;
    }
}
