// The dialog templates: frames and items in dialog units, measured from the
// lower-left corner, with their presentation-parameter fonts and colours.
#include "platform/pmwin.h"
#include "platform/resource_table.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"

namespace {

// The text colour given to items that set a font, as 0xRRGGBB.
constexpr ULONG kBlack = 0x000000;
// The base of most item styles below: visible, with each item starting a group of its own.
constexpr ULONG kItem = WS_VISIBLE | WS_GROUP;
// The main dialog's buttons lack WS_TABSTOP; the settings and song editor buttons add it
// themselves.
constexpr ULONG kDisabledButton = kItem | BS_PUSHBUTTON | WS_DISABLED;
constexpr ULONG kButton = kItem | BS_PUSHBUTTON;
// DT_MNEMONIC lets a tilde in the text mark a mnemonic letter, as for the labels below.
constexpr ULONG kGroupBox = kItem | SS_GROUPBOX | DT_MNEMONIC;
constexpr ULONG kLeftText = kItem | SS_TEXT | DT_LEFT | DT_MNEMONIC;
constexpr ULONG kCentredText = kItem | SS_TEXT | DT_CENTER | DT_MNEMONIC;
// Texts that tell something (a file's name, a message) and label no field.
constexpr ULONG kInfoText = kItem | SS_TEXT | DT_LEFT;
// Like kInfoText but centred or right-aligned; the elapsed time is right-aligned so it ends at x
// 43, just short of the slider at 45.
constexpr ULONG kCentredInfoText = kItem | SS_TEXT | DT_CENTER;
constexpr ULONG kRightInfoText = kItem | SS_TEXT | DT_RIGHT;
// Lacks WS_VISIBLE, so the item using it is created hidden.
constexpr ULONG kHiddenCentredInfoText = WS_GROUP | SS_TEXT | DT_CENTER;
// Sliders start disabled yet remain tab stops, so they can take the focus once enabled.
constexpr ULONG kDisabledSlider = kItem | WS_TABSTOP | SLS_HORIZONTAL | WS_DISABLED;
// Single-line fields with a margin, scrolling sideways when the text outgrows them.
constexpr ULONG kEntryField = kItem | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL | ES_LEFT;
constexpr ULONG kDialogStyle = WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER;

// A presentation-parameter font in "points.face name" form: 10-point Tms Rmn.
const char* const kButtonFont = "10.Tms Rmn";

// Slider control data: POSITION_STEPS (1001) increments give positions 0 to 1000, one per
// thousandth of the track; the zero fields are left for the control to settle.
constexpr SLDCDATA kPositionScale{sizeof(SLDCDATA), POSITION_STEPS, 0, 0, 0};
constexpr SLDCDATA kVolumeScale{sizeof(SLDCDATA), VOLUME_STEPS, 0, 0, 0};

// The frame sits at 17,15 and measures 270 by 239 dialog units; since y counts from the bottom,
// the status group at y 0 is the lowest item and the file name at y 222 is near the top. The two
// button rows (y 47 and y 33) are 46 units wide from x 19, so they end at 249, inside the playlist
// group's 11 to 257. The title is QUAVERLY_TITLE, not marked for translation.
const DialogTemplate kMainDialog{
    DLG_MAIN, ID_MAINFRAME, QUAVERLY_TITLE, kDialogStyle,
    FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_TASKLIST,
    17, 15, 270, 239,
    {
        {WC_STATIC, ID_PLAYLISTGROUP, QT_TRANSLATE_NOOP("Quaverly", " Playlist / files"), kGroupBox, 11, 67, 246, 143, "9.WarpSans Bold", kBlack},
        {WC_STATIC, ID_STATUSGROUP, "", kGroupBox, 0, 0, 270, 18},
        {WC_BUTTON, ID_PLAYLIST, QT_TRANSLATE_NOOP("Quaverly", "Play list"), kDisabledButton, 19, 47, 46, 14, kButtonFont},
        {WC_BUTTON, ID_STOP, QT_TRANSLATE_NOOP("Quaverly", "Stop"), kDisabledButton, 65, 47, 46, 14, kButtonFont},
        {WC_BUTTON, ID_RANDOMIZE, QT_TRANSLATE_NOOP("Quaverly", "Randomize"), kDisabledButton, 111, 47, 46, 14, kButtonFont},
        {WC_BUTTON, ID_EDIT, QT_TRANSLATE_NOOP("Quaverly", "Edit"), kDisabledButton, 157, 47, 46, 14, kButtonFont},
        {WC_STATIC, ID_STATUS, IDLE_STATUS_TEXT, kCentredText, 3, 2, 265, 9, "9.WarpSans Bold", kBlack},
        {WC_BUTTON, ID_SETTINGS, QT_TRANSLATE_NOOP("Quaverly", "Settings..."), kButton, 203, 47, 46, 14, kButtonFont},
        {WC_STATIC, ID_FILENAME, QT_TRANSLATE_NOOP("Quaverly", "No file selected"), kLeftText, 17, 222, 237, 10, "12.Tms Rmn", kBlack},
        {WC_STATIC, ID_SONGNAME, QT_TRANSLATE_NOOP("Quaverly", "No songname entered"), kLeftText, 18, 214, 243, 8, "9.WarpSans Bold", kBlack},
        {WC_STATIC, ID_SELECTIONGROUP, "", kGroupBox, 11, 212, 246, 27},
        {WC_BUTTON, ID_NEXT, QT_TRANSLATE_NOOP("Quaverly", "Next"), kDisabledButton, 65, 33, 46, 14, kButtonFont},
        {WC_BUTTON, ID_PREV, QT_TRANSLATE_NOOP("Quaverly", "Prev"), kDisabledButton, 111, 33, 46, 14, kButtonFont},
        {WC_BUTTON, ID_PLAYFILE, QT_TRANSLATE_NOOP("Quaverly", "Play file"), kDisabledButton, 19, 33, 46, 14, kButtonFont},
        {WC_BUTTON, ID_REMOVE, QT_TRANSLATE_NOOP("Quaverly", "Remove"), kDisabledButton, 203, 33, 46, 14, kButtonFont},
        {WC_BUTTON, ID_ADDFILES, QT_TRANSLATE_NOOP("Quaverly", "Add file(s)"), kButton, 157, 33, 46, 14, kButtonFont},
        {WC_STATIC, ID_ELAPSED, "", kRightInfoText, 11, 21, 32, 10, "9.WarpSans Bold", kBlack},
        {WC_SLIDER, ID_POSITION, "", kDisabledSlider, 45, 20, 106, 12, nullptr, std::nullopt, &kPositionScale},
        {WC_STATIC, ID_LENGTH, "", kInfoText, 153, 21, 32, 10, "9.WarpSans Bold", kBlack},
        // The play modes' symbols, shown while a mode is on; never translated.
        {WC_STATIC, ID_PLAYMODES, "", kHiddenCentredInfoText, 187, 21, 24, 10, "9.WarpSans Bold", kBlack},
        {WC_SLIDER, ID_VOLUME, "", kDisabledSlider, 213, 20, 44, 12, nullptr, std::nullopt, &kVolumeScale},
    }};

// Each label sits just above its field: the path field spans y 101 to 110 and its label starts at
// 114; the parameters field spans 77 to 86 and its label starts at 89.
const DialogTemplate kSettingsDialog{
    DLG_SETTINGS, ID_SETDLG_FRAME, QT_TRANSLATE_NOOP("Quaverly", "Settings..."), kDialogStyle, FCF_TITLEBAR | FCF_SYSMENU,
    18, 7, 289, 156,
    {
        {WC_STATIC, 101, QT_TRANSLATE_NOOP("Quaverly", " MPEG-audio player settings"), kItem | SS_GROUPBOX | DT_MNEMONIC, 4, 6, 276, 145, "9.WarpSans Bold", kBlack},
        {WC_ENTRYFIELD, ID_SETDLG_PATH, "", kEntryField, 15, 101, 257, 9, "9.WarpSans"},
        {WC_ENTRYFIELD, ID_SETDLG_PARAMS, "", kEntryField, 15, 77, 257, 9, "9.WarpSans"},
        {WC_STATIC, 104, QT_TRANSLATE_NOOP("Quaverly", "Player path and executable "), kLeftText, 13, 114, 173, 8, "9.WarpSans", kBlack},
        {WC_STATIC, 105, QT_TRANSLATE_NOOP("Quaverly", "Player parameters"), kLeftText, 13, 89, 173, 8, "9.WarpSans", kBlack},
        {WC_BUTTON, ID_SETDLG_OK, QT_TRANSLATE_NOOP("Quaverly", "Ok"), kButton | WS_TABSTOP, 79, 13, 40, 13, "9.WarpSans Bold"},
        {WC_BUTTON, ID_SETDLG_SAVE, QT_TRANSLATE_NOOP("Quaverly", "Save"), kButton | WS_TABSTOP, 123, 13, 40, 13, "9.WarpSans Bold"},
        {WC_BUTTON, ID_SETDLG_CANCEL, QT_TRANSLATE_NOOP("Quaverly", "Cancel"), kButton | WS_TABSTOP, 168, 13, 40, 13, "9.WarpSans Bold"},
    }};

// Group boxes 103 and 108, only 5 units high, lie between the file name (y 88) and the size (y
// 73), and between the size and the current song name (y 54 to 65). The "Filename" text is not
// marked for translation.
const DialogTemplate kSongEditDialog{
    DLG_SONGEDIT, ID_SONGDLG_FRAME, QT_TRANSLATE_NOOP("Quaverly", "Editing the song database"), kDialogStyle,
    FCF_TITLEBAR | FCF_SYSMENU, 6, 52, 292, 113,
    {
        {WC_STATIC, 101, "", kGroupBox, 9, 7, 272, 102},
        {WC_STATIC, ID_SONGDLG_FILENAME, "Filename", kCentredInfoText, 17, 88, 254, 10, "12.Helvetica Bold Italic", kBlack},
        {WC_STATIC, 103, "", kGroupBox, 15, 86, 260, 5},
        {WC_STATIC, ID_SONGDLG_SIZE, QT_TRANSLATE_NOOP("Quaverly", "File size: 0 bytes"), kInfoText, 18, 73, 207, 8, "9.WarpSans Bold"},
        {WC_BUTTON, ID_SONGDLG_OK, QT_TRANSLATE_NOOP("Quaverly", "Ok"), kButton | WS_TABSTOP, 194, 14, 37, 14, "9.WarpSans Bold"},
        {WC_BUTTON, ID_SONGDLG_CANCEL, QT_TRANSLATE_NOOP("Quaverly", "Cancel"), kButton | WS_TABSTOP, 234, 14, 37, 14, "9.WarpSans Bold"},
        {WC_STATIC, ID_SONGDLG_CURRENT, QT_TRANSLATE_NOOP("Quaverly", "No songname found in the database"), kInfoText, 16, 54, 247, 11, "12.Tms Rmn", kBlack},
        {WC_STATIC, 108, "", kGroupBox, 15, 69, 260, 5},
        {WC_ENTRYFIELD, ID_SONGDLG_ENTRY, "", kEntryField, 17, 40, 252, 10, "9.WarpSans Bold"},
    }};

}  // namespace

// Gives null for any id other than the three dialogs; DLG_SETTINGS shares the value 2 with
// MENU_POPUP, but menus are looked up in their own table.
const DialogTemplate* findDialogTemplate(ULONG id)
{
    switch (id) {
    case DLG_MAIN: return &kMainDialog;
    case DLG_SETTINGS: return &kSettingsDialog;
    case DLG_SONGEDIT: return &kSongEditDialog;
    default: return nullptr;
    }
}
