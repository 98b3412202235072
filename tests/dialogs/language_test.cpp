// The user's language: run in the C locale and again in English, German and
// French (see CMakeLists.txt). Quaverly's own texts and Qt's file dialog follow the
// locale; the C locale shows the English texts; the window title is the
// same in every language; every button's text fits on its button.
#include "dialog_fixture.h"

#include "platform/pm/controls.h"

#include "player/playback.h"
#include "player/transport.h"
#include "playlist/playlist_drop.h"
#include "playlist/playlist_store.h"
#include "resources/texts.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QStyle>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Texts {
    const char* language;  // QLocale::system().name(), up to its country
    const char* playList;
    const char* settings;
    const char* addFiles;
    const char* idleStatus;
    const char* addFileTitle;     // the file dialog Add file(s) opens
    const char* fileNameLabel;    // Qt's own, in its file dialog
    const char* cancel;           // Qt's own, in its file dialog, without its mnemonic
    const char* noSongName;
    const char* playing;          // the status line for the file "Edit %2.mp3" without a song name
};

const Texts kEnglish{"C", "Play list", "Settings...", "Add file(s)",
                     "Quaverly v0.5 - (c) 2026 the Quaverly developers, free software", "Add file...",
                     "File &name:", "Cancel", "No songname entered", "Playing \"Edit %2.mp3\"..."};

const Texts kTexts[] = {
    kEnglish,
    {"en", kEnglish.playList, kEnglish.settings, kEnglish.addFiles, kEnglish.idleStatus, kEnglish.addFileTitle,
     kEnglish.fileNameLabel, kEnglish.cancel, kEnglish.noSongName, kEnglish.playing},
    {"de", "Alle spielen", "Optionen…", "Hinzufügen",
     "Quaverly v0.5 – © 2026 die Entwickler von Quaverly, freie Software", "Dateien hinzufügen…",
     "Datei&name:", "Abbrechen", "Kein Titel eingetragen", "Wiedergabe von „Edit %2.mp3“ …"},
    {"fr", "Lire la liste", "Réglages…", "Ajouter",
     "Quaverly v0.5 – © 2026 les développeurs de Quaverly, logiciel libre", "Ajouter des fichiers…",
     "&Nom de fichier :", "Annuler", "Aucun titre saisi", "Lecture de «\u202fEdit %2.mp3\u202f»…"},
};

const Texts& expectedTexts()
{
    const QString name = QLocale::system().name();
    // A run asked for a language is in it (see gui_main.cpp).
    if (const char* asked = std::getenv("LC_ALL"); asked && std::string(asked) != "C.UTF-8") {
        EXPECT_TRUE(name.startsWith(QString(asked).left(5))) << name.toStdString() << " for " << asked;
    }
    for (const Texts& t : kTexts)
        if (name == t.language || name.startsWith(QString(t.language) + "_"))
            return t;
    ADD_FAILURE() << "no texts for the locale " << name.toStdString();
    return kTexts[0];
}

QString shown(HWND dialog, ULONG id)
{
    auto* button = qobject_cast<QPushButton*>(gui::item(dialog, id));
    return button ? button->text() : QString();
}

// Every button's text fits in the room the style leaves it on the button,
// in the font it is drawn in, which is never much smaller than the
// button's own.
void expectButtonTextsFit(HWND dialog)
{
    QWidget* window = gui::widget(dialog);
    for (QPushButton* b : window->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        auto* button = qobject_cast<pm::PushButtonWidget*>(b);
        ASSERT_TRUE(button);
        QString text = b->text();
        text.remove('&');
        const QFont drawn = button->textFont();
        EXPECT_LE(QFontMetrics(drawn).horizontalAdvance(text), button->textRoom())
            << "\"" << text.toStdString() << "\" does not fit on its button";
        EXPECT_GE(drawn.pointSizeF(), 0.7 * b->font().pointSizeF()) << text.toStdString();
        if (drawn.pointSizeF() < b->font().pointSizeF())
            std::printf("\"%s\" drawn at %.2f of %.2f pt\n", qPrintable(text), drawn.pointSizeF(),
                        b->font().pointSizeF());
    }
}

