// Stand-ins for parts still being built; each real definition replaces one.
#include "extra/settings_dialog.h"
#include "player/playback.h"
#include "player/session_launcher.h"
#include "playlist/add_files.h"
#include "playlist/playlist_window.h"
#include "shell/main_dialog.h"
#include "songdb/song_editor.h"

#define PENDING __attribute__((weak))

PENDING PlaybackState playback;
PENDING void playList() {}
PENDING void stopPlayback() {}
PENDING void nextTrack() {}
PENDING void previousTrack() {}
PENDING void playSelectedFile() {}
PENDING void stopSelectedFile() {}
PENDING MRESULT onTrackStarted(int) { return 0; }
PENDING void showErrorBox(const std::string& m, ULONG c) { WinMessageBox(HWND_DESKTOP, NULLHANDLE, (m + std::to_string(c)).c_str(), "Error!", 0, MB_OK | MB_ERROR); }
