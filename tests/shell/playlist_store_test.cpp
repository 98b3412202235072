// The playlist store with its list box and button groups.
#include "support/main_dialog_fixture.h"

#include "playlist/playlist_store.h"

#include <map>
#include <set>

namespace {

// Enabled state of the two button groups the dialog switches together: playable stands for Play
// list with Randomize, selection for Remove, Edit and Play file.
struct Groups {
    bool playable, selection;
};

// Reads each button's enabled state from the main dialog and checks that a group's buttons agree,
// so a test can assert one flag per group; a disagreement is recorded as a failure, and Play list
// and Remove still decide the returned flags.
Groups groups()
{
    auto on = [](ULONG id) { return WinIsWindowEnabled(WinWindowFromID(hwndMain, id)) != 0; };
    EXPECT_EQ(on(ID_PLAYLIST), on(ID_RANDOMIZE));
    EXPECT_EQ(on(ID_REMOVE), on(ID_EDIT));
    EXPECT_EQ(on(ID_REMOVE), on(ID_PLAYFILE));
    return {on(ID_PLAYLIST), on(ID_REMOVE)};
}

// Copies the store's file names in list order, reading only the first entryCount slots so slots
// past the end never show up.
std::vector<std::string> fileNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < playlist.entryCount; ++i)
        names.push_back(playlist.fileName[size_t(i)]);
    return names;
}

// Drives the store through removes in the middle, at the end, of the only entry, past the end and
// at -1, plus a clear, checking the button groups and the list box after each.
TEST_F(MainDialogTest, GroupsAndListFollowTheStore)
{
    withMainDialog([] {
        addEntry("A.MP3", "Alpha", "/m/");
        EXPECT_TRUE(groups().playable);
        addEntry("B.MP3", "", "/m/");
        addEntry("C.MP3", "Gamma", "/m/");
        addEntry("D.MP3", "", "/m/");
        expectListInStep();
        // An entry with a song name shows it; one with an empty song name shows its file name, as
        // B.MP3 and D.MP3 do here.
        EXPECT_EQ(listItems(), (std::vector<std::string>{"Alpha", "B.MP3", "Gamma", "D.MP3"}));

        select(1);  // remove from the middle
        EXPECT_TRUE(groups().selection);
        removeSelectedEntry();
        EXPECT_EQ(fileNames(), (std::vector<std::string>{"A.MP3", "C.MP3", "D.MP3"}));
        EXPECT_FALSE(groups().selection);
        // The store keeps selectedIndex at 1 after the remove while the selection group goes off,
        // so index 1 now names C.MP3, which the next Remove takes.
        EXPECT_EQ(playlist.selectedIndex, 1);
        expectListInStep();

        // A second Remove with no new selection takes the entry that moved up.
        removeSelectedEntry();
        EXPECT_EQ(fileNames(), (std::vector<std::string>{"A.MP3", "D.MP3"}));
        expectListInStep();

        // With A.MP3 and D.MP3 left, index 1 is the last entry; after removing it, selectedIndex 1
        // equals entryCount 1 and so names no entry.
        select(1);  // the last entry
        removeSelectedEntry();
        EXPECT_EQ(fileNames(), (std::vector<std::string>{"A.MP3"}));
        // selectedIndex now names no entry: Remove does nothing.
        removeSelectedEntry();
        EXPECT_EQ(playlist.entryCount, 1);
        expectListInStep();

        select(0);  // the only entry
        removeSelectedEntry();
        EXPECT_EQ(playlist.entryCount, 0);
        // Removing the only entry leaves Play list enabled, unlike Clear list below, which turns
        // both groups off.
        EXPECT_TRUE(groups().playable) << "Play list stays enabled with an empty list";
        EXPECT_FALSE(groups().selection);
        expectListInStep();

        addEntry("E.MP3", "", "/m/");
        select(0);
        clearList();
        EXPECT_EQ(playlist.entryCount, 0);
        // With entryCount 0, the selectedIndex of 0 that Clear list leaves names no entry.
        EXPECT_EQ(playlist.selectedIndex, 0) << "Clear list leaves selectedIndex";
        EXPECT_FALSE(groups().playable);
        EXPECT_FALSE(groups().selection);
        expectListInStep();
        // Set directly to check that Remove also ignores a negative index.
        playlist.selectedIndex = -1;
        removeSelectedEntry();  // -1: nothing happens
        EXPECT_EQ(playlist.entryCount, 0);
    });
}

