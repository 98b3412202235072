// M3U, PLS and XSPF lists as other players write them, after each format's
// description, and as Quaverly writes them: the entries they give, and the
// same entries back after a write and a read, however hostile the names.
#include "playlist/list_file.h"
#include "playlist/list_format.h"
#include "playlist/m3u_format.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

// A list kept in /lists; only the files named here exist.
ListPlace placeWith(std::set<std::string> existing)
{
    return {"/lists", [existing = std::move(existing)](const std::string& path) {
                return existing.count(path) > 0;
            }};
}

ListedEntries read(ListFormat format, std::string_view bytes, bool latin1 = false)
{
    return listFromBytes(format, bytes, placeWith({"/lists/back\\slash.mp3"}), latin1);
}

std::vector<std::string> paths(const ListedEntries& listed)
{
    std::vector<std::string> out;
    for (const ListedEntry& entry : listed.entries)
        out.push_back(entry.path);
    return out;
}

TEST(ListFormatTest, ContentDecidesBeforeTheExtension)
{
    struct Case {
        const char* name;
        std::string bytes;
        ListFormat format;
    } cases[] = {
        {"a.lst", "#EXTM3U\n/m/a.mp3\n", ListFormat::M3u},
        {"a.pls", "\xEF\xBB\xBF#EXTM3U\r\n", ListFormat::M3u},
        {"noname", "\n  [Playlist] \nFile1=a\n", ListFormat::Pls},
        {"a.m3u", "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n"
                  "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"/>", ListFormat::Xspf},
        {"a.M3U8", "/m/a.mp3\n", ListFormat::M3u},
        {"a.m3u", "/m/a.mp3\n", ListFormat::M3u},
        {"/d/x.Pls", "File1=/m/a.mp3\n", ListFormat::Pls},
        {"a.XSPF", "", ListFormat::Xspf},
        {"a.LST", "/m/a.mp3\r\n", ListFormat::Own},
        {"list", "/m/a.mp3\r\n", ListFormat::Own},
        {"/d.m3u/list", "/m/a.mp3\r\n", ListFormat::Own},
        {"a.lst", "#EXTINF without the header\r\n", ListFormat::Own},
        {"a.lst", "<html><body/></html>", ListFormat::Own},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatForReading(c.name, c.bytes), c.format) << c.name << " " << c.bytes;
}

TEST(ListFormatTest, SavingGoesByTheExtensionOnly)
{
    EXPECT_EQ(formatForSaving("/d/a.m3u8"), ListFormat::M3u);
    EXPECT_EQ(formatForSaving("/d/a.M3U"), ListFormat::M3u);
    EXPECT_EQ(formatForSaving("/d/a.pls"), ListFormat::Pls);
    EXPECT_EQ(formatForSaving("/d/a.xspf"), ListFormat::Xspf);
    EXPECT_EQ(formatForSaving("/d/a.lst"), ListFormat::Own);
    EXPECT_EQ(formatForSaving("/d/mylist"), ListFormat::Own);
    EXPECT_EQ(formatForSaving("/d/.m3u"), ListFormat::Own);
}

// An M3U8 as a Windows player writes it: byte-order mark, CR LF, extended
// lines, a backslash path, a percent-encoded file URL, a stream address and
// an unknown directive.
TEST(M3uTest, AHandWrittenExtendedListGivesItsEntries)
{
    const std::string bytes =
        "\xEF\xBB\xBF#EXTM3U\r\n"
        "#EXTINF:123,Artist - First\r\n"
        "first.mp3\r\n"
        "\r\n"
        "#EXTVLCOPT:network-caching=1000\r\n"
        "#EXTINF:-1,Radio\r\n"
        "http://radio.example/stream\r\n"
        "sub\\dir\\second.mp3\r\n"
        "back\\slash.mp3\r\n"
        "#EXTINF:7,Caf\xC3\xA9\r\n"
        "file:///music/caf%C3%A9%20%231.mp3\r\n"
        "FILE://localhost/music/x.mp3\r"
        "file://otherhost/music/y.mp3\n"
        "../up/./z.mp3";
    const ListedEntries listed = read(ListFormat::M3u, bytes);
    EXPECT_EQ(listed.entries, (std::vector<ListedEntry>{
                                  {"/lists/first.mp3", "Artist - First", 123},
                                  {"/lists/sub/dir/second.mp3", "", -1},
                                  {"/lists/back\\slash.mp3", "", -1},
                                  {"/music/caf\xC3\xA9 #1.mp3", "Caf\xC3\xA9", 7},
                                  {"/music/x.mp3", "", -1},
                                  {"/up/z.mp3", "", -1},
                              }));
    EXPECT_EQ(listed.refusedUrls, 2);
}

TEST(M3uTest, AnM3uThatIsNotUtf8IsLatin1AndAnM3u8StaysUtf8)
{
    const std::string bytes = "#EXTINF:1,Caf\xE9\n/m/caf\xE9.mp3\n";
    const ListedEntries m3u = read(ListFormat::M3u, bytes, true);
    ASSERT_EQ(m3u.entries.size(), 1u);
    EXPECT_EQ(m3u.entries[0].path, "/m/caf\xC3\xA9.mp3");
    EXPECT_EQ(m3u.entries[0].title, "Caf\xC3\xA9");
    EXPECT_EQ(paths(read(ListFormat::M3u, bytes, false)), (std::vector<std::string>{"/m/caf\xE9.mp3"}));
    // Valid UTF-8 in an .m3u is UTF-8.
    EXPECT_EQ(paths(read(ListFormat::M3u, "/m/caf\xC3\xA9.mp3", true)),
              (std::vector<std::string>{"/m/caf\xC3\xA9.mp3"}));

    // Loading a file: its name's extension, in any case, decides.
    TempDir dir;
    const struct {
        const char* name;
        const char* path;
    } files[] = {
        {"old.m3u", "/m/caf\xC3\xA9.mp3"},
        {"OLD.M3U", "/m/caf\xC3\xA9.mp3"},
        {"new.m3u8", "/m/caf\xE9.mp3"},
    };
    for (const auto& file : files) {
        std::ofstream(dir.file(file.name), std::ios::binary) << "#EXTM3U\n" << bytes;
        const auto listed = readListFile(dir.file(file.name));
        ASSERT_TRUE(listed) << file.name;
        EXPECT_EQ(paths(*listed), (std::vector<std::string>{file.path})) << file.name;
    }
}

// The PLS example of the format's description, with keys in other cases,
// the numbers out of order and a gap.
TEST(PlsTest, AHandWrittenListGivesItsEntriesInTheOrderOfTheirNumbers)
{
    const std::string bytes =
        "[playlist]\r\n"
        "NumberOfEntries=4\r\n"
        "\r\n"
        "File1=http://streamexample.com:80\r\n"
        "Title1=My Favorite Online Radio\r\n"
        "Length1=-1\r\n"
        "\r\n"
        "file10=/home/myaccount/album.flac\r\n"
        "TITLE10=Local album\r\n"
        "length10=3487\r\n"
        "File2=Eigene Musik\\song.mp3\r\n"
        "Title3=No file for this one\r\n"
        "File4=file:///m/a%20b.mp3\r\n"
        "Version=2\r\n";
    const ListedEntries listed = read(ListFormat::Pls, bytes);
    EXPECT_EQ(listed.entries, (std::vector<ListedEntry>{
                                  {"/lists/Eigene Musik/song.mp3", "", -1},
                                  {"/m/a b.mp3", "", -1},
                                  {"/home/myaccount/album.flac", "Local album", 3487},
                              }));
    EXPECT_EQ(listed.refusedUrls, 1);
}

TEST(XspfTest, AHandWrittenListGivesItsTracks)
{
    const std::string bytes =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
        "  <title>Mine</title>\n"
        "  <trackList>\n"
        "    <track>\n"
        "      <location>\n        file:///music/it%27s%20%22a%22.mp3\n      </location>\n"
        "      <title>It&apos;s &quot;A&quot;</title>\n"
        "      <duration>271066</duration>\n"
        "      <extension application=\"http://example.com\"><x><title>not this</title></x></extension>\n"
        "    </track>\n"
        "    <track><location>http://example.com/1.ogg</location></track>\n"
        "    <track><location>rel%20dir/b.mp3</location><location>file:///second/ignored.mp3</location></track>\n"
        "    <track><title>No location</title></track>\n"
        "  </trackList>\n"
        "</playlist>\n";
    const ListedEntries listed = read(ListFormat::Xspf, bytes);
    EXPECT_EQ(listed.error, "");
    EXPECT_EQ(listed.entries, (std::vector<ListedEntry>{
                                  {"/music/it's \"a\".mp3", "It's \"A\"", 271},
                                  {"/lists/rel dir/b.mp3", "", -1},
                              }));
    EXPECT_EQ(listed.refusedUrls, 1);
}

TEST(XspfTest, AListThatIsNotWellFormedGivesNoEntriesAndItsReason)
{
    const ListedEntries listed = read(ListFormat::Xspf,
                                      "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>\n"
                                      "<track><location>file:///a.mp3</location></track>\n"
                                      "<track><location>file:///b.mp3</track>\n");
    EXPECT_TRUE(listed.entries.empty());
    EXPECT_NE(listed.error.find("line 3"), std::string::npos) << listed.error;
}

// Every name the player's command line test uses, in a folder of hostile
// names too, inside the list's folder and outside it.
const std::string HOSTILE_NAMES[] = {
    "plain.mp3", "two  blanks .mp3", " lead and trail ", "it's.mp3", "''''.mp3", "'\\''.mp3",
    "\"double\".mp3", "$HOME.mp3", "$(touch injected).mp3", "`touch injected`.mp3",
    "a;touch injected.mp3", "a&touch injected&.mp3", "a|touch injected.mp3", "a>injected.mp3",
    "<injected.mp3", "*.mp3", "?[a-z]{x,y}~.mp3", "-rf.mp3", "--help", "back\\slash\\.mp3",
    "tab\there.mp3", "#hash.mp3", "!bang.mp3", "\xc3\xa9t\xc3\xa9 \xe2\x99\xaa.mp3",
    "\x01\x7f\xff.mp3", "http:x.mp3", "file:y.mp3", "a%20b.mp3", "&amp;.mp3", "=.mp3",
    "[playlist]", "#EXTM3U", "  ",
};

TEST(RoundTripTest, HostileNamesComeBackByteForByteThroughEveryFormat)
{
    std::vector<ListedEntry> entries;
    for (const std::string& name : HOSTILE_NAMES)
        for (const std::string& folder : {std::string("/lists/"), std::string("/lists/it's $(x) `y` ; & | a/"),
                                          std::string("/elsewhere/")})
            entries.push_back({folder + name, "Title of " + name, int(entries.size()) - 1});
    // Every file exists as written, so no backslash is taken for a separator.
    const ListPlace everything{"/lists", [](const std::string&) { return true; }};
    for (ListFormat format : {ListFormat::M3u, ListFormat::Pls, ListFormat::Xspf}) {
        const std::string bytes = listFileBytes(format, entries, "/lists");
        const ListedEntries back = listFromBytes(format, bytes, everything, false);
        EXPECT_EQ(back.refusedUrls, 0);
        ASSERT_EQ(back.entries.size(), entries.size()) << int(format) << "\n" << bytes;
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(back.entries[i].path, entries[i].path) << int(format);
            // A title that is not UTF-8 is left out.
            const std::string& name = HOSTILE_NAMES[i / 3];
            EXPECT_EQ(back.entries[i].title, name == "\x01\x7f\xff.mp3" ? "" : entries[i].title)
                << int(format) << " " << name;
            EXPECT_EQ(back.entries[i].seconds, entries[i].seconds) << int(format);
        }
    }
}

