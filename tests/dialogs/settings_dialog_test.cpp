// The settings dialog on the real widgets, opened from the main dialog's
// Settings... button: Ok puts the fields into the running record, Save puts
// them into "quaverly.ini", Cancel does neither.
#include "dialog_fixture.h"

#include <QMessageBox>

#include "support/file_permissions.h"
#include "support/small_file_system.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <variant>
#include <vector>

namespace {

// Closes every error box as it opens, noting what it said.
class ErrorBoxes {
public:
    ErrorBoxes()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(gui::topLevelTitled("Error!"));
            if (!box)
                return;
            texts_.push_back(box->text().toStdString());
            box->buttons().first()->click();
        });
        timer_.start(5);
    }
    std::vector<std::string> texts() const { return texts_; }

private:
    QTimer timer_;
    std::vector<std::string> texts_;
};

constexpr const char* SETTINGS_TITLE = "Settings...";
constexpr const char* SCRATCH = "quaverly.i$$";
constexpr const char* INI = "quaverly.ini";

// What start-up read, and the file it came from (LF line ends, and a fourth
// line, so that a file written anew is told apart from the old one).
constexpr const char* OLD_INI = "old/player\n-o\n1500\nextra\n";

class SettingsDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        startFresh();
    }

    static void startFresh()
    {
        resetState();
        setRecord("old/player", "-o", 1500);
        putFile(INI, OLD_INI);
        std::filesystem::remove(SCRATCH);
    }

    static void setRecord(const std::string& path, const std::string& params, std::int32_t delay)
    {
        std::lock_guard guard(settingsLock());
        settings.playerPath = path;
        settings.playerParams = params;
        settings.logoDelayMs = delay;
    }

    static void withSettings(std::function<void(HWND)> step)
    {
        withMainDialog([&] { withDialog(ID_SETTINGS, SETTINGS_TITLE, step); });
    }

    static std::string playerPath() { return playerSettingsSnapshot().playerPath; }
    static std::string playerParams() { return playerSettingsSnapshot().playerParams; }
};

TEST_F(SettingsDialogTest, OpensWithTheSettingsAndCancelKeepsEverything)
{
    withSettings([](HWND dialog) {
        EXPECT_EQ(itemText(dialog, ID_SETDLG_PATH), "old/player");
        EXPECT_EQ(itemText(dialog, ID_SETDLG_PARAMS), "-o");
        EXPECT_TRUE(settingsChanged);
        EXPECT_EQ(fileBytes(SCRATCH), "old/player\r\n-o\r\n1500\r\n");
        retype(dialog, ID_SETDLG_PATH, "new/player");
        press(dialog, ID_SETDLG_CANCEL);
    });
    EXPECT_EQ(playerPath(), "old/player");
    EXPECT_EQ(playerParams(), "-o");
    EXPECT_EQ(fileBytes(INI), OLD_INI);
    EXPECT_EQ(fileBytes(SCRATCH), "new/player\r\n-o\r\n1500\r\n");
}

// One step a user takes in the dialog: a button, or new text for a field.
struct Press {
    ULONG id;
};
struct Retype {
    ULONG id;
    const char* text;
};
using Step = std::variant<Press, Retype>;

TEST_F(SettingsDialogTest, OkAndSaveEachDoTheirOwnPart)
{
    const std::string savedOld = "old/player\r\n-o\r\n1500\r\n";
    const struct {
        const char* name;
        std::vector<Step> steps;  // the last one closes the dialog
        const char* path;         // the running record afterwards
        const char* params;
        std::string ini;
        bool scratchLeft;
    } cases[] = {
        {"Ok without typing", {Press{ID_SETDLG_OK}}, "old/player", "-o", OLD_INI, false},
        {"Save without typing",
         {Press{ID_SETDLG_SAVE}, Press{ID_SETDLG_CANCEL}}, "old/player", "-o", savedOld, false},
        {"change and Ok", {Retype{ID_SETDLG_PATH, "new/player"}, Press{ID_SETDLG_OK}},
         "new/player", "-o", OLD_INI, false},
        {"change, Save and Ok",
         {Retype{ID_SETDLG_PATH, "new/player"}, Press{ID_SETDLG_SAVE}, Press{ID_SETDLG_OK}},
         "old/player", "-o", "new/player\r\n-o\r\n1500\r\n", false},
        {"change, Save, change and Ok",
         {Retype{ID_SETDLG_PATH, "new/player"}, Press{ID_SETDLG_SAVE},
          Retype{ID_SETDLG_PARAMS, "-q"}, Press{ID_SETDLG_OK}},
         "new/player", "-q", "new/player\r\n-o\r\n1500\r\n", false},
        {"a second Save with no change between",
         {Retype{ID_SETDLG_PATH, "new/player"}, Press{ID_SETDLG_SAVE}, Press{ID_SETDLG_SAVE},
          Press{ID_SETDLG_CANCEL}},
         "old/player", "-o", "new/player\r\n-o\r\n1500\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        withSettings([&](HWND dialog) {
            for (const Step& step : c.steps) {
                if (auto* p = std::get_if<Press>(&step))
                    press(dialog, p->id);
                else if (auto* r = std::get_if<Retype>(&step))
                    retype(dialog, r->id, r->text);
            }
        });
        EXPECT_EQ(playerPath(), c.path);
        EXPECT_EQ(playerParams(), c.params);
        EXPECT_EQ(fileBytes(INI), c.ini);
        EXPECT_EQ(fileBytes(SCRATCH).has_value(), c.scratchLeft);
    }
}

