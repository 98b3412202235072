// Quaverly's command line: options, files, and the desktop data folder.
#include "shell/command_line.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Puts "quaverly" in front as argv[0] and parses against "/home/u/music", the folder that relative
// file names are joined to, e.g. "c.mp3" becomes "/home/u/music/c.mp3".
CommandLine parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "quaverly");
    return parseCommandLine(int(args.size()), args.data(), "/home/u/music");
}

}  // namespace

TEST(CommandLineTest, OptionsAndFiles)
{
    using A = CommandLine::Action;
    struct Case {
        std::vector<const char*> args;
        A action;
        bool desktop;
        std::vector<std::string> files;
    } cases[] = {
        {{}, A::Run, false, {}},
        {{"--help"}, A::Help, false, {}},
        {{"a.mp3", "--version"}, A::Version, false, {}},
        {{"--desktop-launch", "/m/a b.mp3", "c.mp3"}, A::Run, true, {"/m/a b.mp3", "/home/u/music/c.mp3"}},
        // Names are kept byte for byte, whatever they hold.
        {{"it's \"x\" $(rm -rf ~).mp3", "/m/\xff\xfe.mp3", "sub/../d.mp3"}, A::Run, false,
         {"/home/u/music/it's \"x\" $(rm -rf ~).mp3", "/m/\xff\xfe.mp3", "/home/u/music/sub/../d.mp3"}},
        {{"--", "--help", "-x.mp3"}, A::Run, false, {"/home/u/music/--help", "/home/u/music/-x.mp3"}},
        {{"--frobnicate"}, A::Error, false, {}},
        {{"-platform", "xcb"}, A::Error, false, {}},
        {{"-"}, A::Error, false, {}},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        // The first argument labels failures and is the one an error must quote; with no arguments
        // it is "".
        const std::string first = c.args.empty() ? "" : c.args[0];
        EXPECT_EQ(line.action, c.action) << first;
        EXPECT_EQ(line.desktopLaunch, c.desktop) << first;
        if (c.action == A::Run) {
            // Files are compared only for Run, since the other actions give no list to check.
            EXPECT_EQ(line.files, c.files) << first;
        }
        if (c.action == A::Error) {
            // An error quotes the offending argument in single quotes, e.g. "'--frobnicate'", and
            // stays on one line.
            EXPECT_NE(line.error.find("'" + first + "'"), std::string::npos) << line.error;
            EXPECT_EQ(line.error.find('\n'), std::string::npos);
        }
    }
}

