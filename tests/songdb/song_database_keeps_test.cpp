// An update changes the song lines of its own key, or appends its pair, and
// nothing else that a lookup reads: whatever the file holds, every other
// key's lookup is the same before and after.
#include "songdb/song_database.h"

#include "database_dir.h"
#include "support/song_database_model.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

const std::string a254(254, 'a');
const std::string a255(255, 'a');
const std::string a600(600, 'a');

struct OddFile {
    const char* name;
    std::string bytes;  // each holds the key "k.mp3"; none holds "n.mp3"
};

void PrintTo(const OddFile& file, std::ostream* os)
{
    *os << file.name;
}

std::vector<OddFile> oddFiles()
{
    return {
        {"Line254", a254 + "\r\nx\r\nk.mp3\r\nK Song\r\nz.mp3\r\nZ\r\n"},
        {"Line255", a255 + "\r\nk.mp3\r\nK Song\r\nz.mp3\r\nZ\r\n"},
        {"Line600", a600 + "\r\nk.mp3\r\nK Song\r\nz.mp3\r\nZ\r\n"},
        {"LongSongLine", "k.mp3\r\n" + a600 + "\r\nz.mp3\r\nZ\r\n"},
        {"LineFeedsOnly", a255 + "\nk.mp3\nK Song\nz.mp3\nZ\n"},
        {"LastKeyUnended", "k.mp3\r\nK Song\r\nz.mp3"},
        {"LastSongUnended", "z.mp3\r\nZ\r\nk.mp3\r\nK Song"},
        {"KeyWithoutSongLine", "k.mp3\r\nK Song\r\nz.mp3\r\n"},
        {"EndsInCutPiece", "k.mp3\r\nK Song\r\nz.mp3\r\n" + a255},
        {"EndsInCutKey", "k.mp3\r\nK Song\r\n" + a255},
        {"EndsInCutLongLine", "k.mp3\r\nK Song\r\nz.mp3\r\n" + a600.substr(0, 510)},
        {"CtrlZMidFile", "k.mp3\r\nK Song\r\nz.mp3\r\nZ\x1A" "after\r\nz.mp3\r\nlost\r\n"},
        {"CtrlZMidKey", "z.mp3\r\nZ\r\nk.mp3\r\nK Song\r\nq.m\x1Ap3\r\n"},
        {"Nul", "z.mp3\r\nZ\0Z\r\nk.mp3\r\nK Song\r\nn\0.mp3\r\nNul\r\n"s},
        {"CrAlone", "z.mp3\r\nZ\rZ\r\nk.mp\r3\r\nK Song\r\r\n\rq.mp3\rx\r\n"},
        {"InvalidUtf8", "\xFF\xFE.mp3\r\n\xC3\x28\r\nk.mp3\r\nK \xE2\x82 Song\r\n"},
        {"EmptyLinesAndKeys", "\r\n\r\nk.mp3\r\n\r\n\r\nE\r\n"},
    };
}

class SongDatabaseKeepsTest : public DatabaseDirTest,
                              public ::testing::WithParamInterface<OddFile> {
protected:
    // Updates name and checks the result, every lookup and the file's form.
    void updateAndCheck(const std::string& name, const std::string& song)
    {
        const std::string before = fileBytes("quaverly.db").value();
        ASSERT_EQ(updateSongName(name, song), 1);
        const std::string after = fileBytes("quaverly.db").value();
        EXPECT_EQ(lookupSongName(name), song);
        EXPECT_EQ(model::lookupIn(model::databaseLookups(after), name), song);
        EXPECT_EQ(model::changedLookups(before, after, name), std::vector<std::string>());
        // The program's own reader agrees with the model on every key.
        std::vector<std::string> keys;
        for (const auto& [key, expected] : model::databaseLookups(after))
            keys.push_back(key);
        const SongNames read = lookupSongNames(keys);
        for (const auto& [key, expected] : model::databaseLookups(after))
            EXPECT_EQ(read.at(key), expected) << "key \"" << key << "\"";
        // Normalised where that changes no lookup: CR LF only, no Ctrl-Z.
        EXPECT_EQ(after.find('\x1A'), std::string::npos);
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (after[i] == '\n') {
                EXPECT_TRUE(i > 0 && after[i - 1] == '\r') << "bare line feed at " << i;
            }
            if (after[i] == '\r') {
                EXPECT_TRUE(i + 1 < after.size() && after[i + 1] == '\n') << "bare CR at " << i;
            }
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1)
            << "only quaverly.db is left";
    }
};

TEST_P(SongDatabaseKeepsTest, UpdatesOfAPresentAndAnAbsentKeyChangeNoOtherLookup)
{
    putFile("quaverly.db", GetParam().bytes);
    ASSERT_EQ(lookupSongName("k.mp3"), model::lookupIn(model::databaseLookups(GetParam().bytes), "k.mp3"));
    {
        SCOPED_TRACE("present key");
        updateAndCheck("k.mp3", "New K");
    }
    {
        SCOPED_TRACE("absent key");
        updateAndCheck("n.mp3", "N Song");
    }
    {
        SCOPED_TRACE("absent key, empty song");
        updateAndCheck("e.mp3", "");
    }
    {
        SCOPED_TRACE("the appended key again");
        updateAndCheck("n.mp3", "N again");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SongDatabaseKeepsTest, ::testing::ValuesIn(oddFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

using SongDatabaseLongLineTest = DatabaseDirTest;

// A line of 255 characters once made every update insert an empty line and
// lose the names after it.
TEST_F(SongDatabaseLongLineTest, RepeatedUpdatesAfterALongLineKeepEveryName)
{
    const std::string before = a255 + "\r\nk.mp3\r\nK Song\r\n";
    putFile("quaverly.db", before);
    EXPECT_EQ(updateSongName("n.mp3", "N Song"), 1);
    EXPECT_EQ(updateSongName("m.mp3", "M Song"), 1);
    EXPECT_EQ(updateSongName("n.mp3", "N again"), 1);
    EXPECT_EQ(lookupSongName("k.mp3"), "K Song");
    EXPECT_EQ(lookupSongName("m.mp3"), "M Song");
    EXPECT_EQ(lookupSongName("n.mp3"), "N again");
    EXPECT_EQ(fileBytes("quaverly.db"), before + "n.mp3\r\nN again\r\nm.mp3\r\nM Song\r\n");
}

}  // namespace