// Save after the scratch file failed has nothing whole to put in place of
// the settings file: it keeps the file and says why.
TEST_F(SettingsDialogTest, AScratchFileThatCannotBeCreatedIsReportedAndSaveKeepsTheFileAndSaysWhy)
{
    setRecord("old/player", "", 1500);  // only the path fills a field: one report at opening
    std::filesystem::create_directory(SCRATCH);
    ErrorBoxes boxes;
    withSettings([&](HWND dialog) {
        EXPECT_EQ(boxes.texts().size(), 1u);
        press(dialog, ID_SETDLG_SAVE);
        press(dialog, ID_SETDLG_OK);
    });
    const std::vector<std::string> reports = boxes.texts();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], "Couldn't open file quaverly.i$$ for w+t.\n0");
    EXPECT_EQ(reports[1], "The settings could not be saved to quaverly.ini\n"
                          "(quaverly.i$$ could not be written: Is a directory).\n"
                          "The file was left as it was.");
    EXPECT_EQ(fileBytes(INI), OLD_INI);
    EXPECT_EQ(playerPath(), "old/player");
    EXPECT_TRUE(std::filesystem::is_directory(SCRATCH));
}

// Save replaces the settings file the way every kept file is replaced: a
// link stays a link, and a Save that cannot replace the file says so and
// leaves it byte for byte.
TEST_F(SettingsDialogTest, SaveKeepsALinkAndAFailedSaveIsToldWithTheFileKept)
{
    std::filesystem::remove(INI);
    std::filesystem::create_directory("conf");
    putFile("conf/quaverly.ini", OLD_INI);
    std::filesystem::create_symlink("conf/quaverly.ini", INI);
    withSettings([](HWND dialog) {
        press(dialog, ID_SETDLG_SAVE);
        press(dialog, ID_SETDLG_CANCEL);
    });
    EXPECT_TRUE(std::filesystem::is_symlink(INI));
    EXPECT_EQ(fileBytes("conf/quaverly.ini"), "old/player\r\n-o\r\n1500\r\n");
    EXPECT_FALSE(fileBytes(SCRATCH));

    putFile("conf/quaverly.ini", OLD_INI);
    ErrorBoxes boxes;
    withSettings([](HWND dialog) {
        ::chmod("conf", 0555);
        {
            PermissionsEnforced enforced;
            press(dialog, ID_SETDLG_SAVE);
        }
        ::chmod("conf", 0755);
        press(dialog, ID_SETDLG_CANCEL);
    });
    const std::vector<std::string> reports = boxes.texts();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "The settings could not be saved to quaverly.ini\n(Permission denied).\n"
                          "The file was left as it was.");
    EXPECT_EQ(fileBytes("conf/quaverly.ini"), OLD_INI);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("conf"), {}), 1);
}

