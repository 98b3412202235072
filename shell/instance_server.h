// The running Quaverly's end of the hand-over: it accepts connections on
// the socket claimed at start-up, takes whole, well-formed messages from
// the same user only, answers each, and passes the files to the main
// dialog as a drop. Main thread.
#pragma once

#include <string>

// Starts serving the listening socket (from claimInstance) for dataFolder.
void startInstanceServer(int listeningFd, const std::string& folder, const std::string& dataFolder);

// Stops serving and gives up the name, so the next launch starts anew.
// Connections not yet answered are closed: their senders claim again.
void stopInstanceServer();
