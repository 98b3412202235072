// Texts the program shows in more than one place.
#pragma once

#include "resources/app_identity.h"

#define QUAVERLY_TITLE "Quaverly v" QUAVERLY_VERSION

// The status line while nothing plays: the title and the maker's notice.
#define IDLE_STATUS_TEXT QUAVERLY_TITLE " - (c) 2026 the Quaverly developers, free software"
