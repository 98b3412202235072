#include "shell/main_dialog_operations.h"

#include <atomic>

namespace {

// Read by any thread that calls an operation; a table once given stays
// valid, so a call that read it just before it was taken back still runs
// it (on a window that may be gone, which the window calls allow).
std::atomic<const MainDialogOperations*> g_operations{nullptr};

const MainDialogOperations* operations()
{
    return g_operations.load(std::memory_order_acquire);
}

}  // namespace

void provideMainDialogOperations(const MainDialogOperations* given)
{
    g_operations.store(given, std::memory_order_release);
}

void enablePlayableGroup(bool enable)
{
    if (const MainDialogOperations* dialog = operations())
        dialog->enablePlayableGroup(enable);
}

void enableSelectionGroup(bool enable)
{
    if (const MainDialogOperations* dialog = operations())
        dialog->enableSelectionGroup(enable);
}

void enableTransportGroup(bool enable)
{
    if (const MainDialogOperations* dialog = operations())
        dialog->enableTransportGroup(enable);
}

void setStatusText(const char* text)
{
    if (const MainDialogOperations* dialog = operations())
        dialog->setStatusText(text);
}

int querySelection()
{
    const MainDialogOperations* dialog = operations();
    return dialog ? dialog->querySelection() : -1;
}
