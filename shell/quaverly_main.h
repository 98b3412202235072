// The program's run from its first window to the last player's end.
#pragma once

// Runs Quaverly (the toolkit already started) and, however its windows
// ended, ends the play-all worker and every player session before it
// returns the exit status.
int runQuaverlyToTheEnd();
