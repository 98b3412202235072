#include "extra/settings_edit.h"

#include "platform/crt/text_stream.h"
#include "platform/doscalls.h"
#include "shell/settings.h"

#include <cstdint>
#include <mutex>

bool SettingsEdit::write(const std::string& path, const std::string& params, bool byUser)
{
    userChanged_ = userChanged_ || byUser;
    const std::int32_t logoDelayMs = playerSettingsSnapshot().logoDelayMs;
    scratchCurrent_ = writeSettingsFile(SETTINGS_SCRATCH_FILE, path, params, logoDelayMs);
    return scratchCurrent_;
}

void SettingsEdit::apply()
{
    if (scratchCurrent_ && userChanged_) {
        Settings edited = playerSettingsSnapshot();
        readSettingsFile(SETTINGS_SCRATCH_FILE, edited, false);
        std::lock_guard guard(settingsLock());
        settings.playerPath = edited.playerPath;
        settings.playerParams = edited.playerParams;
    }
    DosDelete(SETTINGS_SCRATCH_FILE);
    scratchCurrent_ = false;
}

void SettingsEdit::save()
{
    if (scratchCurrent_)
        scratchCurrent_ = !crt::replaceFile(SETTINGS_SCRATCH_FILE, SETTINGS_FILE);
}
