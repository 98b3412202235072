// What the settings dialog does apart from its window: the scratch file
// through which the texts of its fields reach Ok and Save.
#pragma once

#include <cstddef>
#include <string>

// The settings-file format of the fields' texts and the running logo delay;
// written at every change of a field.
inline constexpr const char* SETTINGS_SCRATCH_FILE = "quaverly.i$$";

// The longest texts the settings file reads back whole: the path line is
// read with the limit 256 and the parameters line with 100, and a longer
// line spills into the next field.
inline constexpr std::size_t MAX_PLAYER_PATH = 254;
inline constexpr std::size_t MAX_PLAYER_PARAMS = 98;

// One settings dialog's edit. Ok and Save act only on a scratch file this
// edit wrote whole, never on one left by another dialog or cut short.
class SettingsEdit {
public:
    // Writes both texts and the running logo delay to the scratch file.
    // False when the file could not be created or written whole. byUser:
    // the change came from the user, not from the dialog filling its fields.
    bool write(const std::string& path, const std::string& params, bool byUser);

    // Ok: puts the path and parameters of the scratch file into the running
    // record, then deletes the scratch file. The record changes only after
    // the user changed a field, so a text that a field could not hold whole
    // is never cut by an Ok without typing.
    void apply();

    // Save: puts the scratch file's contents in place of "quaverly.ini" with
    // one atomic replace, so no moment exists without a settings file, and
    // removes the scratch file. With no scratch file of this edit's the
    // settings file stays exactly as it was. Returns 0, or the errno value
    // that kept the settings file from being replaced (it is then unchanged):
    // also when the last write of the scratch file failed, with that
    // write's reason (scratchError() tells it apart). A Save after a Save
    // with no write between has nothing new to save and returns 0.
    int save();

    // Whether the scratch file holds the texts of the last write.
    bool scratchCurrent() const { return scratchCurrent_; }
    // Why the last write of the scratch file failed; 0 when it did not.
    int scratchError() const { return scratchError_; }

private:
    bool scratchCurrent_ = false;
    int scratchError_ = 0;
    bool userChanged_ = false;
};
