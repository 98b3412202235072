// The running Quaverly's end of the hand-over: it accepts connections on
// the socket claimed at start-up, takes whole, well-formed messages from
// the same user only, answers each, and passes the files to the main
// dialog as a drop once their sender confirms that it still waits. What
// the launches of the moment may cost is bounded (connections, buffered
// bytes, descriptors); a launch beyond that is told to try again. Main
// thread.
#pragma once

#include <string>

// Starts serving the listening socket (from claimInstance) for dataFolder.
void startInstanceServer(int listeningFd, const std::string& folder, const std::string& dataFolder);

// Stops serving and gives up the name, so the next launch starts anew.
// Connections not yet answered are closed: their senders claim again.
void stopInstanceServer();
