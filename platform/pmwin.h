// The window manager, graphics, drag, standard-control and workplace calls
// the program makes, with Presentation Manager's meaning, over Qt 6 Widgets.
// Coordinates are PM's: origin at the lower-left of the screen or parent
// window, y upward. No Qt type appears here.
//
// Threads. A window belongs to the thread that created it (in Quaverly every
// window belongs to the main thread). A call marked "Any thread" may be made
// on any thread: it is carried to the window's thread, the caller waiting
// for its result, or it only reads what the layer's locks guard. Every other
// call must be made on the window's own thread; the anchor-block and queue
// calls act on the calling thread's own queue.
#pragma once

#include "platform/os2def.h"

#include <string>
#include <vector>

using HMODULE = ULONG;
using HSTR = ULONG;
using PFNWP = MRESULT (*)(HWND, ULONG, MPARAM, MPARAM);
using HACCEL = ULONG;

// ---- Special windows -------------------------------------------------------
constexpr HWND HWND_DESKTOP = 1;
constexpr HWND HWND_OBJECT = 2;
constexpr HWND HWND_TOP = 3;
constexpr HWND HWND_BOTTOM = 4;

// ---- Messages ----------------------------------------------------------------
constexpr ULONG WM_NULL = 0x0000;
constexpr ULONG WM_CREATE = 0x0001;
constexpr ULONG WM_DESTROY = 0x0002;
constexpr ULONG WM_ENABLE = 0x0004;
constexpr ULONG WM_SHOW = 0x0005;
constexpr ULONG WM_MOVE = 0x0006;
constexpr ULONG WM_SIZE = 0x0007;
constexpr ULONG WM_ACTIVATE = 0x000D;
constexpr ULONG WM_SETFOCUS = 0x000F;
constexpr ULONG WM_COMMAND = 0x0020;
constexpr ULONG WM_SYSCOMMAND = 0x0021;
constexpr ULONG WM_PAINT = 0x0023;
constexpr ULONG WM_TIMER = 0x0024;
constexpr ULONG WM_CLOSE = 0x0029;
constexpr ULONG WM_QUIT = 0x002A;
constexpr ULONG WM_APPTERMINATENOTIFY = 0x002E;
constexpr ULONG WM_CONTROL = 0x0030;
constexpr ULONG WM_INITDLG = 0x003B;
constexpr ULONG WM_MOUSEMOVE = 0x0070;
constexpr ULONG WM_BUTTON1DOWN = 0x0071;
constexpr ULONG WM_BUTTON1UP = 0x0072;
constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
constexpr ULONG WM_BUTTON2DOWN = 0x0074;
constexpr ULONG WM_BUTTON2UP = 0x0075;
constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
constexpr ULONG WM_CHAR = 0x007A;
constexpr ULONG DM_DRAGOVER = 0x032E;
constexpr ULONG DM_DROP = 0x032F;
constexpr ULONG WM_CONTEXTMENU = 0x0424;
constexpr ULONG WM_USER = 0x1000;

// WM_SYSCOMMAND codes
constexpr USHORT SC_CLOSE = 0x8004;

// WM_COMMAND sources (second parameter, low word)
constexpr USHORT CMDSRC_PUSHBUTTON = 1;
constexpr USHORT CMDSRC_MENU = 2;
constexpr USHORT CMDSRC_ACCELERATOR = 3;

// ---- Window classes and styles -----------------------------------------------
inline constexpr const char* WC_FRAME = "#1";
inline constexpr const char* WC_BUTTON = "#3";
inline constexpr const char* WC_MENU = "#4";
inline constexpr const char* WC_STATIC = "#5";
inline constexpr const char* WC_ENTRYFIELD = "#6";
inline constexpr const char* WC_LISTBOX = "#7";
inline constexpr const char* WC_SLIDER = "#38";

constexpr ULONG WS_VISIBLE = 0x80000000;
constexpr ULONG WS_DISABLED = 0x40000000;
constexpr ULONG WS_CLIPCHILDREN = 0x20000000;
constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
constexpr ULONG WS_SAVEBITS = 0x04000000;
constexpr ULONG WS_GROUP = 0x00010000;
constexpr ULONG WS_TABSTOP = 0x00020000;

