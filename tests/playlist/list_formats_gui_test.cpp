// Save list... and Load list... with M3U, PLS and XSPF lists, through the
// real file dialogs; the saved M3U8 played by the real mpg123.
#include "playlist_gui.h"

#include "facts/track_facts_reader.h"
#include "playlist/list_file.h"
#include "support/mp3_maker.h"

#include <QProcess>
#include <filesystem>
#include <sstream>

namespace {

using namespace playlist_gui;

// Fixture whose helpers drive the main dialog's list commands through the file dialogs, build MP3
// files on disk, and read back song names.
class ListFormatsGuiTest : public MainDialogTest {
protected:
    void save(const std::string& name, std::function<void(QFileDialog*)> inspect = {})
    {
        // The dialog's answer is arranged before the command runs, because the command is what
        // opens the "Save a playlist..." dialog and waits on it.
        chooseInFileDialog("Save a playlist...", QString::fromStdString(name), {}, std::move(inspect));
        listCommand(MI_SAVELIST);
    }
    void load(const std::string& name, std::function<void(QFileDialog*)> inspect = {})
    {
        chooseInFileDialog("Load a playlist...", QString::fromStdString(name), {}, std::move(inspect));
        listCommand(MI_LOADLIST);
        // Each load checks that readingsOver() holds once the command returns, so the assertions
        // that follow see the finished list.
        EXPECT_TRUE(readingsOver());
    }
    // A short silent MP3, made once by lame and copied under each name.
    std::string mp3(const std::string& relative)
    {
        const std::string model = dir.file("model.mp3");
        // The model is encoded only once per test directory; later calls just copy it.
        if (!std::filesystem::exists(model)) {
            // 3200 zero bytes of raw 16-bit mono input at 8 kHz are 1600 samples, which is 0.2
            // seconds of silence.
            writeFile("silence.raw", std::string(3200, '\0'));
            EXPECT_EQ(QProcess::execute("lame", {"-r", "-s", "8", "-m", "m", "--bitwidth", "16", "--silent",
                                                 QString::fromStdString(dir.file("silence.raw")),
                                                 QString::fromStdString(model)}),
                      0);
        }
        const std::string path = dir.file(relative);
        // Names such as "lists/deep/er/-rf.mp3" need their folders made before the copy.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Overwriting lets a name be used twice in one test without copy_file throwing.
        std::filesystem::copy_file(model, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    std::vector<std::string> songNames() const
    {
        // The songName array can hold more slots than the list uses, so only the first entryCount
        // are taken.
        return {playlist.songName.begin(), playlist.songName.begin() + playlist.entryCount};
    }
};

// The paths mpg123 plays from a list, in its order, as its verbose test mode
// tells them ("Directory: ..." when the folder changes, then "Playing MPEG
// stream i of n: name ...").
std::vector<std::string> playedByMpg123(const std::string& list)
{
    QProcess mpg123;
    // Merged channels, so the verbose lines land in the single stream read below, whichever
    // channel mpg123 writes them to.
    mpg123.setProcessChannelMode(QProcess::MergedChannels);
    // -t decodes without playing audio, -v prints the lines parsed below, and -@ reads the list
    // file.
    mpg123.start("mpg123", {"-t", "-v", "-@", QString::fromStdString(list)});
    EXPECT_TRUE(mpg123.waitForFinished(60000));  // watchdog: a hang fails
    std::vector<std::string> played;
    std::string folder;
    std::istringstream out(mpg123.readAll().toStdString());
    for (std::string line; std::getline(out, line);) {
        // "Directory: " is 11 characters, and the folder it names stays in force until the next
        // such line.
        if (line.rfind("Directory: ", 0) == 0)
            folder = line.substr(11);
        else if (const auto colon = line.find(": "); line.rfind("Playing MPEG stream ", 0) == 0 &&
                                                      colon != std::string::npos && line.size() > colon + 6)
            played.push_back(std::filesystem::path(folder + line.substr(colon + 2, line.size() - colon - 6))
                                 .lexically_normal()
                                 .string());
    }
    return played;
}

// The list lies in lists/: the files inside it are written relative to it,
// the others in music/ with their absolute paths.
TEST_F(ListFormatsGuiTest, ASavedM3u8IsPlayedByMpg123InTheSameOrder)
{
    // Quotes, shell substitutions, separators, a leading '#', a leading '-', an "http:" prefix and
    // non-ASCII bytes, split between lists/ and music/.
    const std::vector<std::string> names = {
        "lists/sub/it's \"b\".mp3", "music/two  blanks .mp3", "lists/$(touch injected).mp3",
        "lists/`x` ; & | y.mp3", "lists/#hash.mp3", "music/\xc3\xa9t\xc3\xa9 \xe2\x99\xaa.mp3",
        "lists/http:x.mp3", "lists/deep/er/-rf.mp3", "music/a.mp3",
    };
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(mp3(name));
    withMainDialog([&] {
        for (const std::string& path : paths) {
            // The folder keeps its trailing '/'. For ".../lists/sub/it's \"b\".mp3" the folder is
            // ".../lists/sub/" and the entry name is "it's \"b\".mp3".
            const std::string folder = path.substr(0, path.rfind('/') + 1);
            addEntry(path.substr(folder.size()), "", folder);
        }
        save("lists/list.m3u8");
    });
    const std::string list = dir.file("lists/list.m3u8");
    const std::string bytes = readBytes(list);
    // A '#' line would read as an M3U comment, so the relative name is prefixed with "./".
    EXPECT_NE(bytes.find("\n./#hash.mp3\n"), std::string::npos) << bytes;
    // music/ lies outside the list's folder, so its file is written with the full path.
    EXPECT_NE(bytes.find("\n" + dir.file("music/a.mp3") + "\n"), std::string::npos) << bytes;
    // Same paths in the same order proves that every hostile name survives a real player's parser.
    EXPECT_EQ(playedByMpg123(list), paths) << bytes;
    // A shell that expanded "$(touch injected)" would have left a file in either folder.
    EXPECT_FALSE(std::filesystem::exists(dir.file("injected")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("lists/injected")));
}

TEST_F(ListFormatsGuiTest, SavedListsOfEveryFormatLoadBackToTheSameList)
{
    // The database gives a.mp3 the song name "Song A", in file-name and song-name line pairs ended
    // by CR LF.
    writeFile("quaverly.db", "a.mp3\r\nSong A\r\n");
    // Created before the dialog so it records every message box shown during the five round trips.
    MessageBoxWatcher boxes;
    withMainDialog([this] {
        const std::string music = dir.path() + "/music/";
        addEntry("a.mp3", "Song A", music);
        addEntry("it's \"b\" $(x).mp3", "", music + "sub/");
        // These bytes are not UTF-8, so the M3U8 writes this entry as a percent-encoded file URL
        // with an empty title.
        addEntry("\x01\x7f\xff.mp3", "", "/elsewhere/");
        addEntry("c.mp3", "", "/elsewhere/");
        const auto paths = fullPaths();
        const auto items = listItems();
        // Each format is saved under its own name, the list is cleared, and the file is loaded, so
        // each pass is compared with the paths and items captured before the loop.
        for (const char* name : {"list.m3u8", "list.m3u", "list.pls", "list.xspf", "list.LST"}) {
            save(name);
            clearList();
            load(name);
            EXPECT_EQ(fullPaths(), paths) << name << "\n" << readBytes(dir.file(name));
            EXPECT_EQ(listItems(), items) << name;
            // Titles that are only the file name again give no song name.
            EXPECT_EQ(songNames(), (std::vector<std::string>{"Song A", "", "", ""})) << name;
        }
        // Files under the test directory are relative, and /elsewhere is absolute. -1 marks an
        // unknown length. Entries without a song name get their file name as the title, except the
        // non-UTF-8 one.
        EXPECT_EQ(readBytes(dir.file("list.m3u8")),
                  "#EXTM3U\n#EXTINF:-1,Song A\nmusic/a.mp3\n"
                  "#EXTINF:-1,it's \"b\" $(x).mp3\nmusic/sub/it's \"b\" $(x).mp3\n"
                  "#EXTINF:-1,\nfile:///elsewhere/%01%7F%FF.mp3\n"
                  "#EXTINF:-1,c.mp3\n/elsewhere/c.mp3\n");
    });
    // No round trip may raise any message box.
    EXPECT_TRUE(boxes.seen().empty());
}

// Tracks whose facts Quaverly knows are saved with them: the tags' artist
// and title and the length in every format (XSPF with the artist apart, the
// length in milliseconds), read back by the project's own readers; the M3U8
// still plays in its order with mpg123.
TEST_F(ListFormatsGuiTest, TaggedTracksAreSavedWithTheirTitlesAndLengths)
{
    // The 3.2-second tone is written as 3 seconds in M3U8 and PLS and as 3000 in XSPF.
    mp3::writeWav(dir.file("tone.wav"), 3.2);
    std::filesystem::create_directory(dir.file("music"));
    const std::string first = dir.file("music/first.mp3");
    const std::string second = dir.file("music/second.mp3");
    ASSERT_TRUE(mp3::encode(dir.file("tone.wav"), first, {"-b", "128", "--tt", "First Song", "--ta", "Some Artist"}));
    ASSERT_TRUE(mp3::encode(dir.file("tone.wav"), second, {"-b", "128", "--tt", "Only a Title"}));
    withMainDialog([&] {
        addEntry("first.mp3", "", dir.file("music/"));
        addEntry("second.mp3", "", dir.file("music/"));
        // The saves include facts only for tracks already known, so both must be cached first, or
        // the titles and lengths could be missing.
        ASSERT_TRUE(gui::waitUntil([&] {
            return trackFactsReader().cached(first) && trackFactsReader().cached(second);
        }));
        for (const char* name : {"list.m3u8", "list.pls", "list.xspf"})
            save(name);
        // Loaded again, the titles are shown, and they are no song names.
        load("list.m3u8");
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{first, second}));
        EXPECT_EQ(listItems(), (std::vector<std::string>{"Some Artist - First Song", "Only a Title"}));
        EXPECT_EQ(songNames(), (std::vector<std::string>{"", ""}));
    });
    const std::string m3u8 = readBytes(dir.file("list.m3u8"));
    EXPECT_EQ(m3u8, "#EXTM3U\n#EXTINF:3,Some Artist - First Song\nmusic/first.mp3\n"
                    "#EXTINF:3,Only a Title\nmusic/second.mp3\n");
    const std::string pls = readBytes(dir.file("list.pls"));
    EXPECT_NE(pls.find("Title1=Some Artist - First Song\nLength1=3\n"), std::string::npos) << pls;
    EXPECT_NE(pls.find("Title2=Only a Title\nLength2=3\n"), std::string::npos) << pls;
    const std::string xspf = readBytes(dir.file("list.xspf"));
    EXPECT_NE(xspf.find("<title>First Song</title>"), std::string::npos) << xspf;
    EXPECT_NE(xspf.find("<creator>Some Artist</creator>"), std::string::npos) << xspf;
    EXPECT_NE(xspf.find("<duration>3000</duration>"), std::string::npos) << xspf;

