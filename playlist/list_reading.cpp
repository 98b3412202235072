#include "playlist/list_reading.h"

#include "platform/doscalls.h"
#include "playlist/folder_files.h"
#include "playlist/list_file.h"
#include "playlist/list_format.h"
#include "playlist/playlist_store.h"
#include "playlist/playlist_window.h"
#include "playlist/readable_file.h"
#include "playlist/split_path.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"

#include <atomic>
#include <deque>
#include <memory>
#include <pthread.h>

namespace {

// A reading shorter than this is never shown; a longer one shows the busy
// pointer and its count, brought up to date at the same pace.
constexpr ULONG SHOW_AFTER_MS = 150;

// A reading is first tried on the main thread for this long, as most are
// over well within it (a list of 100 entries, a folder of an album); one
// that is not goes to the worker, which starts it again. So the common
// case costs no thread, and no reading holds the window longer than this.
constexpr auto AT_ONCE_BUDGET = std::chrono::milliseconds(4);
using Clock = std::chrono::steady_clock;

struct Reading {
    enum class Kind { Files, List };

    // Set on the main thread before the worker starts; the worker reads them.
    ULONG number = 0;
    Kind kind = Kind::Files;
    HWND owner = NULLHANDLE;
    HWND list = NULLHANDLE;  // told when the reading has ended
    std::vector<FileToAdd> files;
    UnreadableFiles unreadable = UnreadableFiles::Added;
    std::string listPath;
    std::string shownName;  // what the status line names
    std::function<void(int)> added;
    int room = 0;

    // Between the threads.
    std::atomic<bool> cancel{false};
    std::atomic<int> taken{0};        // entries found before the folder being walked
    std::atomic<int> takenInWalk{0};  // and in it

    // A reading tried at once on the main thread gives up at this time;
    // set and cleared there before any worker starts.
    std::optional<Clock::time_point> giveUpAt;
    bool onWorker = false;  // set by the worker as it starts

    // The worker's, then the main thread's once the worker has ended.
    struct Result {
        std::vector<FileToAdd> found;
        EntryRefusals refusals;
        bool stopped = false;  // by Esc or closing, or the try at once ran out of time
        bool listOpened = true;
        std::string listError;  // a list that could not be read as a whole
    } result;