QFileDialog* visibleFileDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// The program's messages in each language, for the message box tests.
struct Messages {
    const char* language;
    const char* errorTitle;
    const char* unreadable;   // the heading over files given by name that could not be added
    const char* full;         // the heading when the playlist is full
    const char* scratch;      // the settings dialog's scratch file error, before its code
};

const Messages kMessages[] = {
    {"C", "Error!", "These files are missing or cannot be read and were not added:",
     "The playlist is full (100 entries); these files were not added:", "Couldn't open file quaverly.i$$ for w+t.\n"},
    {"en", "Error!", "These files are missing or cannot be read and were not added:",
     "The playlist is full (100 entries); these files were not added:", "Couldn't open file quaverly.i$$ for w+t.\n"},
    {"de", "Fehler!", "Diese Dateien fehlen oder sind nicht lesbar und wurden nicht hinzugefügt:",
     "Die Wiedergabeliste ist voll (100 Einträge); diese Dateien wurden nicht hinzugefügt:",
     "Die Datei quaverly.i$$ konnte nicht zum Schreiben geöffnet werden (w+t).\n"},
    {"fr", "Erreur\u202f!", "Ces fichiers sont introuvables ou illisibles et n’ont pas été ajoutés\u202f:",
     "La liste de lecture est pleine (100 entrées)\u202f; ces fichiers n’ont pas été ajoutés\u202f:",
     "Impossible d’ouvrir le fichier quaverly.i$$ en écriture (w+t).\n"},
};

const Messages& expectedMessages()
{
    const QString name = QLocale::system().name();
    for (const Messages& m : kMessages)
        if (name == m.language || name.startsWith(QString(m.language) + "_"))
            return m;
    ADD_FAILURE() << "no messages for the locale " << name.toStdString();
    return kMessages[0];
}

// Closes every message box as it opens, noting its title and text.
class SeenBoxes {
public:
    struct Box {
        std::string title;
        std::string text;
    };
    SeenBoxes()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    seen_.push_back({box->windowTitle().toStdString(), box->text().toStdString()});
                    box->buttons().first()->click();
                    return;
                }
        });
        timer_.start(5);
    }
    const std::vector<Box>& seen() const { return seen_; }

private:
    QTimer timer_;
    std::vector<Box> seen_;
};

}  // namespace

class LanguageTest : public DialogTest {};

TEST_F(LanguageTest, QuaverlysTextsAreInTheLanguageAndTheTitleStaysTheSame)
{
    const Texts& t = expectedTexts();
    withMainDialog([&] {
        EXPECT_EQ(gui::widget(hwndMain)->windowTitle(), "Quaverly v0.5");
        EXPECT_EQ(shown(hwndMain, ID_PLAYLIST), QString::fromUtf8(t.playList));
        EXPECT_EQ(shown(hwndMain, ID_SETTINGS), QString::fromUtf8(t.settings));
        EXPECT_EQ(shown(hwndMain, ID_ADDFILES), QString::fromUtf8(t.addFiles));
        auto* status = qobject_cast<QLabel*>(gui::item(hwndMain, ID_STATUS));
        ASSERT_TRUE(status);
        EXPECT_EQ(status->text(), QString::fromUtf8(t.idleStatus));
        expectButtonTextsFit(hwndMain);
    });
}

TEST_F(LanguageTest, TheOwnedDialogsButtonsFitInEveryLanguage)
{
    const QString settingsTitle = QString::fromUtf8(expectedTexts().settings);
    withMainDialog([&] {
        addEntry("track.mp3", "", dir.path() + "/");
        select(0);
        withEachOwnedDialog([&](ULONG command, QWidget* w) {
            if (command == ID_SETTINGS) {
                EXPECT_EQ(w->windowTitle(), settingsTitle);
            }
            expectButtonTextsFit(pm::hwndOfWidget(w));
        });
    });
}

