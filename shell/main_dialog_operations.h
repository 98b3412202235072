// The main dialog's operations as the parts call them: its button groups,
// its status line and the list box's selection. Declared here, below the
// parts, so a part switches the dialog without including the shell; the
// dialog provides what each operation does while it is open
// (shell/main_dialog_controls.cpp). With no dialog open a call does
// nothing, and querySelection answers -1.
#pragma once

// Play list and Randomize.
void enablePlayableGroup(bool enable);
// Remove, Edit and Play file.
void enableSelectionGroup(bool enable);
// Next, Prev and Stop.
void enableTransportGroup(bool enable);
void setStatusText(const char* text);
// The list box's selected item, or -1 when none.
int querySelection();

// What the open main dialog does for each operation.
struct MainDialogOperations {
    void (*enablePlayableGroup)(bool enable);
    void (*enableSelectionGroup)(bool enable);
    void (*enableTransportGroup)(bool enable);
    void (*setStatusText)(const char* text);
    int (*querySelection)();
};

// The main dialog gives its operations when it opens and takes them back
// (nullptr) before its window goes, on the main thread. The operations run
// on the caller's thread, and a call may come from any thread (the play-all
// worker may disable the transport group as it ends), so the table given
// must live as long as the process.
void provideMainDialogOperations(const MainDialogOperations* operations);
