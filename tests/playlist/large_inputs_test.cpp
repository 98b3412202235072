// Lists and folders far larger than the playlist: read in the background
// while the window answers, no further than the playlist's room, shown
// while they last, cancelled with Esc; the old list stays until a Load
// list has been read and when it is cancelled.
#include "playlist_gui.h"

#include "playlist/playlist_drop.h"

#include <QCursor>
#include <QKeyEvent>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

using namespace playlist_gui;

constexpr long TMPFS_MAGIC_NUMBER = 0x01021994;

bool isTmpfs(const char* path)
{
    struct statfs info {};
    return path && ::statfs(path, &info) == 0 && info.f_type == TMPFS_MAGIC_NUMBER &&
           ::access(path, W_OK) == 0;
}

// A folder in memory (a tmpfs: the runtime folder or /dev/shm, else /tmp),
// removed at the end.
class MemoryFolder {
public:
    MemoryFolder()
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string base = isTmpfs(runtime) ? runtime : isTmpfs("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/quaverly-folder-XXXXXX";
        path_ = ::mkdtemp(pattern.data());
    }
    ~MemoryFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Empty files 000000.mp3 ... made last to first, so the order they were
// made in is not their names' order.
void makeEmptyAudioFiles(const std::string& folder, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "/%06d.mp3", i);
        const int fd = ::open((folder + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << folder + name;
        ::close(fd);
    }
}

std::string numbered(const std::string& folder, int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "/%06d.mp3", i);
    return folder + name;
}

// A list that never ends in any time a test waits: its header and one
// entry, then a terabyte of hole, read as one endless line of NULs.
void makeEndlessList(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string start = "#EXTM3U\n/m/first.mp3\n";
    ASSERT_EQ(::write(fd, start.data(), start.size()), ssize_t(start.size()));
    ASSERT_EQ(::ftruncate(fd, off_t(1) << 40), 0);
    ::close(fd);
}

// How many of the process's threads bear the name.
// Three entries and a comment line as long as the hole behind it (256 MB of
// NULs, read past): a list whose reading is never over at once.
void makeListWithALongComment(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string start = "#EXTM3U\n/m/1.mp3\n/m/2.mp3\n/m/3.mp3\n#";
    ASSERT_EQ(::write(fd, start.data(), start.size()), ssize_t(start.size()));
    ASSERT_EQ(::pwrite(fd, "\n", 1, off_t(256) << 20), 1);
    ::close(fd);
}

int threadsNamed(const std::string& name)
{
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string line;
            std::getline(comm, line);
            count += line == name;
        }
        ::closedir(tasks);
    }
    return count;
}

// Counts the main thread's timer ticks while a reading runs.
class TicksWhileReading {
public:
    TicksWhileReading()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { ticks_ += listReadingIdle() ? 0 : 1; });
        timer_.start(1);
    }
    int ticks() const { return ticks_; }

private:
    QTimer timer_;
    int ticks_ = 0;
};

class LargeInputsTest : public MainDialogTest {
protected:
    // Load list through the real file dialog; returns as the command does,
    // with the reading under way.
    void startLoad(const std::string& name)
    {
        chooseInFileDialog("Load a playlist...", QString::fromStdString(name));
        listCommand(MI_LOADLIST);
    }
    // Esc as the user presses it, with the focus in the list.
    static void pressEsc()
    {
        QWidget* list = gui::widget(hwndList);
        list->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        QApplication::sendEvent(list, &release);
    }
    static bool busyPointerShown()
    {
        return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
    }
    std::string statusWhileReading(const std::string& name) const
    {
        return "Reading " + name + " - entries found: ";
    }
};

