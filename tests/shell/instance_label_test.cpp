// Telling Quaverlys apart: the folder label, and the count of others that
// run, from the sockets in the instance folder that a connection reaches.
#include "shell/instance_label.h"
#include "shell/single_instance.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A socket bound at path; listening, or closed again (a killed Quaverly's).
int socketAt(const std::string& path, bool listening)
{
    // The address is value-initialized and strncpy copies at most one byte less than sun_path
    // holds, so the path always ends with a NUL.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding creates the socket file; closing it without listening leaves that file behind with
    // nothing to accept a connection.
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    if (listening) {
        EXPECT_EQ(::listen(fd, 4), 0);
        return fd;
    }
    ::close(fd);
    // -1 tells the caller there is no descriptor left to close.
    return -1;
}

}  // namespace

TEST(InstanceLabel, FoldersUnderHomeAreWrittenWithATilde)
{
    // Home with or without a trailing slash gives the same label; "/home/anna" is not under
    // "/home/ann" because the match must end at a path boundary; a null or empty home leaves the
    // folder unchanged.
    const struct {
        const char* folder;
        const char* home;
        const char* label;
    } cases[] = {
        {"/home/ann/music", "/home/ann", "~/music"},
        {"/home/ann/music", "/home/ann/", "~/music"},
        {"/home/ann", "/home/ann", "~"},
        {"/home/anna/music", "/home/ann", "/home/anna/music"},
        {"/srv/music", "/home/ann", "/srv/music"},
        {"/srv/music", nullptr, "/srv/music"},
        {"/srv/music", "", "/srv/music"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folderLabel(c.folder, c.home), c.label) << c.folder << " " << (c.home ? c.home : "(none)");
}

TEST(InstanceLabel, OnlyOtherListeningQuaverlysCount)
{
    TempDir dir;
    const std::string own = "/data/own";
    // The own socket listens as well, yet it is not counted: only other data folders' sockets are.
    const int ownFd = socketAt(dir.file(instanceSocketName(own)), true);
    const int otherFd = socketAt(dir.file(instanceSocketName("/data/other")), true);
    socketAt(dir.file(instanceSocketName("/data/killed")), false);
    // The killed one's file is there but refuses a connection, so of the three sockets only the
    // other listener counts.
    EXPECT_EQ(otherRunningInstances(dir.path(), own), 1);
    const int thirdFd = socketAt(dir.file(instanceSocketName("/data/third")), true);
    EXPECT_EQ(otherRunningInstances(dir.path(), own), 2);
    // A folder that does not exist gives zero.
    EXPECT_EQ(otherRunningInstances(dir.file("none"), own), 0);

    // With no others running, neither the title nor the identity names the folder, and the window
    // is not moved.
    setInstanceLabel(0, "/srv/music");
    EXPECT_EQ(instanceWindowTitle(), "Quaverly v0.5");
    EXPECT_EQ(instanceIdentity(), "Quaverly");
    EXPECT_EQ(instanceWindowOffset(), 0);
    // With two others running, the title and the identity both add the folder's label after a
    // dash, and the window is offset by 64.
    setInstanceLabel(2, "/srv/music");
    EXPECT_EQ(instanceWindowTitle(), "Quaverly v0.5 \u2014 /srv/music");
    EXPECT_EQ(instanceIdentity(), "Quaverly \u2014 /srv/music");
    EXPECT_EQ(instanceWindowOffset(), 64);
    for (int fd : {ownFd, otherFd, thirdFd})
        ::close(fd);
}
