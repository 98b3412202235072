// Accessibility of PM windows on Qt (AT-SPI on Linux desktops).
#pragma once

#include "platform/pmwin.h"

class QWidget;

namespace pm {

// Installs the interfaces for the layer's own widgets; once per process.
void installAccessibility();

// A nameless group box only draws a frame: it is left out of the tree.
void markDecorative(QWidget* widget, bool decorative);

// A static text that is its window's status line: a status bar.
void markStatusLine(QWidget* widget);

// Tells assistive technology that a status line's text has changed.
void tellTextChanged(QWidget* widget);

// Gives the dialog's entry fields and list boxes their accessible names and
// labelled-by relations: a static text with a mnemonic labels the nearest
// field below it within the same group box; a field without such a text is
// named by the group box that holds it.
void labelControls(HWND dialog);

}  // namespace pm
