// Ids of the program's resources and of the controls and commands in them.
#pragma once

// Resources
constexpr unsigned DLG_MAIN = 1;
constexpr unsigned DLG_SETTINGS = 2;
constexpr unsigned DLG_SONGEDIT = 4;
constexpr unsigned MENU_POPUP = 2;
constexpr unsigned BMP_LOGO = 1024;
constexpr unsigned ACCEL_MAIN = 1;

// Main dialog
constexpr unsigned ID_MAINFRAME = 100;
constexpr unsigned ID_PLAYLISTBOX = 101;
constexpr unsigned ID_PLAYLISTGROUP = 102;
constexpr unsigned ID_STATUSGROUP = 103;
constexpr unsigned ID_PLAYLIST = 104;
constexpr unsigned ID_STOP = 105;
constexpr unsigned ID_RANDOMIZE = 106;
constexpr unsigned ID_EDIT = 107;
constexpr unsigned ID_STATUS = 108;
constexpr unsigned ID_SETTINGS = 109;
constexpr unsigned ID_FILENAME = 111;
constexpr unsigned ID_SONGNAME = 112;
constexpr unsigned ID_PLAYMODES = 113;  // in the time row, beside the length
constexpr unsigned ID_NEXT = 150;
constexpr unsigned ID_PREV = 152;
constexpr unsigned ID_PLAYFILE = 155;
constexpr unsigned ID_ADDFILES = 156;
constexpr unsigned ID_REMOVE = 157;
constexpr unsigned ID_SELECTIONGROUP = 202;
// The row of the track's time and volume, between the buttons and the status line.
constexpr unsigned ID_ELAPSED = 160;
constexpr unsigned ID_POSITION = 161;
constexpr unsigned ID_LENGTH = 162;
constexpr unsigned ID_VOLUME = 163;
// The sliders' scales: the position in thousandths of the track's length,
// the volume in percent.
constexpr unsigned short POSITION_STEPS = 1001;
constexpr unsigned short VOLUME_STEPS = 101;

// The main dialog's keys (ACCEL_MAIN): seek 5 s back and on, volume up and down.
constexpr unsigned CMD_SEEKBACK = 170;
constexpr unsigned CMD_SEEKFORWARD = 171;
constexpr unsigned CMD_VOLUMEUP = 172;
constexpr unsigned CMD_VOLUMEDOWN = 173;

// Context menu commands
constexpr unsigned MI_PLAYFILE = 901;
constexpr unsigned MI_STOPPLAYING = 902;
constexpr unsigned MI_SETTINGS = 904;
constexpr unsigned MI_ABOUT = 905;
constexpr unsigned MI_SAVELIST = 906;
constexpr unsigned MI_LOADLIST = 907;
constexpr unsigned MI_REPEATLIST = 908;
constexpr unsigned MI_REPEATTRACK = 909;
constexpr unsigned MI_SHUFFLE = 910;
constexpr unsigned MI_CLEARLIST = 998;
constexpr unsigned MI_REMOVE = 999;

// Song editor dialog
constexpr unsigned ID_SONGDLG_FRAME = 100;
constexpr unsigned ID_SONGDLG_FILENAME = 102;
constexpr unsigned ID_SONGDLG_SIZE = 104;
constexpr unsigned ID_SONGDLG_OK = 105;
constexpr unsigned ID_SONGDLG_CANCEL = 106;
constexpr unsigned ID_SONGDLG_CURRENT = 107;
constexpr unsigned ID_SONGDLG_ENTRY = 109;

// Settings dialog
constexpr unsigned ID_SETDLG_FRAME = 700;
constexpr unsigned ID_SETDLG_PATH = 102;
constexpr unsigned ID_SETDLG_PARAMS = 103;
constexpr unsigned ID_SETDLG_OK = 106;
constexpr unsigned ID_SETDLG_SAVE = 107;
constexpr unsigned ID_SETDLG_CANCEL = 108;

// Logo window timer
constexpr unsigned TID_LOGO = 32766;
// The main dialog's tick for the playing time in its status line.
constexpr unsigned TID_PLAYTIME = 32765;
// The playlist window's clock while a list or folder is read: shows and counts the reading.
constexpr unsigned TID_LISTREADING = 32764;
// The main dialog's one tick after its first paint that brings back the
// remembered list, once the window is on screen.
constexpr unsigned TID_SESSIONRESTORE = 32763;
