// How the desktop knows Quaverly: the name of its installed desktop entry
// (also the application id that task bars and Wayland compositors match
// windows by) and the D-Bus names it answers to.
#pragma once

// The desktop entry is installed as QUAVERLY_DESKTOP_ID ".desktop".
#define QUAVERLY_DESKTOP_ID "io.github.quaverly.Quaverly"
#define QUAVERLY_VERSION "0.5"
#define QUAVERLY_MPRIS_BUS_NAME "org.mpris.MediaPlayer2.quaverly"
