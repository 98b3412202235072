// Outside text cannot reorder the text around it: a title that spoofs its
// ending with a right-to-left override ("Innocent<RLO>gnp.exe<PDF>", shown
// as "Innocentexe.png" where the override works) comes out of the status
// line, the list item, the notification and the media controls' metadata
// as exactly the strings below, while the stored name stays byte for byte.
#include "facts/id3v2_builder.h"
#include "support/main_dialog_fixture.h"

#include "facts/track_facts_reader.h"
#include "player/display_text.h"
#include "player/media_state.h"
#include "playlist/file_entry.h"
#include "shell/desktop_notifications.h"
#include "shell/mpris_service.h"
#include "shell/track_notifications.h"

namespace {

// The override and its pop sit around "gnp.exe", which is stored in logical order; only a display
// that honours the override reverses it.
const std::string SPOOF = "Innocent\u202Egnp.exe\u202C";
const std::string ISOLATED = "\u2068Innocentgnp.exe\u2069";  // FSI ... PDI, the override gone
// The same text with both controls dropped and nothing wrapped around it, which is what
// BidiGuard::ControlsRemoved gives for SPOOF.
const std::string PLAIN = "Innocentgnp.exe";

// Each case goes through shownOutsideText twice: once in its default mode and once with
// BidiGuard::ControlsRemoved.
TEST(OutsideText, BidiControlsAreRemovedAndRightToLeftTextIsolated)
{
    // isolated is what the default mode must give, and controlsRemoved what ControlsRemoved must
    // give.
    const struct {
        const char* name;
        std::string text;
        std::string isolated;
        std::string controlsRemoved;
    } cases[] = {
        {"override", SPOOF, ISOLATED, PLAIN},
        {"left-to-right only", "Morning Tone 2", "Morning Tone 2", "Morning Tone 2"},
        {"accents", "Caf\u00e9 \u00d6", "Caf\u00e9 \u00d6", "Caf\u00e9 \u00d6"},
        {"Hebrew", "\u05e9\u05dc\u05d5\u05dd 1", "\u2068\u05e9\u05dc\u05d5\u05dd 1\u2069",
         "\u05e9\u05dc\u05d5\u05dd 1"},
        {"Arabic digits", "Track \u0663", "\u2068Track \u0663\u2069", "Track \u0663"},
        {"a stray isolate end", "a\u2069b", "\u2068ab\u2069", "ab"},
        {"an unended isolate and embedding", "\u2067x\u202By", "\u2068xy\u2069", "xy"},
        {"a right-to-left mark stays inside", "a\u200fb", "\u2068a\u200fb\u2069", "a\u200fb"},
        {"bytes that are no UTF-8", "a\xFF\xC0z", "a\xFF\xC0z", "a\xFF\xC0z"},
        {"empty", "", "", ""},
    };
    // In these cases, purely left-to-right text comes back unchanged in both modes. Text holding a
    // right-to-left letter or a removed control comes back wrapped in an isolate by default. The
    // right-to-left mark is kept, and bytes that are not UTF-8 come back as they went in.
    for (const auto& c : cases) {
        // SCOPED_TRACE puts the case's name in any failure message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownOutsideText(c.text), c.isolated);
        EXPECT_EQ(shownOutsideText(c.text, BidiGuard::ControlsRemoved), c.controlsRemoved);
    }
}

// A record whose only spoofed part is the tag title; its six-second length is what the
// notification body shows as "0:06".
NowPlaying spoofedTrack()
{
    NowPlaying track;
    track.index = 0;
    track.entryId = 1;
    track.fileName = "a.mp3";
    track.fullPath = "/music/a.mp3";
    track.facts.title = SPOOF;
    track.facts.artist = "Quaverly Band";
    track.facts.length = std::chrono::seconds(6);
    return track;
}

TEST(OutsideText, EveryViewShowsTheSpoofedTitleInItsPlace)
{
    const NowPlaying track = spoofedTrack();
    TransportState state;
    state.mode = PlayMode::Single;
    state.track = track;
    state.session = 1;
    // Setting started to the same now that statusText gets means no time has elapsed.
    const PlayClock::time_point now = PlayClock::now();
    state.time.started = now;
    // The artist has no right-to-left text, so only the title is wrapped.
    EXPECT_EQ(statusText(state, now), "Playing \"a.mp3\" (Quaverly Band \u2013 " + ISOLATED + ")...")
        << "the status line";

    // With the facts cleared, the status line names the file, and here the spoofed name is shown
    // isolated.
    NowPlaying byFileName = track;
    byFileName.fileName = SPOOF;
    byFileName.facts = {};
    TransportState starting;
    starting.mode = PlayMode::Single;
    starting.track = byFileName;
    EXPECT_EQ(statusText(starting, now), "Playing \"" + ISOLATED + "\"...") << "the status line, a file name";
    // On a failure, the quoted name is isolated, and the message is wrapped as a whole with its
    // controls dropped inside it.
    state.failure = PlayerFailure{SPOOF, 1, "cannot open " + SPOOF};
    EXPECT_EQ(statusText(state, now), "Could not play \"" + ISOLATED + "\": \u2068cannot open " + PLAIN + "\u2069")
        << "the status line, a failure";

    EXPECT_EQ(notificationTitle(track), ISOLATED) << "the notification's title";
    // The body comes out the same with markup on and off.
    for (bool markup : {false, true})
        EXPECT_EQ(trackNotificationBody(SPOOF, std::chrono::seconds(6), markup).toStdString(), ISOLATED + "\n0:06")
            << "the notification body";

    MediaState media;
    media.status = PlaybackStatus::Playing;
    media.track = track;
    // The media controls' metadata gets the ControlsRemoved form (PLAIN) and no isolate.
    const QVariantMap metadata = mprisMetadata(media);
    EXPECT_EQ(metadata.value("xesam:title").toString().toStdString(), PLAIN)
        << "xesam:title, the title alone, controls removed and no isolate";
    media.track.facts.artist = SPOOF;
    media.track.facts.album = SPOOF;
    const QVariantMap spoofedArtist = mprisMetadata(media);
    // xesam:artist is a list with one string in it, and the album is cleaned in the same way.
    EXPECT_EQ(spoofedArtist.value("xesam:artist").toStringList(), QStringList{QString::fromStdString(PLAIN)});
    EXPECT_EQ(spoofedArtist.value("xesam:album").toString().toStdString(), PLAIN);
    EXPECT_EQ(spoofedArtist.value("xesam:title").toString().toStdString(), PLAIN);
}

class OutsideTextInTheList : public MainDialogTest {};

TEST_F(OutsideTextInTheList, TheListItemIsolatesTheTagAndTheStoredNamesStayAsTheyCame)
{
    // A file whose tag holds the spoofed title, and one whose name is spoofed.
    const std::string tagged = dir.file("tagged.mp3");
    // The TIT2 frame, the title frame, holds SPOOF, so the title the list shows comes from the tag
    // and not from the file name.
    id3test::writeFile(tagged, id3test::Tag{4, 0, "", {{"TIT2", id3test::text(3, SPOOF)}}});
    const std::string spoofName = "x" + SPOOF + ".mp3";
    // "not audio" gives no tag to read, so this entry's list item stays its file name.
    writeFile(spoofName, "not audio");
    withMainDialog([&] {
        EntryRefusals refusals;
        addFileEntries({{dir.path() + "/", "tagged.mp3"}, {dir.path() + "/", spoofName}}, refusals);
        EXPECT_TRUE(refusals.empty());
        // The tag title reaches the list only once the facts reader has read it, which is why this
        // step waits.
        EXPECT_TRUE(gui::waitUntil([&] { return listItem(0) == ISOLATED; }, 10000))
            << "the list shows " << testing::PrintToString(listItems());
        // Once the reader is done and its notices handled, no tag name is to come.
        ASSERT_TRUE(trackFactsReader().waitUntilIdle(std::chrono::seconds(10)));
        ASSERT_TRUE(gui::waitUntilPostedHandled());
        // The list item shows the file name, extension included, with its controls dropped and the
        // whole name isolated.
        EXPECT_EQ(listItem(1), "\u2068xInnocentgnp.exe.mp3\u2069");
        select(1);
        EXPECT_EQ(text(ID_FILENAME), "\u2068xInnocentgnp.exe.mp3\u2069");
        // Only what is shown is changed; the stored name and the full path keep the control bytes.
        EXPECT_EQ(playlist.fileName[1], spoofName) << "the stored name is untouched";
        EXPECT_EQ(playlist.entry(1).fullPath(), dir.path() + "/" + spoofName);
    });
}

}  // namespace