constexpr ULONG CS_SIZEREDRAW = 0x00000004;

constexpr ULONG FS_DLGBORDER = 0x00000080;

constexpr ULONG FCF_TITLEBAR = 0x00000001;
constexpr ULONG FCF_SYSMENU = 0x00000002;
constexpr ULONG FCF_MENU = 0x00000004;
constexpr ULONG FCF_SIZEBORDER = 0x00000008;
constexpr ULONG FCF_MINBUTTON = 0x00000010;
constexpr ULONG FCF_MAXBUTTON = 0x00000020;
constexpr ULONG FCF_BORDER = 0x00000200;
constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
constexpr ULONG FCF_TASKLIST = 0x00000800;

constexpr ULONG SS_TEXT = 0x0001;
constexpr ULONG SS_GROUPBOX = 0x0005;
constexpr ULONG DT_LEFT = 0x0000;
constexpr ULONG DT_CENTER = 0x0100;
constexpr ULONG DT_RIGHT = 0x0200;
constexpr ULONG DT_MNEMONIC = 0x2000;

constexpr ULONG BS_PUSHBUTTON = 0x0000;
constexpr ULONG BS_DEFAULT = 0x0400;

constexpr ULONG ES_LEFT = 0x0000;
constexpr ULONG ES_AUTOSCROLL = 0x0004;
constexpr ULONG ES_MARGIN = 0x0008;

constexpr ULONG SLS_HORIZONTAL = 0x0000;

// A slider's control data: its scale has usScale1Increments positions,
// 0 at its left end; the spacing and the second scale are not used here.
struct SLDCDATA {
    ULONG cbSize;
    USHORT usScale1Increments;
    USHORT usScale1Spacing;
    USHORT usScale2Increments;
    USHORT usScale2Spacing;
};

// ---- Control messages and notifications (values are this layer's own) ------
constexpr ULONG BM_CLICK = 0x0120;

constexpr ULONG EM_QUERYCHANGED = 0x0140;
constexpr ULONG EM_SETTEXTLIMIT = 0x0143;
constexpr ULONG EM_QUERYTEXTLIMIT = 0x0144;
constexpr USHORT EN_SETFOCUS = 0x0001;
constexpr USHORT EN_KILLFOCUS = 0x0002;
constexpr USHORT EN_CHANGE = 0x0004;

constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
constexpr ULONG LM_INSERTITEM = 0x0161;
constexpr ULONG LM_DELETEITEM = 0x0162;
constexpr ULONG LM_SELECTITEM = 0x0164;
constexpr ULONG LM_QUERYSELECTION = 0x0165;
constexpr ULONG LM_SETITEMTEXT = 0x0166;    // mp1: index, mp2: text; the selection stays
constexpr ULONG LM_QUERYITEMTEXT = 0x0168;  // mp1: (index, buffer size), mp2: buffer
constexpr ULONG LM_DELETEALL = 0x016E;
// Quaverly's own: what an item shows besides its text. mp1: index, mp2: a
// LISTITEMDETAILS; either text may be empty (nothing shown).
constexpr ULONG LM_SETITEMDETAILS = 0x01A1;
struct LISTITEMDETAILS {
    const char* rightText;  // drawn at the item's right edge, after its text
    const char* tip;        // the item's tooltip
};
constexpr SHORT LIT_END = -1;
constexpr SHORT LIT_FIRST = -1;
constexpr SHORT LIT_NONE = -1;
constexpr USHORT LN_SELECT = 1;
constexpr USHORT LN_ENTER = 5;
// Host extension: marks one item as the one that plays, with a mark beside
// it and its text in bold; the selection stays. mp1: (index, LIM_PLAYING or
// LIM_PAUSED), mp2: the mark's meaning for assistive technology (shown in
// the user's language). Marking an item takes the mark off any other; index
// LIT_NONE or LIM_NONE takes it off all.
constexpr ULONG LM_SETITEMMARK = 0x01A0;
constexpr USHORT LIM_NONE = 0;
constexpr USHORT LIM_PLAYING = 1;
constexpr USHORT LIM_PAUSED = 2;

