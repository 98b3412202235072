// Which driver plays a track: chosen by the player program's file name
// (mpg123, mpv), whatever its folder, and, for mpg123, by whether the
// player parameters hold only options that work in its remote-control mode.
// Any other program is a plain player command.
#pragma once

#include "player/player_command.h"

#include <string>

enum class DriverKind {
    Plain,   // the command line as it stands; SIGSTOP pause, time from the clock
    Mpg123,  // mpg123 -R, one LOAD per track over its standard input and output
    Mpv,     // mpv with its JSON IPC on one descriptor
};

struct DriverChoice {
    DriverKind kind = DriverKind::Plain;
    // The program is mpg123, but its parameters hold an option not known to
    // work with -R (or shell syntax): the plain command plays instead.
    bool parametersRefused = false;
};

DriverChoice chooseDriver(const PlayerSettings& settings);

// Whether mpg123 keeps each of the parameters in its remote-control mode:
// output module and device, gain and scale, buffer, decoding choices,
// resampling and quiet. Per-track options (-k, -n, --loop, ...) are ignored
// there and -s would put audio where the commands are answered.
bool mpg123ParametersFitRemoteMode(const std::string& parameters);

// The command lines of the driven players; the track goes to mpg123 by its
// LOAD command and to mpv as its last argument (a shell word).
std::string mpg123RemoteCommand(const PlayerSettings& settings);
std::string mpvDrivenCommand(const PlayerSettings& settings, const std::string& fullPath,
                             double volume);

// mpv's volume is cubic: the value that gives linear amplitude v.
double mpvVolumeFor(double linear);
