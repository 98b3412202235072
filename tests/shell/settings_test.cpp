// The settings file: reading, writing and the decimal conversion of line 3.
#include "shell/settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include <fstream>
#include <sstream>

namespace {

// Reads the file in binary mode so carriage returns come back exactly as written.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the bytes in binary mode, so CR, LF and Ctrl-Z reach the file unchanged.
void spit(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

struct ReadCase {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file
    Settings expected;
};

TEST(SettingsFile, ReadsAsTheFormatSays)
{
    const std::string p255(255, 'p');
    const std::string p300(300, 'q');
    // A 255-character first line fills the path; the rest of that line, empty here, becomes the
    // second line and -x the third, which parses as 0; with 300 characters the last 45 become the
    // parameters. 4294967291 is 2^32 - 5 and reads as -5, and Ctrl-Z ends the file before the
    // delay line.
    const ReadCase cases[] = {
        {"missing file keeps the defaults", std::nullopt, {"mpg123", "", 2000}},
        {"empty file", "", {"mpg123", "", 2000}},
        {"three lines", "/opt/play\r\n-x\r\n1500\r\n", {"/opt/play", "-x", 1500}},
        {"last line without line end", "/opt/play\r\n-x\r\n1500", {"/opt/play", "-x", 1500}},
        {"empty second line", "/opt/play\r\n\r\n1500\r\n", {"/opt/play", "", 1500}},
        {"two lines keep the delay", "/opt/play\r\n-x\r\n", {"/opt/play", "-x", 2000}},
        {"one line", "/opt/play\r\n", {"/opt/play", "", 2000}},
        {"more than three lines", "a\nb\n7\n8\n9\n", {"a", "b", 7}},
        {"255-character first line", p255 + "\r\n-x\r\n1500\r\n", {p255, "", 0}},
        {"300-character first line", p300 + "\r\n-x\r\n1500\r\n", {p300.substr(0, 255), p300.substr(255), 0}},
        {"negative delay", "a\nb\n-5\n", {"a", "b", -5}},
        {"unsigned form of -5", "a\nb\n4294967291\n", {"a", "b", -5}},
        {"non-numeric delay", "a\nb\nabc\n", {"a", "b", 0}},
        {"spaces and a unit", "a\nb\n   1500ms\n", {"a", "b", 1500}},
        {"bare CR inside a line dropped", "/o\rpt\n\n10\n", {"/opt", "", 10}},
        {"Ctrl-Z ends the file", "a\nb\x1a\n99\n", {"a", "b", 2000}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own TempDir, so a file from one case cannot reach the next.
        TempDir dir;
        if (c.file)
            spit(SETTINGS_FILE, *c.file);
        Settings s;
        readSettingsFile(SETTINGS_FILE, s, true);
        EXPECT_EQ(s.playerPath, c.expected.playerPath);
        EXPECT_EQ(s.playerParams, c.expected.playerParams);
        EXPECT_EQ(s.logoDelayMs, c.expected.logoDelayMs);
    }
}

TEST(SettingsFile, SecondReadingLeavesTheDelay)
{
    TempDir dir;
    spit(SETTINGS_FILE, "a\nb\n100\n");
    Settings s;
    s.logoDelayMs = 42;
    // With false the first lines are still read, but the delay keeps its 42 despite the 100 in the
    // file.
    readSettingsFile(SETTINGS_FILE, s, false);
    EXPECT_EQ(s.playerPath, "a");
    EXPECT_EQ(s.logoDelayMs, 42);
}

TEST(SettingsFile, WritesCrLfAndTheDelayUnsigned)
{
    TempDir dir;
    ASSERT_TRUE(writeSettingsFile("out.ini", "/usr/bin/mpg123", "-q -o alsa", -5));
    // Each of the three lines ends in CR LF, and -5 is written in its unsigned 32-bit form,
    // 4294967296 - 5.
    EXPECT_EQ(slurp("out.ini"), "/usr/bin/mpg123\r\n-q -o alsa\r\n4294967291\r\n");
    Settings back;
    readSettingsFile("out.ini", back, true);
    EXPECT_EQ(back.logoDelayMs, -5);

    ASSERT_TRUE(writeSettingsFile("defaults.ini", "mpg123", "", 2000));
    EXPECT_EQ(slurp("defaults.ini"), "mpg123\r\n\r\n2000\r\n");
}

TEST(SettingsFile, WriteFailsWhenTheFileCannotBeCreatedAndTellsWhy)
{
    TempDir dir;
    EXPECT_FALSE(writeSettingsFile("no-such-dir/x.ini", "a", "b", 1));
    std::filesystem::create_directory("a-folder");
    const struct {
        const char* name;
        int error;
    } cases[] = {{"no-such-dir/x.ini", ENOENT}, {"a-folder", EISDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -1 so the checks show the call wrote the errno: ENOENT for a missing folder,
        // EISDIR for a folder in the way, 0 on success.
        int error = -1;
        EXPECT_FALSE(writeSettingsFile(c.name, "a", "b", 1, &error));
        EXPECT_EQ(error, c.error);
    }
    int error = -1;
    EXPECT_TRUE(writeSettingsFile("ok.ini", "a", "b", 1, &error));
    EXPECT_EQ(error, 0);
}

TEST(SettingsFile, DecimalConversion)
{
    // Leading blanks, including tab, vertical tab and form feed, are skipped and trailing text
    // ignored; 4294967295 wraps to -1, but 4294967296, past 32 bits, gives 0, as do a lone sign
    // and no digits.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"2000", 2000}, {"  \t1500ms", 1500}, {"abc", 0}, {"", 0}, {"-1", -1},
        {"4294967295", -1}, {"+7", 7}, {"-", 0}, {"4294967296", 0}, {"\v\f 12", 12},
    };
    for (auto [text, value] : cases)
        EXPECT_EQ(parseLogoDelay(text), value) << text;
}

}  // namespace