TEST(RoundTripTest, M3uIsWrittenRelativeInsideTheFolderAndAbsoluteOutside)
{
    const std::vector<ListedEntry> entries = {
        {"/lists/a.mp3", "Song A", 61},
        {"/lists/sub/b.mp3", "b.mp3", -1},
        {"/lists/#c.mp3", "", -1},
        {"/other/d.mp3", "", -1},
        {"/lists/../e.mp3", "", -1},
        {"/m/\xff.mp3", "", -1},
    };
    EXPECT_EQ(listFileBytes(ListFormat::M3u, entries, "/lists"),
              "#EXTM3U\n"
              "#EXTINF:61,Song A\na.mp3\n"
              "#EXTINF:-1,b.mp3\nsub/b.mp3\n"
              "#EXTINF:-1,\n./#c.mp3\n"
              "#EXTINF:-1,\n/other/d.mp3\n"
              "#EXTINF:-1,\n/lists/../e.mp3\n"
              "#EXTINF:-1,\nfile:///m/%FF.mp3\n");
    EXPECT_EQ(listFileBytes(ListFormat::Pls, {entries[0], entries[3]}, "/lists"),
              "[playlist]\n"
              "File1=a.mp3\nTitle1=Song A\nLength1=61\n"
              "File2=/other/d.mp3\nLength2=-1\n"
              "NumberOfEntries=2\nVersion=2\n");
}

}  // namespace