TEST(CommandLineTest, HelpNamesEveryOptionAndVersionTheNumber)
{
    const std::string help = helpText("quaverly");
    for (const char* option : {"--help", "--version", "--desktop-launch", "--enqueue", "XDG_DATA_HOME"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // rfind at position 0 succeeds only if the text starts with the usage line.
    EXPECT_EQ(help.rfind("Usage: quaverly [OPTION]", 0), 0u) << help;
    EXPECT_EQ(versionText(), "Quaverly 0.5\n");
}

TEST(CommandLineTest, HelpNamesTheProgramNotItsPath)
{
    const struct {
        const char* argv0;
        std::string name;
    } cases[] = {
        {"/usr/local/bin/quaverly", "quaverly"},
        {"./build/quaverly", "quaverly"},
        {"quaverly", "quaverly"},
        {"", "quaverly"},
        {nullptr, "quaverly"},
        {"/odd/", "quaverly"},
    };
    // programName keeps the last path part; an empty string, null, or a path ending in a slash
    // falls back to "quaverly".
    for (const auto& c : cases)
        EXPECT_EQ(programName(c.argv0), c.name) << (c.argv0 ? c.argv0 : "(null)");
}

// The first file plays only with --desktop-launch and no --enqueue, in either order; after "--",
// "--enqueue" is a file name, so it still plays.
TEST(CommandLineTest, OnlyTheDesktopsMainActionPlaysItsFirstFile)
{
    const struct {
        std::vector<const char*> args;
        bool plays;
    } cases[] = {
        {{"a.mp3"}, false},
        {{"--desktop-launch", "a.mp3"}, true},
        {{"--desktop-launch", "--enqueue", "a.mp3"}, false},
        {{"--enqueue", "--desktop-launch", "a.mp3"}, false},
        {{"--enqueue", "a.mp3"}, false},
        {{"--desktop-launch", "--", "--enqueue"}, true},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse(c.args);
        ASSERT_EQ(line.action, CommandLine::Action::Run);
        EXPECT_EQ(playsFirstFile(line), c.plays) << c.args.size() << " arguments, first " << c.args[0];
    }
}

TEST(CommandLineTest, TheMenusFolderGetsAnEmptySongDatabaseOnceAndKeepsItsNames)
{
    TempDir dir;
    std::string reason;
    ASSERT_TRUE(ensureSongDatabase(reason)) << reason;
    struct stat st;
    // The names here are relative, so the file is looked up in the current directory.
    ASSERT_EQ(::stat("quaverly.db", &st), 0);
    EXPECT_EQ(st.st_size, 0);
    // A new database starts empty and readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ofstream("quaverly.db") << "A.MP3\r\nSong A\r\n";
    // A second call must leave an existing file's contents as they are.
    ASSERT_TRUE(ensureSongDatabase(reason)) << reason;
    std::ifstream in("quaverly.db");
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "A.MP3\r\nSong A\r\n");

    // A folder it cannot write to: a reason, nothing made.
    ASSERT_EQ(::mkdir("locked", 0500), 0);
    ASSERT_EQ(::chdir("locked"), 0);
    // Skipped for root, whose access ignores the 0500 permission bits, so creating the file would
    // not fail.
    if (::geteuid() != 0) {
        EXPECT_FALSE(ensureSongDatabase(reason));
        EXPECT_NE(reason.find("quaverly.db"), std::string::npos) << reason;
    }
    // Returns to the temporary folder, so the rest of the test does not run inside the locked one.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
}

TEST(CommandLineTest, TheDesktopDataFolderIsMadeOnFirstUseAndEntered)
{
    TempDir dir;
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/x/data", "/home/u", "/x/data/quaverly"},
        {nullptr, "/home/u", "/home/u/.local/share/quaverly"},
        {"relative/data", "/home/u", "/home/u/.local/share/quaverly"},
        {"", nullptr, ""},
    };
    // An absolute XDG data folder gets "/quaverly" appended; one that is unset or relative falls
    // back to the home folder's ".local/share/quaverly"; with no home either, the result is empty.
    for (const Case& c : cases)
        EXPECT_EQ(desktopDataDirectory(c.xdg, c.home), c.expected);

    // enterDataDirectory changes the working directory of the whole process, so the starting one
    // is saved here and restored at the end.
    char here[4096];
    ASSERT_TRUE(::getcwd(here, sizeof here));
    const std::string data = dir.path() + "/new/share/quaverly";
    std::string reason;
    // "new/share" does not exist yet, so every missing folder on the path must be created before
    // the last one is entered.
    ASSERT_TRUE(enterDataDirectory(data, reason)) << reason;
    char now[4096];
    EXPECT_EQ(std::string(::getcwd(now, sizeof now)), data);
    struct stat st;
    ASSERT_EQ(::stat((dir.path() + "/new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(enterDataDirectory(data, reason)) << "a second start uses the folder as it is";

    // A file where the folder should be: a clear reason, no change of directory.
    std::ofstream(dir.path() + "/blocked");
    // A regular file in the path must make it fail, with a reason that names the blocking entry.
    EXPECT_FALSE(enterDataDirectory(dir.path() + "/blocked/quaverly", reason));
    EXPECT_NE(reason.find("blocked"), std::string::npos) << reason;
    EXPECT_FALSE(enterDataDirectory("", reason));
    ASSERT_EQ(::chdir(here), 0);
}