// Sliders: the arm's position in increments of the scale. A position set by
// the program sends no notification and leaves an arm the user is dragging
// where the user holds it. While the user drags the arm the owner gets
// SLN_SLIDERTRACK; when the arm comes to rest at a new position (released,
// or moved by a key or a click on the shaft) SLN_CHANGE. Both carry the
// position in the second parameter.
constexpr ULONG SLM_QUERYSLIDERINFO = 0x0369;  // mp1: (SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE)
constexpr ULONG SLM_SETSLIDERINFO = 0x036A;    // the same, mp2: the position
constexpr USHORT SMA_SLIDERARMPOSITION = 0x0003;
constexpr USHORT SMA_INCREMENTVALUE = 0x0001;
constexpr USHORT SLN_CHANGE = 1;
constexpr USHORT SLN_SLIDERTRACK = 2;

// WM_CHAR: first parameter low word the KC_ flags, second parameter high word
// the virtual key.
constexpr USHORT KC_VIRTUALKEY = 0x0002;
constexpr USHORT KC_SHIFT = 0x0008;
constexpr USHORT KC_KEYUP = 0x0040;
constexpr USHORT VK_LEFT = 0x14;
constexpr USHORT VK_UP = 0x15;
constexpr USHORT VK_RIGHT = 0x16;
constexpr USHORT VK_DOWN = 0x17;
constexpr USHORT VK_DELETE = 0x1B;

// ---- Anchor blocks and message queues -----------------------------------------
struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
};

HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG size);
BOOL WinDestroyMsgQueue(HMQ hmq);
// Returns false on WM_QUIT and once the calling thread's queue is destroyed,
// also when that happens inside a message this loop dispatched.
BOOL WinGetMsg(HAB hab, QMSG* msg, HWND filter, ULONG first, ULONG last);
MRESULT WinDispatchMsg(HAB hab, const QMSG* msg);
// Any thread.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Handled on the window's own thread, whatever loop that thread is in; the
// sender waits until it has been handled.
// Any thread.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- Windows ----------------------------------------------------------------------
BOOL WinRegisterClass(HAB hab, const char* className, PFNWP proc, ULONG style, ULONG windowWords);
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* createFlags, const char* clientClass,
                        const char* title, ULONG clientStyle, HMODULE module, ULONG resourceId,
                        HWND* client);
HWND WinCreateWindow(HWND parent, const char* className, const char* text, ULONG style, LONG x,
                     LONG y, LONG cx, LONG cy, HWND owner, HWND insertBehind, ULONG id,
                     void* ctlData, void* presParams);
// Any thread.
BOOL WinDestroyWindow(HWND hwnd);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Installs proc for the window and returns the procedure it had, which still
// serves whatever the new one passes on.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc);
// Any thread.
BOOL WinIsWindow(HAB hab, HWND hwnd);

// Any thread.
HWND WinWindowFromID(HWND parent, ULONG id);

// Any thread.
BOOL WinSetWindowText(HWND hwnd, const char* text);
// Any thread.
LONG WinQueryWindowText(HWND hwnd, LONG bufferSize, char* buffer);
// Any thread.
BOOL WinEnableWindow(HWND hwnd, BOOL enable);
// Any thread.
BOOL WinIsWindowEnabled(HWND hwnd);
// Any thread.
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinSetFocus(HWND desktop, HWND hwnd);

constexpr ULONG SWP_SIZE = 0x0001;
constexpr ULONG SWP_MOVE = 0x0002;
constexpr ULONG SWP_ZORDER = 0x0004;
constexpr ULONG SWP_SHOW = 0x0008;
constexpr ULONG SWP_HIDE = 0x0010;
constexpr ULONG SWP_ACTIVATE = 0x0080;
constexpr ULONG SWP_RESTORE = 0x1000;  // out of the minimised state

struct SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
};

// Any thread.
BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
// Any thread.
BOOL WinQueryWindowPos(HWND hwnd, SWP* swp);

constexpr LONG SV_CXSCREEN = 20;
constexpr LONG SV_CYSCREEN = 21;
constexpr LONG SV_CXBORDER = 3;
constexpr LONG SV_CYBORDER = 4;
LONG WinQuerySysValue(HWND desktop, LONG index);