namespace {

// Every format, read with a room: reading stops after the entry that used
// the room up, entries refused by takesSlot take none, and a rest is told
// only when the file goes on.
TEST(ListRoomTest, ReadingStopsAtTheRoomInEveryFormat)
{
    auto own = [](int n, const std::string& tail) {
        std::string text = "/m/refused\r\n";
        for (int i = 0; i < n; ++i)
            text += "/m/" + std::to_string(i) + ".mp3\r\n";
        return text + tail;
    };
    auto m3u = [](int n, const std::string& tail) {
        std::string text = "#EXTM3U\n/m/refused\n";
        for (int i = 0; i < n; ++i)
            text += "#EXTINF:1,T" + std::to_string(i) + "\n/m/" + std::to_string(i) + ".mp3\n";
        return text + tail;
    };
    auto pls = [](int n, const std::string& tail) {
        // Every FileN first, then the titles, as some players write it.
        std::string text = "[playlist]\nFile1000=/m/refused\n";
        for (int i = 0; i < n; ++i)
            text += "File" + std::to_string(i) + "=/m/" + std::to_string(i) + ".mp3\n";
        for (int i = 0; i < n; ++i)
            text += "Title" + std::to_string(i) + "=T" + std::to_string(i) + "\n";
        return text + tail;
    };
    auto xspf = [](int n, const std::string& tail) {
        std::string text = "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
                           "<track><location>/m/refused</location></track>";
        for (int i = 0; i < n; ++i)
            text += "<track><location>/m/" + std::to_string(i) + ".mp3</location><title>T" + std::to_string(i) +
                    "</title></track>";
        return text + "</trackList>" + tail + "</playlist>\n";
    };
    struct Case {
        const char* name;
        std::function<std::string(int, const std::string&)> make;
        std::string moreTail;
        bool titles;
    } cases[] = {
        {"list.lst", own, "/m/beyond.mp3\r\n", false},
        {"list.m3u8", m3u, "/m/beyond.mp3\n", true},
        {"list.pls", pls, "File200=/m/beyond.mp3\n", true},
        {"list.xspf", xspf, "<track><location>/m/beyond.mp3</location></track>", true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        for (const bool more : {false, true}) {
            std::ofstream(dir.file(c.name), std::ios::binary) << c.make(5, more ? c.moreTail : "");
            int refused = 0;
            ListReadControl control;
            control.room = 5;
            control.takesSlot = [&refused](const ListedEntry& entry) {
                refused += entry.path == "/m/refused";
                return entry.path != "/m/refused";
            };
            const auto listed = readListFile(dir.file(c.name), control);
            ASSERT_TRUE(listed) << c.name;
            ASSERT_EQ(listed->entries.size(), 5u) << c.name << " " << more;
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(listed->entries[size_t(i)].path, "/m/" + std::to_string(i) + ".mp3") << c.name;
                if (c.titles) {
                    EXPECT_EQ(listed->entries[size_t(i)].title, "T" + std::to_string(i)) << c.name;
                }
            }
            EXPECT_EQ(refused, 1) << c.name;
            EXPECT_EQ(listed->restNotRead, more) << c.name;
            EXPECT_FALSE(listed->cancelled) << c.name;
        }
    }
}

// The M3U and PLS lines come a chunk at a time: line ends split between
// chunks, lines longer than any location skipped (counted) without being
// held, and a cancel that ends the reading.
TEST(ListRoomTest, LinesReadInChunksKeepTheirEndsAndSkipOverlongOnes)
{
    std::string text;
    std::vector<std::string> expected;
    // Lines that put a CR LF across each chunk boundary somewhere.
    for (int i = 0; text.size() < 3 * LIST_CHUNK_SIZE; ++i) {
        const std::string line = "/m/" + std::string(size_t(i % 97), 'a') + std::to_string(i) + ".mp3";
        text += line + "\r\n";
        expected.push_back(line);
    }
    text += std::string(LIST_LINE_LIMIT * 3, 'x') + "\r\n/m/after.mp3\r\n" + std::string(LIST_LINE_LIMIT + 1, 'y');
    expected.push_back("/m/after.mp3");
    const ListPlace place{"/lists", nullptr};
    const ListedEntries m3u = readM3u(text, place, false);
    EXPECT_EQ(m3u.skippedLines, 2);
    ASSERT_EQ(m3u.entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(m3u.entries[i].path, expected[i]) << i;

    // A source that gives one byte at a time splits every line end.
    std::string_view rest = "a\r\nb\rc\n\r\nd\r";
    ChunkedLines bytewise([&rest](char* into, std::size_t) -> long {
        if (rest.empty())
            return 0;
        *into = rest.front();
        rest.remove_prefix(1);
        return 1;
    });
    std::vector<std::string> got;
    std::string_view line;
    for (bool cut = false; bytewise.next(line, cut);)
        got.emplace_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "", "d"}));

    ListReadControl control;
    control.stopAsked = [] { return true; };
    ChunkedLines lines = ChunkedLines::ofText(text);
    const ListedEntries cancelled = readM3u(lines, place, false, control);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.entries.empty());
}

}  // namespace

namespace {

// The process's peak resident memory in KiB since the last reset.
long peakKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

// An XSPF list with one enormous element is read no further than a limit:
// the tracks before it are kept, the rest is told as not read, and the
// reading costs memory in the limit's size, not the element's.
TEST(XspfTest, AnEnormousElementCutsTheListWithoutCostingItsSize)
{
    TempDir dir;
    const std::string path = dir.file("huge.xspf");
    {
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\"?>\n<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>\n"
               "<track><location>a.mp3</location></track>\n<track><location>b.mp3</location><title>";
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 96; ++i)
            out << block;
        out << "</title></track>\n</trackList></playlist>\n";
    }
    resetPeak();
    const long before = peakKiB();
    const auto listed = readListFile(path);
    const long grown = peakKiB() - before;
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->error, "");
    ASSERT_EQ(listed->entries.size(), 1u);
    EXPECT_EQ(listed->entries[0].path, dir.file("a.mp3"));
    EXPECT_TRUE(listed->restNotRead);
    // 96 MB of text would take some 200 MB as the reader's UTF-16 token.
    EXPECT_LT(grown, 64 * 1024) << "peak grew by " << grown << " KiB";
}