TEST_F(LanguageTest, QtsFileDialogIsInTheLanguage)
{
    const Texts& t = expectedTexts();
    withMainDialog([&] {
        bool seen = false;
        gui::when([] { return visibleFileDialog() != nullptr; }, [&] {
            QFileDialog* dialog = visibleFileDialog();
            ASSERT_TRUE(dialog) << "no file dialog";
            seen = true;
            EXPECT_EQ(dialog->windowTitle().toStdString(), t.addFileTitle);
            auto* label = dialog->findChild<QLabel*>("fileNameLabel");
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text().toStdString(), t.fileNameLabel);
            auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
            ASSERT_TRUE(buttons);
            ASSERT_TRUE(buttons->button(QDialogButtonBox::Cancel));
            // Whether the button has a mnemonic depends on the platform's theme.
            EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove('&').toStdString(), t.cancel);
            QMetaObject::invokeMethod(dialog, "reject");
        });
        WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(ID_ADDFILES), 0);
        EXPECT_TRUE(seen);
    });
}

// Names are shown as they are, even one that reads like a text of the
// program; the program's texts around them are in the language.
TEST_F(LanguageTest, NamesStayAsTheyAreAmongTheTranslatedTexts)
{
    const Texts& t = expectedTexts();
    withMainDialog([&] {
        addEntry("Edit %2.mp3", "", dir.path() + "/");
        addEntry("Next", "Stop", dir.path() + "/");
        select(1);
        EXPECT_EQ(text(ID_FILENAME), "Next");
        EXPECT_EQ(text(ID_SONGNAME), "Stop");
        EXPECT_EQ(listItem(1), "Stop");
        select(0);
        EXPECT_EQ(text(ID_FILENAME), "Edit %2.mp3");
        EXPECT_EQ(text(ID_SONGNAME), t.noSongName);
        EXPECT_EQ(playingText(0), t.playing);
        setStatusText(playingText(0).c_str());
        EXPECT_EQ(text(ID_STATUS), t.playing);
    });
}

// The messages in boxes are in the language, each looked up whole; the
// names in them stay as they are, even one that reads like a placeholder.
// In the C and English locales they are the English texts byte for byte.
TEST_F(LanguageTest, MessageBoxesAreInTheLanguageWithTheNamesAsTheyAre)
{
    const Messages& m = expectedMessages();
    const std::string missing = dir.path() + "/gone %1 «x».mp3";
    const std::string refused = dir.path() + "/one too many %2.mp3";
    std::filesystem::create_directory("quaverly.i$$");  // the scratch file cannot be written
    SeenBoxes boxes;
    withMainDialog([&] {
        // A missing file named on the command line or handed over by another launch.
        addFilesAsDropped(hwndMain, {missing});
        EXPECT_TRUE(gui::waitUntil([&] { return boxes.seen().size() >= 1; }));
        // A file that would be one too many.
        for (int i = 0; i < PLAYLIST_CAPACITY; ++i)
            addEntry("track " + std::to_string(i) + ".mp3", "", dir.path() + "/");
        std::ofstream(refused) << "not added";
        addFilesAsDropped(hwndMain, {refused});
        EXPECT_TRUE(gui::waitUntil([&] { return boxes.seen().size() >= 2; }));
        // The settings dialog writes its scratch file as it fills its fields.
        gui::when([&] { return boxes.seen().size() >= 3 && QApplication::activeModalWidget() != nullptr; }, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                WinDismissDlg(pm::hwndOfWidget(w), DID_CANCEL);
        });
        WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(ID_SETTINGS), 0);
    });
    const std::vector<SeenBoxes::Box>& seen = boxes.seen();
    ASSERT_EQ(seen.size(), 3u);
    const std::string shownTitle = QUAVERLY_TITLE;
    const struct {
        std::string title;
        std::string text;
    } expected[] = {
        {shownTitle, std::string(m.unreadable) + "\n  " + missing + "\n"},
        {shownTitle, std::string(m.full) + "\n  " + refused + "\n"},
        {m.errorTitle, std::string(m.scratch) + "0"},
    };
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].title, expected[i].title) << i;
        EXPECT_EQ(seen[i].text, expected[i].text) << i;
    }
}