BOOL WinQueryPointerPos(HWND desktop, POINTL* point);
// Maps points from one window's coordinates to another's (HWND_DESKTOP for
// the screen), both with y upward from the bottom edge.
BOOL WinMapWindowPoints(HWND from, HWND to, POINTL* points, LONG count);

// ---- Timers --------------------------------------------------------------------------
// Restarting an id that runs for the window starts its full period again.
// Any thread.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG id, ULONG milliseconds);
// Stops the window's timer id; FALSE when none ran. Any thread.
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG id);

// ---- Painting and bitmaps -------------------------------------------------------------
constexpr LONG CLR_BACKGROUND = 0;
constexpr ULONG DBM_NORMAL = 0;

// Valid only while the window handles WM_PAINT.
HPS WinBeginPaint(HWND hwnd, HPS ps, RECTL* update);
BOOL WinEndPaint(HPS ps);
// Loads a bitmap resource (OS/2 2.0 bitmap format) at its own size.
HBITMAP GpiLoadBitmap(HPS ps, HMODULE module, ULONG id, LONG cx, LONG cy);
BOOL GpiDeleteBitmap(HBITMAP bitmap);
BOOL WinDrawBitmap(HPS ps, HBITMAP bitmap, const RECTL* source, const POINTL* dest, LONG fg,
                   LONG bg, ULONG flags);

// ---- Dialogs ----------------------------------------------------------------------------
constexpr ULONG DID_OK = 1;
constexpr ULONG DID_CANCEL = 2;
constexpr ULONG DID_ERROR = 0xFFFF;

// Loads the template, sends WM_INITDLG, runs the dialog modally and returns
// the WinDismissDlg result. An owned dialog disables its owner while open.
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP proc, HMODULE module, ULONG templateId,
                void* createParams);
// Any thread.
BOOL WinDismissDlg(HWND dialog, ULONG result);
// Dialog units to window pixels (calcWindowCoords TRUE) or back, through the
// dialog font's character box.
BOOL WinMapDlgPoints(HWND dialog, POINTL* points, ULONG count, BOOL calcWindowCoords);
// Esc and the frame's Close become WM_COMMAND(DID_CANCEL) and WM_CLOSE as on
// PM: a dialog that answers every WM_COMMAND itself stays open.
MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Any thread.
MRESULT WinSendDlgItemMsg(HWND dialog, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2);
// Any thread.
BOOL WinSetDlgItemText(HWND dialog, ULONG id, const char* text);
// Copies at most bufferSize - 1 characters and a terminator; returns the length.
// Any thread.
ULONG WinQueryDlgItemText(HWND dialog, ULONG id, LONG bufferSize, char* buffer);

// ---- Accelerator tables -----------------------------------------------------------------
// A key of the table pressed while a window of the frame's has the focus is
// the command WM_COMMAND(cmd, CMDSRC_ACCELERATOR) to the frame, unless the
// focus is in a field that takes that key itself (a text field's arrows).
constexpr USHORT AF_CHAR = 0x0001;
constexpr USHORT AF_VIRTUALKEY = 0x0002;
constexpr USHORT AF_SHIFT = 0x0008;
constexpr USHORT AF_CONTROL = 0x0010;
constexpr USHORT AF_ALT = 0x0020;

struct ACCEL {
    USHORT fs;   // AF_*
    USHORT key;  // a VK_ key with AF_VIRTUALKEY, else a character
    USHORT cmd;
};

// Loads an accelerator table from the program's resources; 0 when none has that id.
HACCEL WinLoadAccelTable(HAB hab, HMODULE module, ULONG tableId);
// Gives the frame (a dialog) its table; 0 takes the frame's table away.
BOOL WinSetAccelTable(HAB hab, HACCEL table, HWND frame);

// ---- Presentation parameters --------------------------------------------------------------
constexpr ULONG PP_FOREGROUNDCOLOR = 1;
constexpr ULONG PP_FONTNAMESIZE = 15;  // a text "size.Face[ Bold][ Italic]"