// 100 MB of stream addresses (each refused, none taking a slot) around a
// name the playlist cannot keep, then more entries than it holds: the
// window answers while the list is read, the old list stays until the
// reading is over, and then holds the first 100 entries; one message
// tells what was left out and that the rest was not read.
TEST_F(LargeInputsTest, A100MbListIsReadInTheBackgroundUpToTheCapacity)
{
    {
        std::ofstream out(dir.file("big.m3u8"), std::ios::binary);
        out << "#EXTM3U\n" << std::string("/m/nul\0name.mp3\n", 16);
        std::string block;
        for (int i = 0; block.size() < (1 << 20); ++i)
            block += "http://radio.example/stream/" + std::to_string(i) + "\n";
        for (int i = 0; i < 100; ++i)
            out << block;
        for (int i = 0; i < 150; ++i)
            out << "/m/track " << i << ".mp3\n";
    }
    MessageBoxWatcher boxes;
    withMainDialog([this] {
        addEntry("old.mp3", "", "/m/");
        TicksWhileReading ticks;
        startLoad("big.m3u8");
        EXPECT_FALSE(listReadingIdle());
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{"/m/old.mp3"}));
        ASSERT_TRUE(readingsOver());
        EXPECT_GT(ticks.ticks(), 0);
        ASSERT_EQ(playlist.entryCount, PLAYLIST_CAPACITY);
        EXPECT_EQ(playlist.entry(0).fullPath(), "/m/track 0.mp3");
        EXPECT_EQ(playlist.entry(99).fullPath(), "/m/track 99.mp3");
        expectListInStep();
    });
    ASSERT_EQ(boxes.seen().size(), 1u);
    const std::string& text = boxes.seen()[0].text;
    EXPECT_NE(text.find("The playlist is full (100 entries); the rest of " + dir.file("big.m3u8") + " was not read\n"),
              std::string::npos) << text;
    EXPECT_EQ(text.find("track 100"), std::string::npos) << text;
    EXPECT_NE(text.find("hold a line break, a Ctrl-Z or a NUL character and were not added:\n  /m/nul name.mp3\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("entries were addresses of no local file"), std::string::npos) << text;
}

// A dropped folder of 100,000 files: the entries already in the list count,
// and the rest of the list's room is filled with the first files in name
// order; the rest of the folder is not read, and the message says so.
TEST_F(LargeInputsTest, AFolderOf100000FilesFillsTheRoomInNameOrder)
{
    MemoryFolder music;
    makeEmptyAudioFiles(music.path(), 100000);
    MessageBoxWatcher boxes;
    std::vector<std::string> expected = {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"};
    for (int i = 0; i < PLAYLIST_CAPACITY - 3; ++i)
        expected.push_back(numbered(music.path(), i));
    withMainDialog([&] {
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
            addEntry(name, "", "/m/");
        TicksWhileReading ticks;
        pmSendFileDrop(hwndList, {music.path()});
        EXPECT_FALSE(listReadingIdle());
        EXPECT_EQ(playlist.entryCount, 3);
        ASSERT_TRUE(readingsOver());
        EXPECT_EQ(fullPaths(), expected);
        expectListInStep();
        std::printf("main-thread ticks while the folder was read: %d\n", ticks.ticks());
    });
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text,
              "The playlist is full (100 entries); the rest of " + music.path() + " was not read\n");
}

// Esc while a folder is read: nothing of it is added, the old list stays
// and nothing is told; a drop after it is read as usual.
TEST_F(LargeInputsTest, EscCancelsAFolderReadingAndTheOldListStays)
{
    MemoryFolder music;
    makeEmptyAudioFiles(music.path(), 100000);
    const std::string single = dir.file("single.mp3");
    writeFile("single.mp3", "data");
    MessageBoxWatcher boxes;
    withMainDialog([&] {
        addEntry("old.mp3", "", "/m/");
        pmSendFileDrop(hwndList, {music.path()});
        pressEsc();
        ASSERT_TRUE(readingsOver());
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{"/m/old.mp3"}));
        pmSendFileDrop(hwndList, {single});
        ASSERT_TRUE(readingsOver());
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{"/m/old.mp3", single}));
    });
    EXPECT_TRUE(boxes.seen().empty());
}

// A Load list that lasts: the busy pointer and the status line's count show
// while the window answers (a click selects an entry), Esc ends the reading
// and the old list, the status line and the pointer are as they were.
TEST_F(LargeInputsTest, ALoadThatLastsIsShownAndEscEndsItWithTheOldListKept)
{
    makeEndlessList(dir.file("endless.m3u"));
    MessageBoxWatcher boxes;
    withMainDialog([this] {
        addEntry("old one.mp3", "", "/m/");
        addEntry("old two.mp3", "", "/m/");
        const std::string idle = text(ID_STATUS);
        startLoad("endless.m3u");
        ASSERT_TRUE(gui::waitUntil([this] { return text(ID_STATUS).rfind(statusWhileReading("endless.m3u"), 0) == 0; },
                                   10000))
            << text(ID_STATUS);
        EXPECT_TRUE(busyPointerShown());
        EXPECT_EQ(text(ID_STATUS), statusWhileReading("endless.m3u") + "1 (Esc cancels)");
        // The window answers: a selection reaches the dialog.
        select(1);
        EXPECT_EQ(text(ID_FILENAME), "old two.mp3");
        EXPECT_FALSE(listReadingIdle());
        pressEsc();
        ASSERT_TRUE(readingsOver());
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{"/m/old one.mp3", "/m/old two.mp3"}));
        EXPECT_EQ(text(ID_STATUS), idle);
        EXPECT_FALSE(busyPointerShown());
    });
    EXPECT_TRUE(boxes.seen().empty());
}

// Files added while a list loads go after it, as one addition each, in the
// order they were asked for; a Clear list during a reading leaves the list
// empty, and nothing read arrives after it. (A short list is read and added
// at once, before the command returns.)
TEST_F(LargeInputsTest, FilesAddedDuringALoadGoAfterItAndClearListDropsTheReadings)
{
    makeListWithALongComment(dir.file("three.m3u"));
    const std::string dropped = dir.file("dropped.mp3");
    writeFile("dropped.mp3", "data");
    MessageBoxWatcher boxes;
    withMainDialog([&] {
        addEntry("old.mp3", "", "/m/");
        startLoad("three.m3u");
        addFilesAsDropped(hwndMain, {dropped});
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{"/m/old.mp3"}));
        ASSERT_TRUE(readingsOver());
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{"/m/1.mp3", "/m/2.mp3", "/m/3.mp3", dropped}));

        startLoad("three.m3u");
        addFilesAsDropped(hwndMain, {dropped});
        listCommand(MI_CLEARLIST);
        EXPECT_TRUE(listReadingIdle());
        // The worker has been joined: its end, if it posted one, is handled now.
        EXPECT_TRUE(gui::waitUntilPostedHandled());
        EXPECT_EQ(playlist.entryCount, 0);
        expectListInStep();
    });
    EXPECT_TRUE(boxes.seen().empty());
}

// Closing the dialog while a list is read ends the reading's thread before
// the dialog is gone: no thread of it is left.
TEST_F(LargeInputsTest, ClosingDuringAReadingLeavesNoThreadBehind)
{
    makeEndlessList(dir.file("endless.m3u"));
    withMainDialog([&] {
        startLoad("endless.m3u");
        ASSERT_TRUE(gui::waitUntil([this] { return text(ID_STATUS).rfind(statusWhileReading("endless.m3u"), 0) == 0; },
                                   10000));
        EXPECT_EQ(threadsNamed("list reader"), 1);
    });
    EXPECT_TRUE(listReadingIdle());
    EXPECT_EQ(threadsNamed("list reader"), 0);
}

}  // namespace
