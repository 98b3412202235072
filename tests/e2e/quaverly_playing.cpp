// Quaverly itself (the same run to the end as the real program), which
// plays its list as soon as the main dialog shows: quaverly_playing TRACK...
// For the desktop tests that end Quaverly in every way while a track plays.
#include "player/playback.h"
#include "playlist/playlist_store.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"
#include "shell/quaverly_main.h"
#include "support/gui_helpers.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> tracks(argv + 1, argv + argc);
    int toolkitArgc = 1;
    if (!pmInitPlatform(toolkitArgc, argv))
        return 2;
    gui::when([] { return hwndMain && WinIsWindowVisible(hwndMain); }, [tracks] {
        for (const std::string& track : tracks) {
            const size_t slash = track.rfind('/');
            addEntry(track.substr(slash + 1), "", track.substr(0, slash + 1));
        }
        WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(ID_PLAYLIST), 0);
    }, 60000);
    return runQuaverlyToTheEnd();
}