// ---- Workplace: the user profile --------------------------------------------------------------
// Writes the window's position, size and fonts under the application and key
// names into the user profile (an INI file in the XDG config directory).
BOOL WinStoreWindowPos(const char* app, const char* key, HWND hwnd);

// ---- Menus --------------------------------------------------------------------------------------
constexpr USHORT MIS_TEXT = 0x0001;
constexpr USHORT MIS_SEPARATOR = 0x0004;
constexpr USHORT MIA_CHECKED = 0x2000;
constexpr USHORT MIA_DISABLED = 0x4000;
constexpr USHORT MIT_END = 0xFFFF;

constexpr ULONG PU_HCONSTRAIN = 0x0002;
constexpr ULONG PU_VCONSTRAIN = 0x0004;
constexpr ULONG PU_MOUSEBUTTON1 = 0x0040;
constexpr ULONG PU_MOUSEBUTTON2 = 0x0080;
constexpr ULONG PU_KEYBOARD = 0x0200;

constexpr ULONG MM_QUERYITEMCOUNT = 0x0184;
constexpr ULONG MM_ITEMIDFROMPOSITION = 0x0190;
constexpr ULONG MM_QUERYITEMTEXT = 0x018B;  // mp1: (id, buffer size), mp2: buffer
constexpr ULONG MM_SETITEMATTR = 0x0192;    // mp1: (id, submenus too), mp2: (mask, attributes)
constexpr ULONG MM_QUERYITEMATTR = 0x0193;  // mp1: (id, submenus too), mp2: mask; answers the attributes in it

HWND WinLoadMenu(HWND owner, HMODULE module, ULONG menuId);
// Shows the menu with its top-left corner at a desktop point, moved to stay
// on screen with PU_HCONSTRAIN / PU_VCONSTRAIN, and returns when it closes;
// the chosen item is then posted to the owner as WM_COMMAND (id, CMDSRC_MENU).
BOOL WinPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, LONG itemId, ULONG options);

// ---- Message boxes ---------------------------------------------------------------------------------
constexpr ULONG MB_OK = 0x0000;
constexpr ULONG MB_OKCANCEL = 0x0001;
constexpr ULONG MB_ABORTRETRYIGNORE = 0x0003;
constexpr ULONG MB_INFORMATION = 0x0030;
constexpr ULONG MB_ERROR = 0x0040;
constexpr ULONG MB_WARNING = 0x0020;
constexpr ULONG MBID_OK = 1;
constexpr ULONG MBID_CANCEL = 2;
constexpr ULONG MBID_ABORT = 3;
constexpr ULONG MBID_RETRY = 4;
constexpr ULONG MBID_IGNORE = 5;
constexpr ULONG MBID_ERROR = 0xFFFF;

// Shown on the calling thread when it has a queue, else on the main thread.
// Any thread.
ULONG WinMessageBox(HWND parent, HWND owner, const char* text, const char* title, ULONG windowId,
                    ULONG style);

// ---- The standard file dialog -----------------------------------------------------------------------
constexpr ULONG FDS_CENTER = 0x0001;
constexpr ULONG FDS_OPEN_DIALOG = 0x0100;
constexpr ULONG FDS_SAVEAS_DIALOG = 0x0200;
constexpr ULONG FDS_MULTIPLESEL = 0x0400;
constexpr int CCHMAXPATH = 260;

using APSZ = char*[1];

struct FILEDLG {
    ULONG cbSize;
    ULONG fl;
    ULONG ulUser;
    LONG lReturn;
    LONG lSRC;
    const char* pszTitle;
    const char* pszOKButton;
    void* pfnDlgProc;
    const char* pszIType;
    void* papszITypeList;
    const char* pszIDrive;
    void* papszIDriveList;
    HMODULE hMod;
    char szFullFile[CCHMAXPATH];
    APSZ* papszFQFilename;  // all chosen names, fully qualified
    ULONG ulFQFCount;
    USHORT usDlgId;
    SHORT x;
    SHORT y;
    SHORT sEAType;
};

