// The drivers' pure parts: what mpg123 and mpv say read as facts, the
// player's own error line without its source location, which driver a
// player program and its parameters get, and the volume mpv is given.
#include "player/mpg123_replies.h"
#include "player/mpv_replies.h"
#include "player/player_driver.h"
#include "player/player_driver_choice.h"

#include <QJsonArray>
#include <QString>

#include <gtest/gtest.h>

namespace {

// Samples per frame follow from the MPEG version and layer fields: version 1.0, layer 3 gives 1152
// and version 2.0, layer 3 gives 576.
TEST(Mpg123Replies, TheLinesOfOneTrackReadAsTheirFacts)
{
    using Kind = Mpg123Reply::Kind;
    EXPECT_EQ(parseMpg123Line("@R MPG123 (ThOr) v10").kind, Kind::Banner);
    EXPECT_EQ(parseMpg123Line("@silence").kind, Kind::Silence);
    const Mpg123Reply stream = parseMpg123Line("@S 1.0 3 44100 Joint-Stereo 2 417 2 0 0 0 128 0 0");
    EXPECT_EQ(stream.kind, Kind::Stream);
    EXPECT_EQ(stream.sampleRate, 44100);
    EXPECT_EQ(stream.samplesPerFrame, 1152);
    EXPECT_EQ(parseMpg123Line("@S 2.0 3 22050 Mono 0 200 1 0 0 0 32 0 0").samplesPerFrame, 576);
    const Mpg123Reply sample = parseMpg123Line("@SAMPLE 58799 352800");
    EXPECT_EQ(sample.kind, Kind::Sample);
    EXPECT_EQ(sample.samples, 58799);
    EXPECT_EQ(sample.totalSamples, 352800);
    EXPECT_EQ(parseMpg123Line("@J 114").frame, 114);
    EXPECT_EQ(parseMpg123Line("@P 1").state, 1);
    EXPECT_DOUBLE_EQ(parseMpg123Line("@F 143 7462 3.74 194.93").seconds, 3.74);
    // As the expected text shows, the control byte in the path comes out as a space.
    const Mpg123Reply error = parseMpg123Line("@E Error opening stream: /m/\x1b[2Jx.mp3");
    EXPECT_EQ(error.kind, Kind::Error);
    EXPECT_EQ(error.text, "Error opening stream: /m/ [2Jx.mp3");
}

// Lines with missing fields, negative numbers, trailing characters, an unknown state such as 7,
// layer 9, a sample rate of 0, or a space after '@' all give Garbage.
TEST(Mpg123Replies, MalformedLinesAreGarbageAndNothingOfThemIsTaken)
{
    for (const char* line : {"", "hello", "@P", "@P 7", "@P -1", "@P 1x", "@SAMPLE 1", "@SAMPLE -5 10",
                             "@SAMPLE a b", "@J", "@J -3", "@S 1.0 9 44100", "@S 1.0 3 0", "@S",
                             "@F 1 2 x 4", "@x", "@", "@ P 1"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(parseMpg123Line(line).kind, Mpg123Reply::Kind::Garbage);
    }
}

// Per the cases, a bracketed location at the start, or after a leading "main: ", is removed
// together with the "error: " after it; brackets anywhere else stay.
TEST(Mpg123Replies, TheSourceLocationIsTakenOffAnErrorLineAndNothingElse)
{
    const struct {
        const char* line;
        const char* plain;
    } cases[] = {
        {"[src/streamdump.c:stream_open():600] error: failed to open file: /m/a.mp3: No such file",
         "failed to open file: /m/a.mp3: No such file"},
        {"main: [src/mpg123.c:check_fatal_output():334] error: out123 error 3: failure loading driver module",
         "out123 error 3: failure loading driver module"},
        {"[0:01] Decoding of x.mp3 finished.", "[0:01] Decoding of x.mp3 finished."},
        {"a [b:c()] d", "a [b:c()] d"},  // not at the start
        {"plain words", "plain words"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutSourceLocation(c.line), c.plain);
}

// A line end or NUL in the text would split or cut the one-line command; blanks at the ends and
// bytes above 0x7F are allowed.
TEST(Mpg123Replies, ACommandHoldingALineEndOrNulIsRefused)
{
    EXPECT_TRUE(fitsOneMpg123Command(" /m/ lead and trail \xff .mp3 "));
    EXPECT_FALSE(fitsOneMpg123Command("/m/a\nQUIT.mp3"));
    EXPECT_FALSE(fitsOneMpg123Command("/m/a\r.mp3"));
    EXPECT_FALSE(fitsOneMpg123Command(std::string("/m/a\0b.mp3", 10)));
}

TEST(MpvReplies, RepliesAndEventsReadAsTheirFacts)
{
    const MpvMessage position = parseMpvLine(R"({"data":3.901794,"request_id":5,"error":"success"})");
    EXPECT_EQ(position.kind, MpvMessage::Kind::Reply);
    EXPECT_EQ(position.requestId, 5);
    EXPECT_TRUE(position.success);
    EXPECT_DOUBLE_EQ(position.number.value_or(0), 3.901794);
    const MpvMessage unavailable = parseMpvLine(R"({"request_id":1,"error":"property unavailable"})");
    EXPECT_EQ(unavailable.kind, MpvMessage::Kind::Reply);
    EXPECT_FALSE(unavailable.success);
    // A boolean reply is read into flag, just as a numeric one is read into number.
    EXPECT_EQ(parseMpvLine(R"({"data":true,"request_id":6,"error":"success"})").flag, true);
    const MpvMessage end = parseMpvLine(
        R"({"event":"end-file","reason":"error","playlist_entry_id":1,"file_error":"unrecognized file format"})");
    EXPECT_EQ(end.kind, MpvMessage::Kind::Event);
    EXPECT_EQ(end.event, "end-file");
    EXPECT_EQ(end.reason, "error");
    EXPECT_EQ(end.fileError, "unrecognized file format");
    // Input that is not a JSON object, a reply whose request_id is a string, and a reply without
    // any request_id are all Garbage.
    for (const char* line : {"", "{", "[1]", "\"x\"", R"({"request_id":"1","error":"success"})",
                             R"({"error":"success"})", "{not json}"})
        EXPECT_EQ(parseMpvLine(line).kind, MpvMessage::Kind::Garbage) << line;
}

TEST(MpvReplies, ACommandIsOneJsonLineWithItsRequestId)
{
    // The JSON is compact, holds the request id, and ends in a newline.
    EXPECT_EQ(mpvCommandLine(7, QJsonArray{QStringLiteral("seek"), 2.5, QStringLiteral("absolute")}),
              "{\"command\":[\"seek\",2.5,\"absolute\"],\"request_id\":7}\n");
}

// Only the exact file names mpg123 and mpv get their drivers, whatever the directory; mpg123
// parameters outside what its driver allows give the plain driver with parametersRefused set.
TEST(DriverChoice, ByTheProgramsFileNameAndMpg123sParameters)
{
    const struct {
        const char* path;
        const char* params;
        DriverKind kind;
        bool refused;
    } cases[] = {
        {"mpg123", "", DriverKind::Mpg123, false},
        {"/usr/bin/mpg123", "-o openal -g 50 --buffer 1024 -q", DriverKind::Mpg123, false},
        {"mpg123", "--output=pulse -a default --no-gapless", DriverKind::Mpg123, false},
        {"mpg123", "-w out.wav", DriverKind::Plain, true},
        {"mpg123", "-k 100", DriverKind::Plain, true},
        {"mpg123", "--loop 3", DriverKind::Plain, true},
        {"mpg123", "-s", DriverKind::Plain, true},
        {"mpg123", "-o", DriverKind::Plain, true},
        {"mpg123", "-o 'a b'", DriverKind::Plain, true},
        {"mpg123", "-o $(x)", DriverKind::Plain, true},
        {"mpv", "--ao=null", DriverKind::Mpv, false},
        {"/opt/mpv/mpv", "", DriverKind::Mpv, false},
        {"mpg321", "", DriverKind::Plain, false},
        {"/usr/bin/mpg123-wrapper", "", DriverKind::Plain, false},
        {"mpv/other", "", DriverKind::Plain, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.params);
        const DriverChoice choice = chooseDriver({c.path, c.params});
        EXPECT_EQ(choice.kind, c.kind);
        EXPECT_EQ(choice.parametersRefused, c.refused);
    }
}

// The volume is 100 times the cube root: 0.125 gives 0.5, then 50; 2.0 gives 100, the same as 1.0.
TEST(DriverChoice, MpvsVolumeIsTheCubeRootSoLoudnessIsLinear)
{
    EXPECT_DOUBLE_EQ(mpvVolumeFor(1.0), 100.0);
    EXPECT_DOUBLE_EQ(mpvVolumeFor(0.125), 50.0);
    EXPECT_DOUBLE_EQ(mpvVolumeFor(0.0), 0.0);
    EXPECT_DOUBLE_EQ(mpvVolumeFor(2.0), 100.0);
}

TEST(DrivenFailure, APlayerThatEndedEarlyFailedWhateverItsExitStatus)
{
    // A track played to its end fails with no text, so the result is empty.
    DriverOutcome played{true, true, true, {}};
    EXPECT_FALSE(drivenFailureText(DriverKind::Mpg123, played, 0, {}));
    DriverOutcome early{true, false, true, {}};
    EXPECT_EQ(drivenFailureText(DriverKind::Mpv, early, 0, {}), "the player ended before the end of the track");
    // A non-zero exit status gives an empty text here; per the existing comment, that status tells
    // the failure itself.
    EXPECT_EQ(drivenFailureText(DriverKind::Mpv, early, 137, {}), "");  // the exit status tells it
    DriverOutcome noBanner{true, false, false, {}};
    EXPECT_EQ(drivenFailureText(DriverKind::Mpg123, noBanner, 255, {}), "no audio output could be opened");
    // The player's own error line is given with its source location removed.
    EXPECT_EQ(drivenFailureText(DriverKind::Mpg123, noBanner, 1,
                                "[src/mpg123.c:main():1000] error: unknown option --bogus"),
              "unknown option --bogus");
    DriverOutcome told{true, false, true, "not an MPEG audio file"};
    // A reason the player gave comes before whatever it wrote on its error output.
    EXPECT_EQ(drivenFailureText(DriverKind::Mpg123, told, 0, "[0:01] Decoding of x.mp3 finished."),
              "not an MPEG audio file");
}

}  // namespace