TEST_F(MainDialogTest, RandomizeMakesTheGeneratorsTranspositions)
{
    withMainDialog([] {
        // Worked by hand for seed 1: the states are 22695478, 2156045615,
        // 2867233980, 71484141, 2911408402, 2613937339; the draws 346, 130,
        // 10982, 1090, 11656, 7117; modulo 3 that is 1,1 2,1 1,1, so the
        // swaps (1,1), (2,1), (1,1) turn A B C into A C B.
        EXPECT_EQ(randomTranspositions(3, 1), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 1}}));
        addEntry("A.MP3", "", "/m/");
        // B.MP3 alone has a song name and its own directory, so the full-path check below shows
        // all of an entry's texts moved with it.
        addEntry("B.MP3", "Bee", "/n/");
        addEntry("C.MP3", "", "/o/");
        select(2);
        randomizeListWithSeed(1);
        EXPECT_EQ(fileNames(), (std::vector<std::string>{"A.MP3", "C.MP3", "B.MP3"}));
        EXPECT_EQ(playlist.entry(2).fullPath(), "/n/B.MP3") << "texts move as a whole";
        expectListInStep();
        // The list box selection of index 2 is gone after Randomize.
        EXPECT_EQ(querySelection(), -1);

        // Every entry stays exactly once for any seed.
        for (int i = 3; i < 40; ++i)
            addEntry("F" + std::to_string(i), "", "/m/");
        // Adding F3 to F39 makes 40 entries; sorting both sides compares only which names are
        // present, so any order the seed gives passes.
        std::vector<std::string> before = fileNames();
        std::sort(before.begin(), before.end());
        // Each seed reshuffles the list left by the one before it.
        for (std::uint32_t seed : {0u, 7u, 123456789u}) {
            randomizeListWithSeed(seed);
            std::vector<std::string> after = fileNames();
            std::sort(after.begin(), after.end());
            EXPECT_EQ(after, before);
            expectListInStep();
        }
    });
}

TEST_F(MainDialogTest, RandomizeWithNoneOrOneEntry)
{
    withMainDialog([] {
        EXPECT_TRUE(randomTranspositions(0, 5).empty());
        randomizeListWithSeed(5);
        EXPECT_TRUE(listItems().empty());
        addEntry("ONLY.MP3", "", "/m/");
        // In the cases shown the generator gives one pair per entry: three for three entries, one
        // for one, none for an empty list; the single pair (0,0) swaps the only entry with itself.
        EXPECT_EQ(randomTranspositions(1, 5), (std::vector<std::pair<int, int>>{{0, 0}}));
        randomizeListWithSeed(5);
        EXPECT_EQ(listItems(), std::vector<std::string>{"ONLY.MP3"});
    });
}

TEST_F(MainDialogTest, EntriesThePlaylistCannotKeepAreRefused)
{
    withMainDialog([] {
        for (int i = 0; i < PLAYLIST_CAPACITY; ++i)
            ASSERT_EQ(addEntry("T" + std::to_string(i), "", "/m/"), AddResult::Added);
        // Once entryCount reaches PLAYLIST_CAPACITY the next add is refused as PlaylistFull and
        // the store is left as it was.
        EXPECT_EQ(addEntry("EXTRA.MP3", "", "/m/"), AddResult::PlaylistFull);
        EXPECT_EQ(playlist.entryCount, PLAYLIST_CAPACITY);
        // Index 99 holds T99, so filling the store kept the entries in the order added.
        EXPECT_EQ(playlist.fileName[99], "T99");
        expectListInStep();
        clearList();

        // Slash, 198 characters and slash make a 200-character directory; directory plus file is
        // what is limited, 254 characters being kept and 255 refused, whether as a name alone or
        // as 200 plus 54.
        const std::string dir200 = "/" + std::string(198, 'd') + "/";
        // Line feed, carriage return and Ctrl-Z are refused as UnkeepableText, in the directory as
        // well as in the file name.
        const struct {
            std::string file, directory;
            AddResult result;
        } cases[] = {
            {std::string(254, 'f'), "", AddResult::Added},
            {std::string(255, 'f'), "", AddResult::TextTooLong},
            {std::string(54, 'f'), dir200, AddResult::Added},
            {std::string(55, 'f'), dir200, AddResult::TextTooLong},
            {"two\nlines", "/m/", AddResult::UnkeepableText},
            {"cr\r", "/m/", AddResult::UnkeepableText},
            {"z\x1a", "/m/", AddResult::UnkeepableText},
            {"ok", "/m\n/", AddResult::UnkeepableText},
        };
        for (const auto& c : cases) {
            const int before = playlist.entryCount;
            EXPECT_EQ(addEntry(c.file, "", c.directory), c.result) << c.file.size();
            // The bool converts to 1 only for Added, so a refused case must leave entryCount
            // unchanged.
            EXPECT_EQ(playlist.entryCount, before + (c.result == AddResult::Added));
            if (c.result == AddResult::Added) {
                // The full path is the directory followed by the file name; with an empty
                // directory it is the file name alone.
                EXPECT_EQ(playlist.entry(playlist.entryCount - 1).fullPath(), c.directory + c.file);
            }
        }
        expectListInStep();
    });
}

