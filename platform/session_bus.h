// Where the user's session bus is, as far as can be told without connecting.
#pragma once

// Whether a session bus is announced: its address in the environment, or
// the per-user bus socket in the runtime directory.
bool sessionBusAnnounced();

// Whether connecting to the session bus starts no process: a bus is
// announced and its address asks for no bus to be launched (libdbus forks
// a launcher for an "autolaunch:" address, and where nothing is announced).
bool sessionBusConnectsWithoutLaunching();