    // XSPF keeps the artist in <creator>, so its title reads back as "First Song" alone.
    const std::vector<std::pair<const char*, std::vector<std::string>>> titles = {
        {"list.m3u8", {"Some Artist - First Song", "Only a Title"}},
        {"list.pls", {"Some Artist - First Song", "Only a Title"}},
        {"list.xspf", {"First Song", "Only a Title"}},
    };
    for (const auto& [name, expected] : titles) {
        const std::optional<ListedEntries> read = readListFile(dir.file(name));
        ASSERT_TRUE(read) << name;
        ASSERT_EQ(read->entries.size(), 2u) << name;
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(read->entries[i].path, i == 0 ? first : second) << name;
            EXPECT_EQ(read->entries[i].title, expected[i]) << name;
            // All three formats give 3 seconds; for XSPF that is 3000 ms read back.
            EXPECT_EQ(read->entries[i].seconds, 3) << name;
        }
    }
    EXPECT_EQ(playedByMpg123(dir.file("list.m3u8")), (std::vector<std::string>{first, second}));
}

// Lists written by hand after each format's description: the entries they
// name, titles as song names where the database has none, and one message
// that counts the addresses that are no local files.
TEST_F(ListFormatsGuiTest, HandWrittenListsLoadToTheirEntries)
{
    // For a.mp3 the database name beats the list's own title: "Title A" in windows.m3u8 and the
    // missing title in radio.pls both show as "From the database".
    writeFile("quaverly.db", "a.mp3\r\nFrom the database\r\n");
    const std::string d = dir.path();
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> paths;
        std::vector<std::string> items;
        // The number of non-local addresses the single message should count, 0 meaning no message
        // at all.
        int refused;
    } cases[] = {
        {"windows.m3u8",
         "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:61,Title A\r\nsub\\a.mp3\r\n#EXTINF:5,Radio\r\n"
         "http://radio.example:8000/\r\n\r\n#EXTINF:-1,B & co\r\nfile:///m/b%20%231.mp3\r\n",
         {d + "/sub/a.mp3", "/m/b #1.mp3"}, {"From the database", "B & co"}, 1},
        {"plain.m3u", "/m/caf\xE9.mp3\nrel.mp3\n", {"/m/caf\xC3\xA9.mp3", d + "/rel.mp3"},
         {"caf\xC3\xA9.mp3", "rel.mp3"}, 0},
        {"radio.pls",
         "[playlist]\nNumberOfEntries=3\nFile1=http://streamexample.com:80\nTitle1=Radio\nLength1=-1\n"
         "File2=/m/song.mp3\nTitle2=Remote MP3\nLength2=286\nfile3=/m/a.mp3\nVersion=2\n",
         {"/m/song.mp3", "/m/a.mp3"}, {"Remote MP3", "From the database"}, 1},
        {"mine.xspf",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
         "<trackList>\n<track><location>file:///m/x%20y.ogg</location><title>X &amp; Y</title>"
         "<duration>1000</duration></track>\n<track><location>https://example.com/1.ogg</location></track>\n"
         "</trackList>\n</playlist>\n",
         {"/m/x y.ogg"}, {"X & Y"}, 1},
    };
    for (const Case& c : cases) {
        writeFile(c.name, c.bytes);
        MessageBoxWatcher boxes;
        withMainDialog([&] {
            // The pre-existing entry is absent from every expected path list, so a load replaces
            // the playlist rather than appending to it.
            addEntry("old.mp3", "", "/m/");
            load(c.name);
            EXPECT_EQ(fullPaths(), c.paths) << c.name;
            EXPECT_EQ(listItems(), c.items) << c.name;
        });
        if (c.refused == 0) {
            EXPECT_TRUE(boxes.seen().empty()) << c.name;
        } else {
            // Each skipped address is counted in one summary box, not reported one box per
            // address.
            ASSERT_EQ(boxes.seen().size(), 1u) << c.name;
            EXPECT_NE(boxes.seen()[0].text.find("1 entry was an address of no local file (such as http:) and was skipped."),
                      std::string::npos)
                << boxes.seen()[0].text;
        }
    }
}

