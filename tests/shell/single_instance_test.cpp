// Claiming a data folder's name: the first claim listens, a later one
// reaches it, a socket left behind by a process that is gone is replaced,
// and the socket folder must be the user's own and private.
#include "shell/hand_over_message.h"
#include "shell/single_instance.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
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

// Plays the running Quaverly's part on one connection of the listening
// socket: takes the whole message, sends the first line (none: closes at
// once), and with a line for after the commit, reads the sender's commit
// and sends that line (none: closes).
struct Served {
    bool committed = false;  // the sender confirmed that it waits
    bool answered = false;   // the line after the commit went out whole
};
Served serveOnce(int listening, const std::string& first, const std::optional<std::string>& afterCommit = {})
{
    Served served;
    const int fd = ::accept(listening, nullptr, nullptr);
    EXPECT_GE(fd, 0);
    if (fd < 0)
        return served;
    char buffer[4096];
    std::string received;
    std::string reason;
    while (handOverFraming(received, reason) == HandOverFraming::NeedMore) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        received.append(buffer, size_t(n));
    }
    if (!first.empty()) {
        EXPECT_EQ(::write(fd, first.data(), first.size()), ssize_t(first.size()));
    }
    if (afterCommit) {
        std::string commit(HAND_OVER_COMMIT.size(), '\0');
        served.committed = ::recv(fd, commit.data(), commit.size(), MSG_WAITALL) == ssize_t(commit.size()) &&
                           commit == HAND_OVER_COMMIT;
        served.answered = !afterCommit->empty() &&
                          ::send(fd, afterCommit->data(), afterCommit->size(), MSG_NOSIGNAL) == ssize_t(afterCommit->size());
    }
    ::close(fd);
    return served;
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

    std::string message = encodeHandOver({false, "/music", {"/a.mp3"}}, reason).value();
    // What the holder answers, and what the launch makes of it: only an
    // "ADDED" after its commit is taken; a holder that closes unanswered was
    // ending (the launch tries again); a busy one is tried again too.
    const struct {
        const char* what;
        std::string first;
        std::optional<std::string> afterCommit;
        HandOverAnswer::Outcome outcome;
        std::string reason;
    } cases[] = {
        {"ready, then added", "READY\n", "ADDED\n", HandOverAnswer::Outcome::Taken, ""},
        {"closed at once", "", std::nullopt, HandOverAnswer::Outcome::Ended, ""},
        {"ready, closed after the commit", "READY\n", "", HandOverAnswer::Outcome::Ended, ""},
        {"refused", "REFUSED too long\n", std::nullopt, HandOverAnswer::Outcome::Refused, "too long"},
        {"refused after the commit", "READY\n", "REFUSED not now\n", HandOverAnswer::Outcome::Refused, "not now"},
        {"busy", "BUSY\n", std::nullopt, HandOverAnswer::Outcome::Busy, "busy"},
        {"not an answer", "HELLO\n", std::nullopt, HandOverAnswer::Outcome::NoAnswer, "an answer that is not Quaverly's"},
        {"added without a commit", "ADDED\n", std::nullopt, HandOverAnswer::Outcome::NoAnswer, "an answer that is not Quaverly's"},
    };
    for (const auto& c : cases) {
        const InstanceClaim again = claimInstance(folder, "/music");
        ASSERT_EQ(again.outcome, InstanceClaim::Outcome::Running) << c.what;
        EXPECT_EQ(peerUid(again.fd), long(::getuid()));
        Served served;
        std::thread t([&] { served = serveOnce(first.fd, c.first, c.afterCommit); });
        const HandOverAnswer a = handOverMessage(again.fd, message, 10000);
        t.join();
        EXPECT_EQ(a.outcome, c.outcome) << c.what;
        EXPECT_EQ(a.reason, c.reason) << c.what;
        EXPECT_EQ(served.committed, c.afterCommit.has_value()) << c.what << ": committed only after READY";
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

// A launch that gives up reports that its files were not taken, and that
// is true: the holder cannot take them afterwards. Given up before the
// commit, no commit ever arrives; given up after it, the holder's "ADDED"
// (on which it takes the files) fails.
TEST(SingleInstanceTest, ALaunchThatGivesUpIsNeverTakenAfterwards)
{
    TempDir dir;
    std::string reason;
    const std::string folder = instanceFolder(dir.path().c_str(), reason);
    ASSERT_FALSE(folder.empty()) << reason;
    const InstanceClaim holder = claimInstance(folder, "/music");
    ASSERT_EQ(holder.outcome, InstanceClaim::Outcome::Listening) << holder.reason;
    const std::string message = encodeHandOver({false, "/music", {"/a.mp3"}}, reason).value();
    const std::string ready = "READY\n", added = "ADDED\n";

    auto accepted = [&] {
        const int fd = ::accept(holder.fd, nullptr, nullptr);
        std::string received(message.size(), '\0');
        EXPECT_EQ(::recv(fd, received.data(), received.size(), MSG_WAITALL), ssize_t(message.size()));
        return fd;
    };
    auto sendsWhole = [](int fd, const std::string& line) {
        return ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size());
    };

    {  // no answer before the launch's time is up: it never commits
        const InstanceClaim launch = claimInstance(folder, "/music");
        ASSERT_EQ(launch.outcome, InstanceClaim::Outcome::Running);
        const HandOverAnswer answer = handOverMessage(launch.fd, message, 200);
        EXPECT_EQ(answer.outcome, HandOverAnswer::Outcome::NoAnswer);
        const int fd = accepted();
        [[maybe_unused]] const bool sent = sendsWhole(fd, ready);  // the holder wakes late
        char byte;
        EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << "a commit came from a launch that gave up";
        ::close(fd);
    }
    {  // committed, then no "ADDED" in time: the holder's late one fails
        const InstanceClaim launch = claimInstance(folder, "/music");
        ASSERT_EQ(launch.outcome, InstanceClaim::Outcome::Running);
        int fd = -1;
        std::thread holderSide([&] {
            fd = accepted();
            EXPECT_TRUE(sendsWhole(fd, ready));
        });
        const HandOverAnswer answer = handOverMessage(launch.fd, message, 300);
        holderSide.join();
        EXPECT_EQ(answer.outcome, HandOverAnswer::Outcome::NoAnswer);
        std::string commit(HAND_OVER_COMMIT.size(), '\0');
        EXPECT_EQ(::recv(fd, commit.data(), commit.size(), MSG_WAITALL), ssize_t(commit.size()));
        EXPECT_EQ(commit, HAND_OVER_COMMIT);
        EXPECT_FALSE(sendsWhole(fd, added)) << "the holder could take files the launch reported as not taken";
        ::close(fd);
    }
    closeFd(holder.fd);
}

// A holder that accepts nobody (stopped, or out of descriptors) never
// holds a launch up: once its queue is full, a claim is told it is busy.
TEST(SingleInstanceTest, AHolderWhoseQueueIsFullIsBusy)
{
    TempDir dir;
    std::string reason;
    const std::string folder = instanceFolder(dir.path().c_str(), reason);
    ASSERT_FALSE(folder.empty()) << reason;
    const InstanceClaim holder = claimInstance(folder, "/music");
    ASSERT_EQ(holder.outcome, InstanceClaim::Outcome::Listening) << holder.reason;
    std::vector<int> waiting;
    InstanceClaim claim;
    for (int i = 0; i < 1000; ++i) {
        claim = claimInstance(folder, "/music");
        if (claim.outcome != InstanceClaim::Outcome::Running)
            break;
        waiting.push_back(claim.fd);
    }
    EXPECT_EQ(claim.outcome, InstanceClaim::Outcome::Busy) << claim.reason;
    EXPECT_EQ(claim.fd, -1);
    EXPECT_LE(waiting.size(), 100u) << "the queue is longer than the listener asked for";
    for (int fd : waiting)
        ::close(fd);
    closeFd(holder.fd);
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