// Save on a full disk: the box says why, and the settings file and the
// folder are as they were (no new file left behind), whether the disk was
// full before the dialog wrote its scratch file or only at Save.
TEST_F(SettingsDialogTest, SaveOnAFullDiskIsToldWithItsReasonAndKeepsTheFile)
{
    const struct {
        const char* name;
        bool fullAtOpening;
        const char* saveReport;
    } cases[] = {
        {"full before the dialog opens", true,
         "The settings could not be saved to quaverly.ini\n"
         "(quaverly.i$$ could not be written: No space left on device).\nThe file was left as it was."},
        {"full only at Save", false,
         "The settings could not be saved to quaverly.ini\n"
         "(No space left on device).\nThe file was left as it was."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        const std::string home = std::filesystem::current_path();
        SmallFileSystem disk(home + "/disk");
        if (!disk.mounted())
            GTEST_SKIP() << "no small file system to fill: " << disk.why();
        std::filesystem::current_path(home + "/disk");
        putFile(INI, OLD_INI);
        if (c.fullAtOpening) {
            ASSERT_TRUE(disk.fill());
        }
        ErrorBoxes boxes;
        withSettings([&](HWND dialog) {
            if (!c.fullAtOpening) {
                EXPECT_EQ(fileBytes(SCRATCH), "old/player\r\n-o\r\n1500\r\n");
                ASSERT_TRUE(disk.fill());
            }
            retype(dialog, ID_SETDLG_PATH, "new/player");
            press(dialog, ID_SETDLG_SAVE);
            press(dialog, ID_SETDLG_CANCEL);
        });
        const std::vector<std::string> reports = boxes.texts();
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), c.saveReport);
        for (size_t i = 0; i + 1 < reports.size(); ++i)  // the scratch file's own reports
            EXPECT_EQ(reports[i], "Couldn't open file quaverly.i$$ for w+t.\n0");
        EXPECT_EQ(fileBytes(INI), OLD_INI);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"filler", SCRATCH, INI}));
        std::filesystem::current_path(home);
    }
}

TEST_F(SettingsDialogTest, SaveWritesTheLogoDelayBackUnsigned)
{
    setRecord("old/player", "-o", -5);
    withSettings([](HWND dialog) {
        press(dialog, ID_SETDLG_SAVE);
        press(dialog, ID_SETDLG_CANCEL);
    });
    EXPECT_EQ(fileBytes(INI), "old/player\r\n-o\r\n4294967291\r\n");
    Settings read;
    readSettingsFile(INI, read, true);
    EXPECT_EQ(read.logoDelayMs, -5);
}

// The fields hold no more than the settings file reads back whole, so what
// was typed is what Ok keeps and what Save writes is what the next start
// reads, the logo delay included.
TEST_F(SettingsDialogTest, TheFieldsKeepWhatTheFileReadsBack)
{
    const std::string longPath(300, 'p');
    const std::string longParams(120, 'q');
    withSettings([&](HWND dialog) {
        retype(dialog, ID_SETDLG_PATH, QString::fromStdString(longPath));
        retype(dialog, ID_SETDLG_PARAMS, QString::fromStdString(longParams));
        EXPECT_EQ(itemText(dialog, ID_SETDLG_PATH), longPath.substr(0, 254));
        EXPECT_EQ(itemText(dialog, ID_SETDLG_PARAMS), longParams.substr(0, 98));
        press(dialog, ID_SETDLG_SAVE);
        retype(dialog, ID_SETDLG_PATH, QString::fromStdString(longPath));  // the scratch file again
        press(dialog, ID_SETDLG_OK);
    });
    EXPECT_EQ(playerPath(), longPath.substr(0, 254));
    EXPECT_EQ(playerParams(), longParams.substr(0, 98));
    Settings next;
    readSettingsFile(INI, next, true);
    EXPECT_EQ(next.playerPath, longPath.substr(0, 254));
    EXPECT_EQ(next.playerParams, longParams.substr(0, 98));
    EXPECT_EQ(next.logoDelayMs, 1500);
}

// A path the field cannot hold whole (only a settings file made by hand has
// one) is not cut by an Ok without typing.
TEST_F(SettingsDialogTest, ALongerPathIsNotCutByOkWithoutTyping)
{
    const std::string longPath(255, 'p');
    setRecord(longPath, "", 1500);
    withSettings([](HWND dialog) { press(dialog, ID_SETDLG_OK); });
    EXPECT_EQ(playerPath(), longPath);
}

TEST_F(SettingsDialogTest, EscAndTheFramesCloseLeaveItOpen)
{
    withSettings([](HWND dialog) {
        expectEscAndCloseLeaveItOpen(dialog, ID_SETDLG_PATH);
        press(dialog, ID_SETDLG_CANCEL);
    });
}

}  // namespace
