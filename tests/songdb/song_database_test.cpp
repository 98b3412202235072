// Lookups and updates of the song-name database, one table of files and the
// steps taken on them.
#include "songdb/song_database.h"

#include "database_dir.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Step {
    bool isUpdate;
    std::string fileName;
    std::string text;  // the expected song name of a lookup, the song of an update
    int result;        // an update's expected result
};

Step lookup(std::string fileName, std::string expected)
{
    return {false, std::move(fileName), std::move(expected), 0};
}

Step update(std::string fileName, std::string song, int result)
{
    return {true, std::move(fileName), std::move(song), result};
}

struct DatabaseCase {
    const char* name;
    std::optional<std::string> before;  // nothing: no "quaverly.db"
    std::vector<Step> steps;
    std::optional<std::string> after;   // nothing: still no "quaverly.db"
};

void PrintTo(const DatabaseCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string k254(254, 'k');
const std::string k255(255, 'k');
const std::string x255(255, 'x');

const std::string kThreePairs = "A.MP3\r\nAlpha\r\nB.MP3\r\nBeta\r\nC.MP3\r\nGamma\r\n";

std::vector<DatabaseCase> databaseCases()
{
    return {
        {"NoDatabase", std::nullopt,
         {lookup("SONG.MP3", ""), update("SONG.MP3", "My song", 0), lookup("SONG.MP3", "")},
         std::nullopt},
        {"EmptyDatabase", "",
         {lookup("SONG.MP3", ""), update("SONG.MP3", "My song", 1), lookup("SONG.MP3", "My song")},
         "SONG.MP3\r\nMy song\r\n"},
        {"ReplaceInPlace", kThreePairs,
         {lookup("C.MP3", "Gamma"), update("B.MP3", "Bravo", 1), lookup("A.MP3", "Alpha"),
          lookup("B.MP3", "Bravo"), lookup("C.MP3", "Gamma")},
         "A.MP3\r\nAlpha\r\nB.MP3\r\nBravo\r\nC.MP3\r\nGamma\r\n"},
        {"SameSongStillRewrites", "A.MP3\nAlpha\n",
         {update("A.MP3", "Alpha", 1)},
         "A.MP3\r\nAlpha\r\n"},
        {"DuplicateKeys", "X.MP3\r\nfirst\r\nY.MP3\r\nother\r\nX.MP3\r\nsecond\r\n",
         {lookup("X.MP3", "second"), update("X.MP3", "new", 1), lookup("X.MP3", "new")},
         "X.MP3\r\nnew\r\nY.MP3\r\nother\r\nX.MP3\r\nnew\r\n"},
        {"CaseSensitiveKeys", "SONG.MP3\r\nUpper\r\n",
         {lookup("song.mp3", ""), update("song.mp3", "lower", 1), lookup("SONG.MP3", "Upper"),
          lookup("song.mp3", "lower")},
         "SONG.MP3\r\nUpper\r\nsong.mp3\r\nlower\r\n"},
        {"EmptySongName", "SONG.MP3\r\nOld\r\n",
         {update("SONG.MP3", "", 1), lookup("SONG.MP3", ""), update("NEW.MP3", "", 1)},
         "SONG.MP3\r\n\r\nNEW.MP3\r\n\r\n"},
        {"LineFeedOnlyNormalised", "A.MP3\nAlpha\nB.MP3\nBeta\n",
         {lookup("A.MP3", "Alpha"), lookup("B.MP3", "Beta"), update("C.MP3", "Gamma", 1)},
         kThreePairs},
        {"StrayCarriageReturnAndCtrlZ", "A.MP3\r\nAl\rpha\r\n\x1A" "B.MP3\r\nlost\r\n",
         {lookup("A.MP3", "Alpha"), lookup("B.MP3", ""), update("C.MP3", "Gamma", 1)},
         "A.MP3\r\nAlpha\r\nC.MP3\r\nGamma\r\n"},
        {"Line254ReadWhole", "A.MP3\r\n" + k254 + "\r\nB.MP3\r\nBeta\r\n",
         {lookup("A.MP3", k254), lookup("B.MP3", "Beta"), update(k254, "Long key", 1),
          lookup(k254, "Long key")},
         "A.MP3\r\n" + k254 + "\r\nB.MP3\r\nBeta\r\n" + k254 + "\r\nLong key\r\n"},
        // The line of 255 gives 255 characters and an empty line, which shifts
        // the pairing of every later line; "Alpha" ends up a key with no song.
        // The update keeps that pairing: the long line is written back whole,
        // and "Alpha" keeps its empty song line.
        {"Line255Split", "LONG\r\n" + x255 + "\r\nA.MP3\r\nAlpha\r\n",
         {lookup("LONG", x255), lookup("", "A.MP3"), lookup("A.MP3", ""), lookup("Alpha", ""),
          update("NEW.MP3", "New", 1), lookup("LONG", x255), lookup("", "A.MP3"),
          lookup("Alpha", ""), lookup("NEW.MP3", "New")},
         "LONG\r\n" + x255 + "\r\nA.MP3\r\nAlpha\r\n\r\nNEW.MP3\r\nNew\r\n"},
        {"LineOver255InPieces", "LONG\r\n" + x255 + "tail\r\nA.MP3\r\n",
         {lookup("LONG", x255), lookup("tail", "A.MP3")},
         "LONG\r\n" + x255 + "tail\r\nA.MP3\r\n"},
        // A key line at the end with no song line never takes the song of the
        // pair before it, and the update keeps it with an empty song line.
        {"KeyWithoutSongLine", "A.MP3\r\nAlpha\r\nB.MP3\r\n",
         {lookup("B.MP3", ""), lookup("A.MP3", "Alpha"), update("C.MP3", "Gamma", 1)},
         "A.MP3\r\nAlpha\r\nB.MP3\r\n\r\nC.MP3\r\nGamma\r\n"},
        {"KeyWithoutSongLineUpdated", "A.MP3\r\nAlpha\r\nB.MP3\r\n",
         {update("B.MP3", "Beta", 1), lookup("B.MP3", "Beta")},
         "A.MP3\r\nAlpha\r\nB.MP3\r\nBeta\r\n"},
        // A last line without a line end where a key belongs is a key with an
        // empty song name, and the update keeps it so; a last song line
        // without one is kept too.
        {"UnendedLastKeyKept", "A.MP3\r\nAlpha\r\nB.MP3",
         {lookup("B.MP3", ""), update("C.MP3", "Gamma", 1), lookup("B.MP3", "")},
         "A.MP3\r\nAlpha\r\nB.MP3\r\n\r\nC.MP3\r\nGamma\r\n"},
        {"UnendedLastSongKept", "A.MP3\r\nAlpha",
         {lookup("A.MP3", "Alpha"), update("B.MP3", "Beta", 1)},
         "A.MP3\r\nAlpha\r\nB.MP3\r\nBeta\r\n"},
        // Texts that could not be read back as one line are refused and the
        // file is not touched (it keeps its LF-only line ends).
        {"UnstorableNamesRefused", "A.MP3\nAlpha\n",
         {update("B\n.MP3", "Beta", 0), update("B\r.MP3", "Beta", 0), update("B\x1A.MP3", "Beta", 0),
          update("B.MP3", "Be\nta", 0), update("B.MP3", "Be\rta", 0), update("B.MP3", "Be\x1Ata", 0),
          update(k255, "Beta", 0), update("B.MP3", k255, 0), update("A.MP3", "A\nB.MP3\nBeta", 0),
          update(std::string("B\0.MP3", 6), "Beta", 0), update("B.MP3", std::string("Be\0ta", 5), 0),
          lookup("A.MP3", "Alpha"), lookup("B.MP3", "")},
         "A.MP3\nAlpha\n"},
    };
}

class SongDatabaseTest : public DatabaseDirTest,
                         public ::testing::WithParamInterface<DatabaseCase> {};

TEST_P(SongDatabaseTest, StepsGiveResultsAndFile)
{
    const DatabaseCase& c = GetParam();
    if (c.before)
        putFile("quaverly.db", *c.before);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + " for \"" + s.fileName + "\"");
        if (s.isUpdate) {
            EXPECT_EQ(updateSongName(s.fileName, s.text), s.result);
            EXPECT_FALSE(std::filesystem::exists("database.tmp"));
        } else {
            EXPECT_EQ(lookupSongName(s.fileName), s.text);
        }
    }
    EXPECT_EQ(fileBytes("quaverly.db"), c.after);
    EXPECT_FALSE(std::filesystem::exists("database.tmp"));
}

INSTANTIATE_TEST_SUITE_P(Cases, SongDatabaseTest, ::testing::ValuesIn(databaseCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
