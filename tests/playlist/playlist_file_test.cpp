// Save list... and Load list... from the playlist window, through the real
// file dialogs.
#include "playlist_gui.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace playlist_gui;

class PlaylistFileTest : public MainDialogTest {
protected:
    void save(const std::string& name)
    {
        chooseInFileDialog("Save a playlist...", QString::fromStdString(name));
        listCommand(MI_SAVELIST);
    }
    void load(const std::string& name, std::function<void()> afterChoosing = {})
    {
        chooseInFileDialog("Load a playlist...", QString::fromStdString(name), std::move(afterChoosing));
        listCommand(MI_LOADLIST);
        EXPECT_TRUE(readingsOver());
    }
};

TEST_F(PlaylistFileTest, SaveThenLoadGivesTheSameEntriesWithTheirSongNames)
{
    MessageBoxWatcher boxes;
    withMainDialog([this] {
        addEntry("a.mp3", "", "/music/");
        addEntry("it's \"b\".mp3", "", "/music/my songs/");
        addEntry("c.mp3", "", "");
        save("list.lst");
        EXPECT_EQ(readBytes(dir.file("list.lst")),
                  "/music/a.mp3\r\n/music/my songs/it's \"b\".mp3\r\nc.mp3\r\n");

        writeFile("quaverly.db", "a.mp3\r\nSong A\r\n");  // song names as the database has them now
        clearList();
        load("list.lst");
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{"/music/a.mp3", "/music/my songs/it's \"b\".mp3",
                                                         "c.mp3"}));
        EXPECT_EQ(playlist.directory[2], "");
        EXPECT_EQ(listItems(), (std::vector<std::string>{"Song A", "it's \"b\".mp3", "c.mp3"}));
        EXPECT_TRUE(enabled(ID_PLAYLIST));
    });
    EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(PlaylistFileTest, AnEmptyPlaylistSavesZeroBytesAndLoadingItEmptiesTheList)
{
    withMainDialog([this] {
        save("empty.lst");
        EXPECT_TRUE(std::filesystem::exists(dir.file("empty.lst")));
        EXPECT_EQ(std::filesystem::file_size(dir.file("empty.lst")), 0u);
        addEntry("a.mp3", "", "/m/");
        load("empty.lst");
        EXPECT_EQ(entryCountSnapshot(), 0);
        EXPECT_TRUE(listItems().empty());
    });
}

TEST_F(PlaylistFileTest, LfAndCrLfFilesLoadAlike)
{
    writeFile("crlf.lst", "/m/a.mp3\r\n\r\n/m/b.mp3");
    writeFile("lf.lst", "/m/a.mp3\n\n/m/b.mp3\n");
    withMainDialog([this] {
        load("crlf.lst");
        const auto fromCrLf = fullPaths();
        load("lf.lst");
        EXPECT_EQ(fullPaths(), fromCrLf);
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{"/m/a.mp3", "/m/b.mp3"}));
    });
}

TEST_F(PlaylistFileTest, AFileThatCannotBeOpenedLeavesThePlaylistAsItWas)
{
    writeFile("gone.lst", "/m/new.mp3\r\n");
    MessageBoxWatcher boxes;
    withMainDialog([this] {
        addEntry("old.mp3", "", "/m/");
        load("gone.lst", [this] { std::remove(dir.file("gone.lst").c_str()); });
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{"/m/old.mp3"}));
        EXPECT_EQ(listItems(), (std::vector<std::string>{"old.mp3"}));
    });
    EXPECT_TRUE(boxes.seen().empty());
}

