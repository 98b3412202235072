// The playlist's operations on the tables and the list box together, so that
// list item i always shows entry i, and the main dialog's button groups that
// follow it (Play list and Randomize; Remove, Edit and Play file), switched
// through its operations (shell/main_dialog_operations.h): with no dialog
// open, nothing is switched.
#pragma once

#include "platform/pmwin.h"
#include "playlist/playlist.h"

#include <cstdint>
#include <string>
#include <vector>

// Appends the entry to the tables and the end of the list box and enables
// Play list and Randomize. An entry the playlist cannot keep is refused and
// nothing changes; the caller reports it (see EntryRefusals).
// A title from a loaded playlist file is shown while there is no song name.
AddResult addEntry(const std::string& fileName, const std::string& songName,
                   const std::string& directory, const std::string& listTitle = {});

void swapEntries(int a, int b);

// Shuffles with the generator seeded from the calendar time and refills the
// list box; no item is selected afterwards.
void randomizeList();
void randomizeListWithSeed(std::uint32_t seed);

// Empties the tables and the list box; the button groups stay as they are.
void emptyList();
// Empties the list and disables the playable and selection groups.
void clearList();

// Removes the entry at selectedIndex; an index that names no entry does
// nothing. selectedIndex stays, naming the entry that moved into its slot.
void removeSelectedEntry();

// Collects the files an add could not take, and tells the user about all of
// them in one message. Each kind keeps the few names the message lists and
// counts the others, so refusals never cost memory by their number.
class EntryRefusals {
public:
    void note(AddResult result, const std::string& fullPath);
    // Lines skipped because they were too long for a playlist line.
    void noteSkippedLines(int count) { skippedLines_ += count; }
    // A named file that is missing or cannot be read.
    void noteUnreadable(const std::string& fullPath) { unreadable_.add(fullPath); }
    // A folder that holds no audio file.
    void noteEmptyFolder(const std::string& path) { emptyFolders_.add(path); }
    // Entries of a playlist file that name no local file (http: and such).
    void noteRefusedUrls(int count) { refusedUrls_ += count; }
    // A list or folder whose reading stopped when the playlist was full.
    void noteRestNotRead(const std::string& name) { restNotRead_.add(name); }
    // Takes over what another collection noted.
    void merge(const EntryRefusals& other);
    bool empty() const
    {
        return full_.empty() && tooLong_.empty() && unkeepable_.empty() && unreadable_.empty() &&
               emptyFolders_.empty() && restNotRead_.empty() && skippedLines_ == 0 && refusedUrls_ == 0;
    }
    std::string message() const;
    // Shows the message box when anything was refused.
    void show(HWND owner) const;

    // The first names of one kind, and how many there were.
    struct Names {
        static constexpr std::size_t KEPT = 10;
        std::vector<std::string> first;
        std::size_t count = 0;
        void add(const std::string& name)
        {
            if (first.size() < KEPT)
                first.push_back(name);
            ++count;
        }
        void merge(const Names& other)
        {
            for (const std::string& name : other.first)
                if (first.size() < KEPT)
                    first.push_back(name);
            count += other.count;
        }
        bool empty() const { return count == 0; }
    };

private:
    Names full_;
    Names tooLong_;
    Names unkeepable_;
    Names unreadable_;
    Names emptyFolders_;
    Names restNotRead_;
    int skippedLines_ = 0;
    int refusedUrls_ = 0;
};
