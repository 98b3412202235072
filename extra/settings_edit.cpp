/*
 * Keeps one dialog's edit of the player path and parameters in a scratch file, rewritten by write
 * at each field change, which records whether the file now holds those texts and whether the user
 * changed anything. apply copies the scratch file's path and parameters into the running settings
 * under settingsLock; save puts its bytes in place of the settings file. Both copy only while the
 * last write succeeded, and both clear that mark.
 */
#include "extra/settings_edit.h"

#include "platform/crt/replace_file.h"
#include "platform/doscalls.h"
#include "shell/settings.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>

bool SettingsEdit::write(const std::string& path, const std::string& params, bool byUser)
{
    // Once set it stays set, so a later fill by the dialog cannot clear a user's change.
    userChanged_ = userChanged_ || byUser;
    // Taken from the running settings so a Save of the scratch file keeps the logo delay
    // unchanged.
    const std::int32_t logoDelayMs = playerSettingsSnapshot().logoDelayMs;
    scratchCurrent_ = writeSettingsFile(SETTINGS_SCRATCH_FILE, path, params, logoDelayMs, &scratchError_);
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
    // Deleted even when nothing was copied, so a later Save of this edit finds no current scratch
    // file.
    DosDelete(SETTINGS_SCRATCH_FILE);
    scratchCurrent_ = false;
}

namespace {

// The scratch file's bytes; nothing when it cannot be read whole.
std::optional<std::string> scratchBytes()
{
    std::FILE* file = std::fopen(SETTINGS_SCRATCH_FILE, "rbe");
    if (!file)
        return std::nullopt;
    std::string bytes;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    const bool whole = !std::ferror(file);
    std::fclose(file);
    if (!whole)
        return std::nullopt;
    return bytes;
}

}  // namespace

int SettingsEdit::save()
{
    if (!scratchCurrent_)
        return scratchError_;  // 0: saved already, with no change since
    // Cleared so a failed read that sets no errno is reported as EIO, not a stale value.
    errno = 0;
    const std::optional<std::string> bytes = scratchBytes();
    if (!bytes)
        return errno != 0 ? errno : EIO;
    const int error = crt::replaceFileContents(SETTINGS_FILE, [&bytes](crt::TextStream& out) {
        return out.writeBytes(*bytes);
    });
    if (error == 0) {
        // The scratch file has become the settings file.
        DosDelete(SETTINGS_SCRATCH_FILE);
        // A second Save with no write between then returns scratchError_, which is 0 after this
        // successful write.
        scratchCurrent_ = false;
    }
    return error;
}