// A name that turns out to be a FIFO, a device or a folder when Load list
// opens it is a list that cannot be opened: the playlist stays, and a FIFO
// with no writer does not hold the program. Should the read wait on the
// FIFO, a writer that comes along hands it an entry each time it is
// opened, which the test sees.
TEST_F(PlaylistFileTest, AFifoADeviceOrAFolderIsAListThatCannotBeOpened)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> makeInstead;
    } cases[] = {
        {"pipe.m3u8", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"pipe.lst", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"zero.lst", [](const std::string& at) { ASSERT_EQ(::symlink("/dev/zero", at.c_str()), 0); }},
        {"folder.m3u", [](const std::string& at) { std::filesystem::create_directory(at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string at = dir.file(c.name);
        writeFile(c.name, "#EXTM3U\n/m/new.mp3\n");  // for the dialog, replaced once it is chosen
        MessageBoxWatcher boxes;
        std::atomic<bool> loaded{false};
        std::thread writer;
        withMainDialog([&] {
            clearList();
            addEntry("old.mp3", "", "/m/");
            load(c.name, [&] {
                std::filesystem::remove(at);
                c.makeInstead(at);
                writer = std::thread([&] {
                    while (!loaded) {
                        const int fd = ::open(at.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                        if (fd >= 0) {  // a FIFO with a reader waiting in it, each time it opens
                            const std::string_view entry = "/m/from-the-fifo.mp3\n";
                            (void)!::write(fd, entry.data(), entry.size());
                            ::close(fd);
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                });
            });
            loaded = true;
            EXPECT_EQ(fullPaths(), (std::vector<std::string>{"/m/old.mp3"}));
        });
        loaded = true;
        writer.join();
        EXPECT_TRUE(boxes.seen().empty());
        std::filesystem::remove(at);
    }
}

// Lines too long to be kept whole and entries beyond the capacity: the
// reading stops at the capacity and one message says what was left out.
TEST_F(PlaylistFileTest, WhatALoadCannotTakeIsToldInOneMessage)
{
    std::string file = "/m/" + std::string(300, 'x') + ".mp3\r\n";
    for (int i = 0; i < PLAYLIST_CAPACITY + 3; ++i)
        file += "/m/" + std::to_string(i) + ".mp3\r\n";
    writeFile("big.lst", file);
    MessageBoxWatcher boxes;
    withMainDialog([this] {
        load("big.lst");
        EXPECT_EQ(entryCountSnapshot(), PLAYLIST_CAPACITY);
        EXPECT_EQ(playlist.fileName[0], "0.mp3");
        EXPECT_EQ(playlist.fileName[PLAYLIST_CAPACITY - 1], "99.mp3");
    });
    ASSERT_EQ(boxes.seen().size(), 1u);
    const std::string& text = boxes.seen()[0].text;
    EXPECT_NE(text.find("The playlist is full (100 entries); the rest of " + dir.file("big.lst") + " was not read\n"),
              std::string::npos) << text;
    EXPECT_EQ(text.find("/m/100.mp3"), std::string::npos) << text;
    EXPECT_NE(text.find("1 line was longer than 254"), std::string::npos) << text;
}

// A NUL in a line is refused as a line break or a Ctrl-Z would be: never an
// entry cut at the NUL that plays nothing.
TEST_F(PlaylistFileTest, ALineWithANulIsRefusedWithTheOneMessage)
{
    writeFile("nul.lst", std::string("/m/one.mp3\r\n/m/cut\0here.mp3\r\n/m/two.mp3\r\n", 41));
    MessageBoxWatcher boxes;
    withMainDialog([this] {
        load("nul.lst");
        ASSERT_EQ(entryCountSnapshot(), 2);
        EXPECT_EQ(playlist.fileName[0], "one.mp3");
        EXPECT_EQ(playlist.fileName[1], "two.mp3");
    });
    ASSERT_EQ(boxes.seen().size(), 1u);
    const std::string& text = boxes.seen()[0].text;
    EXPECT_NE(text.find("hold a line break, a Ctrl-Z or a NUL character"), std::string::npos) << text;
    EXPECT_NE(text.find("/m/cut here.mp3"), std::string::npos) << text;  // shown whole
}

// The disk fills up while the new file is written (a file size limit, which
// also holds for root): the old file stays byte for byte and an error box
// says the save failed.
TEST_F(PlaylistFileTest, ASaveThatFailsKeepsTheOldFileAndShowsAnErrorBox)
{
    const std::string old = "/m/old one.mp3\r\n/m/old two.mp3\r\n";
    writeFile("list.lst", old);
    MessageBoxWatcher boxes;
    withMainDialog([this] {
        for (int i = 0; i < PLAYLIST_CAPACITY; ++i)
            addEntry(std::string(150, 'x') + std::to_string(i) + ".mp3", "", "/music/");
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{4096, saved.rlim_max};
        chooseInFileDialog("Save a playlist...", "list.lst", [small] { ::setrlimit(RLIMIT_FSIZE, &small); });
        listCommand(MI_SAVELIST);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    });
    EXPECT_EQ(readBytes(dir.file("list.lst")), old);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].title, "Error!");
    EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical);
    EXPECT_NE(boxes.seen()[0].text.find(dir.file("list.lst")), std::string::npos);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().find("list.lst") != std::string::npos)
            left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"list.lst"});  // no half-written file beside it
}

TEST_F(PlaylistFileTest, SavingIntoADirectoryThatDoesNotExistShowsAnErrorBox)
{
    MessageBoxWatcher boxes;
    withMainDialog([this] {
        addEntry("a.mp3", "", "/m/");
        save(dir.file("missing/list.lst"));
    });
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].title, "Error!");
}

}  // namespace
