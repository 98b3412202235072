// The resources linked into the executable (dialog templates, menu templates,
// bitmaps), looked up by id the way the window manager loads them.
#pragma once

#include "platform/os2def.h"
#include "platform/pmwin.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

struct DialogItemTemplate {
    const char* className;  // WC_STATIC, WC_BUTTON, WC_ENTRYFIELD, WC_LISTBOX, WC_SLIDER
    USHORT id;
    const char* text;
    ULONG style;
    SHORT x, y, cx, cy;             // dialog units, from the dialog's lower-left corner
    const char* font = nullptr;     // PP_FONTNAMESIZE, "size.Face[ Bold][ Italic]"
    std::optional<ULONG> foreground = std::nullopt;  // PP_FOREGROUNDCOLOR, 0xRRGGBB
    const void* ctlData = nullptr;  // the class's control data (SLDCDATA for a slider)
};

struct DialogTemplate {
    USHORT resourceId;
    USHORT frameId;
    const char* title;
    ULONG style;        // WS_*, FS_*
    ULONG frameFlags;   // FCF_*
    SHORT x, y, cx, cy;  // dialog units, from the desktop's lower-left corner
    std::vector<DialogItemTemplate> items;  // in creation order
};

struct MenuItemTemplate {
    USHORT id;
    USHORT style;      // MIS_TEXT, MIS_SEPARATOR
    USHORT attribute;  // MIA_DISABLED
    const char* text;  // "~" marks the mnemonic
};

struct AccelTableTemplate {
    USHORT resourceId;
    std::vector<ACCEL> keys;
};

struct MenuTemplate {
    USHORT resourceId;
    std::vector<MenuItemTemplate> items;
};

// Defined by the program's resources; nullptr or empty when the id is unknown.
const DialogTemplate* findDialogTemplate(ULONG id);
const MenuTemplate* findMenuTemplate(ULONG id);
const AccelTableTemplate* findAccelTableTemplate(ULONG id);
std::span<const unsigned char> findBitmapResource(ULONG id);