    // Asked by the reading, on the thread that reads.
    bool stopAsked()
    {
        if (cancel.load(std::memory_order_relaxed))
            return true;
        if (giveUpAt)
            return Clock::now() >= *giveUpAt;
        // On the worker, an end the platform asks (the program exiting, which
        // ends and joins every thread) counts too. A sleep of no time tells,
        // but takes the platform's lock: asked now and then only.
        if (onWorker && ++asks % 1024 == 0 && DosSleep(0) == ERROR_INTERRUPT)
            cancel = true;
        return cancel.load(std::memory_order_relaxed);
    }
    unsigned asks = 0;  // the reading thread's
};

// Main thread only.
std::deque<std::shared_ptr<Reading>> g_waiting;
std::shared_ptr<Reading> g_running;
TID g_worker = 0;
ULONG g_nextNumber = 1;
bool g_shown = false;
void (*g_view)(const char*) = nullptr;

// Handed to the worker when it is made, before it starts.
std::shared_ptr<Reading> g_forWorker;

std::string lastPart(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return splitPath(trimmed).second;
}

// ---- On the worker's thread ------------------------------------------------------------

// The playlist types the desktop entry opens Quaverly with, by their names.
bool isListFileName(const std::string& path)
{
    const std::string extension = lowerExtension(path);
    return extension == "m3u" || extension == "m3u8" || extension == "pls" || extension == "xspf";
}

// Whether the playlist can keep the file's texts; notes why not.
bool keepable(Reading& reading, const std::string& fullPath)
{
    const auto [directory, fileName] = splitPath(fullPath);
    const AddResult check = checkEntryTexts(fileName, directory);
    if (check == AddResult::Added)
        return true;
    reading.result.refusals.note(check, fullPath);
    return false;
}

void take(Reading& reading, FileToAdd file)
{
    reading.result.found.push_back(std::move(file));
    reading.taken.store(int(reading.result.found.size()), std::memory_order_relaxed);
}

// A folder's audio files, as many as there is room for.
void readFolder(Reading& reading, const std::string& path)
{
    int refused = 0;
    FolderWalkControl control;
    control.room = std::size_t(reading.room) - reading.result.found.size();
    control.takesSlot = [&reading, &refused](const std::string& file) {
        const bool keeps = keepable(reading, file);
        refused += keeps ? 0 : 1;
        return keeps;
    };
    control.stopAsked = [&reading] { return reading.stopAsked(); };
    control.progress = &reading.takenInWalk;
    AudioFiles audio = audioFilesInFolder(path, control);
    reading.takenInWalk.store(0, std::memory_order_relaxed);
    if (audio.cancelled) {
        reading.result.stopped = true;
        return;
    }
    if (audio.paths.empty() && refused == 0 && !audio.restNotRead)
        reading.result.refusals.noteEmptyFolder(path);
    if (audio.restNotRead)
        reading.result.refusals.noteRestNotRead(path);
    for (const std::string& file : audio.paths) {
        auto [directory, fileName] = splitPath(file);
        take(reading, {std::move(directory), std::move(fileName)});
    }
}

// The entries of the list file at path, added to what the reading found,
// as many as there is room for. False when the file could not be read as a
// list: it then stays what it was asked as, a file for the add to judge.
bool readListEntries(Reading& reading, const std::string& path)
{
    ListReadControl control;
    control.room = reading.room - int(reading.result.found.size());
    control.takesSlot = [&reading](const ListedEntry& entry) { return keepable(reading, entry.path); };
    control.stopAsked = [&reading] { return reading.stopAsked(); };
    control.progress = &reading.takenInWalk;
    std::optional<ListedEntries> listed = readListFile(path, control);
    reading.takenInWalk.store(0, std::memory_order_relaxed);
    if (!listed) {
        reading.result.listOpened = false;
        return false;
    }
    if (listed->cancelled) {
        reading.result.stopped = true;
        return true;
    }
    if (!listed->error.empty()) {
        reading.result.listError = listed->error;
        return false;
    }
    for (ListedEntry& entry : listed->entries) {
        auto [directory, fileName] = splitPath(entry.path);
        take(reading, {std::move(directory), std::move(fileName), false, std::move(entry.title)});
    }
    reading.result.refusals.noteSkippedLines(listed->skippedLines);
    reading.result.refusals.noteRefusedUrls(listed->refusedUrls);
    if (listed->restNotRead)
        reading.result.refusals.noteRestNotRead(path);
    return true;
}

void readFiles(Reading& reading)
{
    for (const FileToAdd& file : reading.files) {
        if (reading.stopAsked()) {
            reading.result.stopped = true;
            return;
        }
        const std::string path = file.directory + file.fileName;
        if (int(reading.result.found.size()) >= reading.room) {
            // Not looked at: named in the message as the playlist's overflow.
            reading.result.refusals.note(AddResult::PlaylistFull, path);
            continue;
        }
        if (file.nameCut) {
            reading.result.refusals.note(AddResult::TextTooLong, path);
            continue;
        }
        if (isFolder(path)) {
            readFolder(reading, path);
            if (reading.result.stopped)
                return;
            continue;
        }
        // A playlist file a file manager opens Quaverly with, or one dropped,
        // stands for the entries it lists, in its place.
        if (isListFileName(path) && isReadableFile(path)) {
            Reading::Result before = reading.result;
            if (readListEntries(reading, path)) {
                if (reading.result.stopped)
                    return;
                continue;
            }
            reading.result = std::move(before);
        }
        if (reading.unreadable != UnreadableFiles::Added && !isReadableFile(path)) {
            if (reading.unreadable == UnreadableFiles::Told)
                reading.result.refusals.noteUnreadable(path);
            continue;
        }
        if (keepable(reading, path))
            take(reading, file);
    }
}

// Load list: the list file alone, read whole or not at all.
void readList(Reading& reading)
{
    readListEntries(reading, reading.listPath);
}

void read(Reading& reading)
{
    if (reading.kind == Reading::Kind::List)
        readList(reading);
    else
        readFiles(reading);
}

void readingWorker(ULONG)
{
    // Named, so that a look at the process's threads tells it from others.
    ::pthread_setname_np(::pthread_self(), "list reader");
    const std::shared_ptr<Reading> reading = g_forWorker;
    reading->onWorker = true;
    read(*reading);
    WinPostMsg(reading->list, WM_LISTREAD, MPFROMLONG(reading->number), 0);
}

// ---- On the main thread --------------------------------------------------------------------

void showFileError(HWND owner, const std::string& text)
{
    WinMessageBox(HWND_DESKTOP, owner, text.c_str(), ERROR_TITLE, 0, MB_OK | MB_ERROR);
}

void hideReading(HWND list)
{
    WinStopTimer(NULLHANDLE, list, TID_LISTREADING);
    if (!g_shown)
        return;
    g_shown = false;
    pmShowBusyPointer(FALSE);
    if (g_view)
        g_view(nullptr);
}

// Waits for the worker, which has ended or is about to.
void joinWorker()
{
    if (g_worker == 0)
        return;
    TID worker = g_worker;
    g_worker = 0;
    DosWaitThread(&worker, DCWW_WAIT);
    g_forWorker.reset();
}

void addFound(Reading& reading)
{
    if (reading.kind == Reading::Kind::List) {
        if (!reading.result.listOpened)
            return;  // cannot be opened: the playlist stays as it was
        if (!reading.result.listError.empty())
            return;  // told after; a list that cannot be read as a whole costs the old one nothing
        emptyList();  // the button groups stay as they are
    }
    const int before = playlist.entryCount;
    addFileEntries(reading.result.found, reading.result.refusals);
    if (reading.added && playlist.entryCount > before)
        reading.added(before);
}

void tell(const Reading& reading)
{
    if (!reading.result.listError.empty()) {
        showFileError(reading.owner,
                      fillIn(localText(QT_TRANSLATE_NOOP("Quaverly",
                             "The playlist could not be read from\n%1\n(%2).\nThe playlist was left as it was.")),
                             {reading.listPath, reading.result.listError}));
        return;
    }
    reading.result.refusals.show(reading.owner);
}

// Starts the readings waiting, each first at once; those read whole so are
// added here and, after the readings before them, told. Stops at the first
// that goes to the worker.
void startNext(std::vector<std::shared_ptr<Reading>> toTell = {})
{
    while (!g_running && !g_waiting.empty()) {
        std::shared_ptr<Reading> next = std::move(g_waiting.front());
        g_waiting.pop_front();
        // The room as the list stands now: every reading before this one
        // has been added.
        next->room = next->kind == Reading::Kind::List ? PLAYLIST_CAPACITY
                                                        : PLAYLIST_CAPACITY - playlist.entryCount;
        next->giveUpAt = Clock::now() + AT_ONCE_BUDGET;
        read(*next);
        next->giveUpAt.reset();
        if (next->result.stopped) {
            // Too long for the main thread: the worker reads it from the start.
            next->result = {};
            next->taken = 0;
            next->takenInWalk = 0;
            g_running = next;
            g_forWorker = next;  // taken by the worker as it starts; kept until it has ended
            if (DosCreateThread(&g_worker, readingWorker, 0, CREATE_READY, STACK_SPARSE) == NO_ERROR) {
                WinStartTimer(NULLHANDLE, next->list, TID_LISTREADING, SHOW_AFTER_MS);
                break;
            }
            // No thread to be had: read here, as it was before there was one.
            g_worker = 0;
            g_forWorker.reset();
            g_running.reset();
            read(*next);
        }
        addFound(*next);
        toTell.push_back(std::move(next));
    }
    for (const std::shared_ptr<Reading>& reading : toTell)
        tell(*reading);
}

void queue(std::shared_ptr<Reading> reading)
{
    // Readings for a list window that has gone (its dialog ended without
    // closing) would never hear of their end: they go with it.
    if (g_running && !WinIsWindow(NULLHANDLE, g_running->list))
        dropListReadings();
    reading->number = g_nextNumber++;
    reading->list = hwndList;
    g_waiting.push_back(std::move(reading));
    startNext();
}

}  // namespace