// The initial szFullFile is a name pattern matched without regard to case.
// papszITypeList, when set, is a table of file types ended by a null
// pointer, each a label and its name patterns ("Playlists (*.LST *.m3u)");
// the dialog offers them, pszIType chosen, in place of the pattern.
// On DID_OK, papszFQFilename holds every chosen name, fully qualified, in the
// dialog's order (for every kind of dialog; free it with WinFreeFileDlgList)
// and szFullFile the first one, or an empty text when that name does not fit
// whole: a name is never cut.
HWND WinFileDlg(HWND parent, HWND owner, FILEDLG* dialog);
BOOL WinFreeFileDlgList(APSZ* list);

// ---- Direct manipulation (drag and drop) -------------------------------------------------------------
struct DRAGITEM {
    HWND hwndItem;
    ULONG ulItemID;
    HSTR hstrType;
    HSTR hstrRMF;            // rendering mechanism and format
    HSTR hstrContainerName;  // the directory, ending with "/"
    HSTR hstrSourceName;     // the file name
    HSTR hstrTargetName;
    SHORT cxOffset;
    SHORT cyOffset;
    USHORT fsControl;
    USHORT fsSupportedOps;
};

struct DRAGINFO {
    ULONG cbDraginfo;
    USHORT cbDragitem;
    USHORT usOperation;
    HWND hwndSource;
    SHORT xDrop;
    SHORT yDrop;
    USHORT cditem;
    USHORT usReserved;
};

constexpr USHORT DOR_NODROP = 0x0000;
constexpr USHORT DOR_DROP = 0x0001;
constexpr USHORT DO_UNKNOWN = 0xBFFF;

BOOL DrgAccessDraginfo(DRAGINFO* info);
DRAGITEM* DrgQueryDragitemPtr(DRAGINFO* info, ULONG index);
// Copies at most bufferSize - 1 characters and a terminator; returns the length.
ULONG DrgQueryStrName(HSTR str, ULONG bufferSize, char* buffer);
BOOL DrgFreeDraginfo(DRAGINFO* info);

// ---- Set-up of the layer itself ----------------------------------------------------------------------
// Starts the toolkit. Returns false, having said why on standard error, when
// no display can be opened.
bool pmInitPlatform(int& argc, char** argv);

// Host extensions with no PM counterpart.
// Marks a static text as its window's status line: assistive technology
// presents it as a status bar and hears of each change of its text. A text
// too wide for the line is shown shortened in its middle, so its start (what
// happens) and its end stay whole; assistive technology gets it whole.
BOOL pmSetStatusLine(HWND control);
// Frees at once what is left of the windows this thread has destroyed, so
// a top-level window leaves the accessibility tree now: a window destroyed
// by a message loop's own code is otherwise kept (hidden) until a nested
// event loop of the toolkit runs, which may be never. Only from a loop's
// own code, never from a window procedure.
void pmFreeDestroyedWindows();
// Names a field that has no label of its own by its purpose, for assistive
// technology; the name is shown in the user's language.
BOOL pmSetAccessibleName(HWND control, const char* name);
// A short help text for a control: shown when the pointer rests on it, also
// while it is disabled, and its description for assistive technology; shown
// in the user's language. An empty text removes it.
BOOL pmSetHelpText(HWND control, const char* text);
// The part of a group box that its frame and its title leave free, in its
// parent's coordinates; the title's height follows the group's font.
BOOL pmQueryGroupContents(HWND group, RECTL* rect);
// Hands files to a window as a drop from a file manager would: DM_DROP with
// one DRM_OS2FILE item per path (directory with its "/" and file name),
// answered before the call returns.
BOOL pmSendFileDrop(HWND hwnd, const std::vector<std::string>& paths);
// Shows the busy pointer over every window of the program (TRUE) or the
// usual one again (FALSE), as work that lasts goes on in the background:
// the windows still take input meanwhile. Calls do not nest.
BOOL pmShowBusyPointer(BOOL busy);
// Runs fn once on the window's thread, after the window has first been
// painted, so work that can wait does not delay the first paint.
void pmAfterFirstPaint(HWND hwnd, void (*fn)());

// Removes what a profile write of a process that ended during it left in
// the profile's folder (crt::removeAbandonedSaves). Run at start-up.
void pmRemoveAbandonedProfileSaves();