// A noted Added leaves the refusals empty; each refused path and the count of skipped lines go
// into one message, in which the line feed inside a path appears as a space.
TEST(EntryRefusals, OneMessageNamesWhatWasRefused)
{
    EntryRefusals refusals;
    EXPECT_TRUE(refusals.empty());
    refusals.note(AddResult::Added, "/m/fine.mp3");
    EXPECT_TRUE(refusals.empty());
    refusals.note(AddResult::PlaylistFull, "/m/late.mp3");
    refusals.note(AddResult::TextTooLong, "/m/long.mp3");
    refusals.note(AddResult::UnkeepableText, "/m/two\nlines.mp3");
    refusals.noteSkippedLines(2);
    const std::string message = refusals.message();
    EXPECT_NE(message.find("The playlist is full"), std::string::npos);
    EXPECT_NE(message.find("/m/late.mp3"), std::string::npos);
    EXPECT_NE(message.find("/m/long.mp3"), std::string::npos);
    EXPECT_NE(message.find("/m/two lines.mp3"), std::string::npos);
    EXPECT_NE(message.find("2 lines were longer"), std::string::npos);
}

}  // namespace

namespace {

// Each entry keeps one id while it is in the list, wherever Randomize and
// Remove move it, and no other entry ever gets it (the media controls' track
// id is this id).
TEST_F(MainDialogTest, AnEntryKeepsItsIdThroughRandomizeAndRemove)
{
    withMainDialog([] {
        for (const char* name : {"A.MP3", "B.MP3", "C.MP3", "D.MP3", "E.MP3"})
            addEntry(name, "", "/m/");
        // Maps file name to id; the five names differ, so no entry hides another.
        auto ids = [] {
            std::map<std::string, std::uint64_t> byName;
            for (int i = 0; i < playlist.entryCount; ++i)
                byName[playlist.fileName[size_t(i)]] = playlist.entry(i).id;
            return byName;
        };
        const auto before = ids();
        std::set<std::uint64_t> distinct;
        for (const auto& [name, id] : before)
            distinct.insert(id);
        EXPECT_EQ(distinct.size(), 5u);
        // None of the five ids is zero.
        EXPECT_EQ(distinct.count(0), 0u);

        randomizeListWithSeed(7);
        // Seed 7 must change the order, or the unchanged ids after it would prove nothing.
        ASSERT_NE(fileNames(), (std::vector<std::string>{"A.MP3", "B.MP3", "C.MP3", "D.MP3", "E.MP3"}));
        EXPECT_EQ(ids(), before);

        select(1);
        const std::string removed = playlist.fileName[1];
        // Remove is sent as the button's WM_COMMAND, so it goes through the dialog's command
        // handling.
        WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(USHORT(ID_REMOVE)), 0);
        auto after = ids();
        EXPECT_EQ(after.count(removed), 0u);
        for (const auto& [name, id] : after)
            EXPECT_EQ(id, before.at(name)) << name;

        addEntry(removed.c_str(), "", "/m/");  // the same file again is another entry
        // The set is ordered, so its last element is the highest id given; the re-added file gets
        // the next one rather than the id it had before.
        EXPECT_EQ(ids().at(removed), *distinct.rbegin() + 1);
    });
}

}  // namespace
