// Texts the program shows in more than one place, and how its texts reach
// the user's language.
//
// Every text the user reads is written here and in the templates in English
// and marked for Qt Linguist with QT_TRANSLATE_NOOP in the context
// TEXT_CONTEXT; the window layer looks each one up where it is shown. A
// message put together from a pattern and a name looks up its pattern first
// (localText) and fills it in after, so the name itself is never translated.
#pragma once

#include "resources/app_identity.h"

#include <initializer_list>
#include <string>
#include <string_view>

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

#define TEXT_CONTEXT "Quaverly"

// The window title, the same in every language.
#define QUAVERLY_TITLE "Quaverly v" QUAVERLY_VERSION

// The status line while nothing plays: the title and the maker's notice.
#define IDLE_STATUS_TEXT QT_TRANSLATE_NOOP("Quaverly", "Quaverly v0.5 - (c) 2026 the Quaverly developers, free software")
static_assert(std::string_view(IDLE_STATUS_TEXT).starts_with(QUAVERLY_TITLE " - "),
              "the idle status text begins with the window title");

// Texts the parts hand to the window layer as they stand (titles of error
// boxes and file dialogs), marked here so that they are translated where
// they are shown.
#define ERROR_TITLE QT_TRANSLATE_NOOP("Quaverly", "Error!")
#define ADD_FILE_TITLE QT_TRANSLATE_NOOP("Quaverly", "Add file...")
#define SAVE_PLAYLIST_TITLE QT_TRANSLATE_NOOP("Quaverly", "Save a playlist...")
#define LOAD_PLAYLIST_TITLE QT_TRANSLATE_NOOP("Quaverly", "Load a playlist...")
// What the song editor's field holds: its name for assistive technology.
#define SONG_FIELD_NAME QT_TRANSLATE_NOOP("Quaverly", "Song name")

// The text in the user's language, or the text itself when none is loaded.
std::string localText(const char* text);

// Installed by the window layer once it has loaded the translations.
void setTextTranslator(std::string (*translate)(const char* text));

// The pattern with %1, %2, ... replaced by the arguments in one pass, so an
// argument that holds "%2" stays as it is.
std::string fillIn(const std::string& pattern, std::initializer_list<std::string> arguments);
