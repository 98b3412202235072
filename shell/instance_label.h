// How a Quaverly that starts while others run (each for its own data
// folder) is told apart from them: its folder after the program's title in
// its window's title and in its media-control identity, and its window
// opened offset from theirs, so it never lies exactly on top of another.
// The first Quaverly has none of this.
#pragma once

#include <string>

// The Quaverlys that run for other data folders now: the sockets in the
// instance folder, other than this folder's own, that a connection reaches
// (a socket left by a killed Quaverly refuses it). At most 64 are looked at.
int otherRunningInstances(const std::string& instanceFolder, const std::string& dataFolder);

// The folder as a label: under $HOME written "~/...".
std::string folderLabel(const std::string& dataFolder, const char* home);

// Set once at start, before the main dialog opens: how many others run and
// this one's folder. Without a call this Quaverly is the only one.
void setInstanceLabel(int othersRunning, const std::string& dataFolder);

// "Quaverly v0.5", or "Quaverly v0.5 — ~/music" when others run.
std::string instanceWindowTitle();
// "Quaverly", or "Quaverly — ~/music" when others run.
std::string instanceIdentity();
// How far the window opens right of and above its template position, in
// pixels: 32 for each other Quaverly.
int instanceWindowOffset();
