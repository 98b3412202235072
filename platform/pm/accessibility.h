// Accessibility of PM windows on Qt (AT-SPI on Linux desktops).
#pragma once

#include "platform/pmwin.h"

class QGroupBox;
class QString;
class QWidget;

namespace pm {

// Installs the interfaces for the layer's own widgets; once per process.
void installAccessibility();

// A nameless group box only draws a frame: it is left out of the tree.
void markDecorative(QWidget* widget, bool decorative);

// The accessible name for a control's shown text: without its mnemonic
// mark and without the blanks a template puts around a group box's title.
QString accessibleText(const QString& shown);

// A group box is named by its title as accessibleText gives it.
void nameGroupBox(QGroupBox* group);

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