namespace {

// The fixed start of a pattern: the text before its first placeholder.
std::string patternStart(const char* pattern)
{
    const std::string local = localText(pattern);
    return local.substr(0, local.find("%1"));
}

// The status line shows what happens whole in every language and at every
// font size: a text too long for it is shortened in its middle, so its
// start (the state: playing, paused, an error) and its end stay whole, and
// assistive technology still gets the whole text. The time is in its own
// row, so it is never what is cut.
TEST_F(LanguageTest, TheStatusLineKeepsTheStateAndTheEndWhole)
{
    withMainDialog([&] {
        const std::string song = "The Long Players \u2013 Long VBR Journey Through The Night";
        addEntry("long_vbr_recording_of_the_whole_concert_2026.mp3", song, dir.path() + "/");
        auto* line = dynamic_cast<pm::TextLabel*>(gui::item(hwndMain, ID_STATUS));
        ASSERT_TRUE(line);
        const auto track = [] {
            NowPlaying t;
            t.index = 0;
            t.entryId = playlist.entryId[0];
            t.fileName = playlist.fileName[0];
            t.songName = playlist.songName[0];
            t.facts.length = std::chrono::milliseconds(185000);
            return t;
        }();
        const std::string playingStart = patternStart(QT_TRANSLATE_NOOP("Quaverly", "Playing \"%1\" (%2)..."));
        const std::string pausedStart = patternStart(QT_TRANSLATE_NOOP("Quaverly", "Paused: %1"));
        const std::string failedStart = patternStart(QT_TRANSLATE_NOOP("Quaverly", "Could not play \"%1\": %2"));
        const std::string error = "not an MPEG audio file";
        const struct {
            const char* what;
            std::function<void(TransportState&)> state;
            std::string start;  // shown whole at the line's start
            std::string end;    // shown whole at its end
        } cases[] = {
            {"playing", [&](TransportState& s) { s.mode = PlayMode::PlayAll; s.track = track; s.session = 9;
                                                 s.time.started = PlayClock::now(); },
             playingStart, song},
            {"paused", [&](TransportState& s) { s.paused = true; }, pausedStart + playingStart, song},
            {"failed", [&](TransportState& s) { s = TransportState{};
                                                s.failure = PlayerFailure{track.fileName, 1, error}; },
             failedStart, error},
        };
        bool someCut = false;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            changeTransport(c.state);
            const QString whole = QString::fromStdString(statusText(transportState(), PlayClock::now()));
            EXPECT_EQ(QString::fromStdString(text(ID_STATUS)), whole);
            const QString shown = line->shownText();
            someCut = someCut || shown != whole;
            EXPECT_LE(line->fontMetrics().horizontalAdvance(shown), line->contentsRect().width());
            EXPECT_TRUE(shown.startsWith(QString::fromStdString(c.start))) << shown.toStdString();
            // The end of the text from the last word of the name or error on.
            const QString end = QString::fromStdString(c.end).section(' ', -1);
            EXPECT_TRUE(shown.contains(end) && whole.endsWith(shown.mid(shown.indexOf(end))))
                << shown.toStdString();
            QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(line);
            ASSERT_TRUE(bar);
            EXPECT_EQ(bar->text(QAccessible::Name), whole);
        }
        // A failure says so before it names the file, in every language.
        EXPECT_GE(QString::fromStdString(failedStart).simplified().size(), 5) << failedStart;
        // The texts are long enough to be cut somewhere at every size.
        EXPECT_TRUE(someCut);
        changeTransport([](TransportState& s) { s = TransportState{}; });
    });
}

}  // namespace