void queueFilesToAdd(HWND owner, std::vector<FileToAdd> files, UnreadableFiles unreadable,
                     std::function<void(int firstAdded)> added)
{
    if (files.empty())
        return;
    auto reading = std::make_shared<Reading>();
    reading->owner = owner;
    reading->shownName = files.size() == 1 ? lastPart(files.front().directory + files.front().fileName)
                                           : fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "%1 files")),
                                                    {std::to_string(files.size())});
    reading->files = std::move(files);
    reading->unreadable = unreadable;
    reading->added = std::move(added);
    queue(std::move(reading));
}

void queueListLoad(HWND owner, const std::string& path)
{
    auto reading = std::make_shared<Reading>();
    reading->kind = Reading::Kind::List;
    reading->owner = owner;
    reading->listPath = path;
    reading->shownName = lastPart(path);
    queue(std::move(reading));
}

void cancelListReading()
{
    if (g_running)
        g_running->cancel = true;
}

void dropListReadings()
{
    g_waiting.clear();
    if (!g_running)
        return;
    g_running->cancel = true;
    joinWorker();
    const HWND list = g_running->list;
    g_running.reset();
    hideReading(list);
}

bool listReadingIdle()
{
    return !g_running && g_waiting.empty();
}

void listReadEnded(ULONG number)
{
    if (!g_running || g_running->number != number)
        return;  // a reading dropped since
    joinWorker();
    std::shared_ptr<Reading> reading = std::move(g_running);
    hideReading(reading->list);
    // A cancel that came after the worker's last look still counts: nothing
    // is added that the user asked to stop.
    if (reading->result.stopped || reading->cancel.load())
        return startNext();
    addFound(*reading);
    // The next reading starts before the message, which waits for the user.
    startNext({std::move(reading)});
}

void listReadingTick()
{
    if (!g_running)
        return;
    if (!g_shown) {
        g_shown = true;
        pmShowBusyPointer(TRUE);
    }
    const int count = g_running->taken.load(std::memory_order_relaxed) +
                      g_running->takenInWalk.load(std::memory_order_relaxed);
    const std::string text = fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "Reading %1 - entries found: %2 (Esc cancels)")),
                                    {g_running->shownName, std::to_string(count)});
    if (g_view)
        g_view(text.c_str());
}

void setListReadingView(void (*show)(const char* text))
{
    g_view = show;
}