// A location that decodes to a name the playlist cannot keep is refused
// with the one message every add uses; the other entries are loaded.
TEST_F(ListFormatsGuiTest, NamesTheOwnFormatRefusesAreRefusedWithTheSameMessage)
{
    // %0A and %00 decode to a line break and a NUL, which the playlist refuses; only fine.mp3 is
    // acceptable.
    writeFile("bad.xspf", "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
                          "<track><location>file:///m/two%0Alines.mp3</location></track>"
                          "<track><location>file:///m/nul%00.mp3</location></track>"
                          "<track><location>file:///m/fine.mp3</location></track>"
                          "</trackList></playlist>");
    MessageBoxWatcher boxes;
    withMainDialog([this] {
        load("bad.xspf");
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{"/m/fine.mp3"}));
    });
    ASSERT_EQ(boxes.seen().size(), 1u);
    const std::string& text = boxes.seen()[0].text;
    // The message lists the refused names with the line break and the NUL each shown as a blank.
    EXPECT_NE(text.find("hold a line break, a Ctrl-Z or a NUL character and were not added:\n"
                        "  /m/two lines.mp3\n  /m/nul .mp3\n"),
              std::string::npos)
        << text;
}

TEST_F(ListFormatsGuiTest, AListThatIsNotWellFormedLeavesThePlaylistAsItWas)
{
    // The third line opens a <track> that never closes, so the parse fails there.
    writeFile("broken.xspf", "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>\n"
                             "<track><location>file:///m/new.mp3</location></track>\n<track>");
    MessageBoxWatcher boxes;
    withMainDialog([this] {
        addEntry("old.mp3", "", "/m/");
        load("broken.xspf");
        // A failed read must not touch the playlist, so old.mp3 stays.
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{"/m/old.mp3"}));
        EXPECT_EQ(listItems(), (std::vector<std::string>{"old.mp3"}));
    });
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].title, "Error!");
    // The error names the file and the line where parsing stopped.
    EXPECT_NE(boxes.seen()[0].text.find("The playlist could not be read from\n" + dir.file("broken.xspf") +
                                        "\n(line 3: "),
              std::string::npos)
        << boxes.seen()[0].text;
}

// Both dialogs offer the playlist types, the first chosen, and all files.
TEST_F(ListFormatsGuiTest, BothDialogsOfferThePlaylistTypesAndAllFiles)
{
    // Both dialogs must offer the same two filters, with the playlist filter preselected.
    const QStringList expected = {"Playlists (*.LST *.m3u *.m3u8 *.pls *.xspf)", "All files (*)"};
    withMainDialog([&] {
        std::vector<QStringList> offered, selected;
        // Called once per dialog, so the save fills index 0 and the load fills index 1.
        auto inspect = [&](QFileDialog* dialog) {
            offered.push_back(dialog->nameFilters());
            selected.push_back({dialog->selectedNameFilter()});
        };
        save("saved.m3u8", inspect);
        // Loads the file just saved, so the load dialog has a real name to choose.
        load("saved.m3u8", inspect);
        ASSERT_EQ(offered.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(offered[i], expected);
            EXPECT_EQ(selected[i], QStringList{expected[0]});
        }
    });
}

}  // namespace
