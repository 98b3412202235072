// Stand-ins for parts still being built; each real definition replaces one.
#include "extra/settings_dialog.h"
#include "playlist/add_files.h"
#include "playlist/playlist_window.h"
#include "shell/main_dialog.h"
#include "songdb/song_editor.h"

#define PENDING __attribute__((weak))

