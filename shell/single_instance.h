// One Quaverly per data folder. The running one listens on a local socket
// whose name is a hash of its data folder's canonical path, in a folder
// only the user can enter ($XDG_RUNTIME_DIR/quaverly, or /tmp/quaverly-UID
// without a runtime folder). A starting Quaverly, before any window
// exists, either reaches that socket and hands its files over, or takes
// the name itself. The name is taken under a lock on a file next to the
// socket, so launches at the same moment end with one listener, and a
// socket left by a Quaverly that was killed is replaced, never obeyed.
// Plain POSIX: the hand-over runs before the toolkit starts.
#pragma once

#include <functional>
#include <string>

// The private folder for the sockets, created (0700) when missing and
// checked: a directory, the user's own, open to nobody else. Empty with
// the reason when it cannot be had.
std::string instanceFolder(const char* xdgRuntimeDir, std::string& reason);

// The socket's file name for a data folder: 16 hex digits of a hash of its
// canonical path, then ".socket".
std::string instanceSocketName(const std::string& dataFolder);

struct InstanceClaim {
    enum class Outcome {
        Listening,    // this process holds the name: fd is its listening socket
        Running,      // another Quaverly holds it: fd is connected to it
        Busy,         // another Quaverly holds it and takes no launch now: try again
        Unavailable,  // neither: reason says why; this process runs alone
    };
    Outcome outcome = Outcome::Unavailable;
    int fd = -1;
    std::string reason;
};

// Takes the name for dataFolder (canonical) in folder, or connects to the
// Quaverly that holds it. A connection is made only to a peer of the same
// user, and never waits: a holder whose queue of launches is full is Busy.
InstanceClaim claimInstance(const std::string& folder, const std::string& dataFolder);

struct HandOverAnswer {
    enum class Outcome {
        Taken,     // the running Quaverly took the files
        Refused,   // it refused them; reason is its answer
        Busy,      // it serves other launches: the files were not taken, try again
        Ended,     // it closed the connection before taking them: it is ending
        NoAnswer,  // it did not answer in time, or not as Quaverly: not taken
    };
    Outcome outcome = Outcome::NoAnswer;
    std::string reason;
};

// Sends the message on the connected socket and waits (up to timeoutMs in
// all) for the answer, confirming that it still waits when the running
// Quaverly is ready to take the files; closes the socket. Only Taken means
// the files were taken: with any other outcome they never are, not even
// when the running Quaverly answers later.
HandOverAnswer handOverMessage(int fd, const std::string& message, int timeoutMs);

// Gives up the name: under the lock, the socket's file is removed and then
// closeListener closes the listening socket, so no launch meanwhile finds
// a name that nobody will answer, nor loses a new holder's socket.
void retireInstance(const std::string& folder, const std::string& dataFolder,
                    const std::function<void()>& closeListener);

// The user id at the other end of a connected local socket; -1 when it
// cannot be learnt.
long peerUid(int fd);
