// Track facts from real MP3 files: names from ID3v2 and ID3v1 tags, and
// lengths checked against the length mpg123 itself decodes, for constant and
// variable bit rates, MPEG-2 and 2.5, cut-off and damaged files; files that
// are not audio or not there give no length and no crash.
#include "facts/sample_tracks.h"

#include "facts/mpeg_audio_length.h"
#include "facts/track_facts.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

using std::chrono::milliseconds;

TEST(TrackFacts, NamesAndLengthsAgreeWithTheTagsAndWithMpg123)
{
    // no-ending has no extension yet must give the same names as id3v2.mp3.
    const struct {
        const char* file;
        const char* title;
        const char* artist;
        const char* album;
    } cases[] = {
        {"id3v2.mp3", "Morning Tone", "Quaverly Band", "First Light"},
        {"id3v1.mp3", "Old Style", "Tagger", "Album One"},
        {"title-only.mp3", "Just A Title", "", ""},
        {"untagged.mp3", "", "", ""},
        {"vbr-no-xing.mp3", "", "", ""},
        {"vbr-xing.mp3", "", "", ""},
        {"mpeg2.mp3", "", "", ""},
        {"mpeg25.mp3", "", "", ""},
        {"truncated.mp3", "", "", ""},
        {"junk-skipped.mp3", "", "", ""},
        {"junk-ends.mp3", "", "", ""},
        {"no-ending", "Morning Tone", "Quaverly Band", "First Light"},
        {"utf8.mp3", "Caf\u00e9 Noir", "\u00d6rch\u00e9stra", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = SampleTracks::path(c.file);
        const std::optional<double> decoded = mp3::decodedSeconds(path, SampleTracks::path("report.txt"));
        ASSERT_TRUE(decoded) << "mpg123 decodes it";
        const std::optional<TrackFacts> facts = readTrackFacts(path);
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->title, c.title);
        EXPECT_EQ(facts->artist, c.artist);
        EXPECT_EQ(facts->album, c.album);
        ASSERT_TRUE(facts->length);
        // length is in milliseconds. The 1 % margin scales with the file, e.g. 0.0603 s for a 6.03
        // s decode.
        const double seconds = double(facts->length->count()) / 1000.0;
        EXPECT_NEAR(seconds, *decoded, *decoded * 0.01) << "within 1 % of the decoded length";
    }
}

TEST(TrackFacts, TheVariableRateFileWithoutXingHeaderIsMeasuredWhole)
{
    // 6.03 s of sound; an estimate from the first frame's bit rate says a
    // fraction of that.
    const std::optional<MpegAudioLength> length = mpegAudioLength(SampleTracks::path("vbr-no-xing.mp3"));
    // Measured whole, samples / sampleRate must land within 0.01 s of the decode.
    ASSERT_TRUE(length);
    EXPECT_EQ(length->sampleRate, 44100u);
    const std::optional<double> decoded =
        mp3::decodedSeconds(SampleTracks::path("vbr-no-xing.mp3"), SampleTracks::path("report.txt"));
    ASSERT_TRUE(decoded);
    EXPECT_NEAR(double(length->samples) / 44100.0, *decoded, 0.01) << "mpg123 reports hundredths";
}

TEST(TrackFacts, FilesThatAreNotAudioHaveNoLength)
{
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"text.mp3", ""},
        {"noise.mp3", ""},
        {"tagged-noise.mp3", "Quaverly Band \u2013 Morning Tone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // mpg123 and readTrackFacts must agree the file holds no audio.
        ASSERT_FALSE(mp3::decodedSeconds(SampleTracks::path(c.file), SampleTracks::path("report.txt")))
            << "mpg123 plays nothing of it either";
        // tagged-noise.mp3 has no length yet still gives a tag name, so tags are read even where
        // no audio is found.
        const std::optional<TrackFacts> facts = readTrackFacts(SampleTracks::path(c.file));
        ASSERT_TRUE(facts) << "the file is there";
        EXPECT_FALSE(facts->length);
        EXPECT_EQ(tagName(*facts), c.name);
    }
}

TEST(TrackFacts, WhatCannotBeReadGivesNothingAndNeverBlocks)
{
    const std::string fifo = SampleTracks::path("fifo.mp3");
    // A FIFO with no writer: a plain blocking open for reading would wait for one.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string empty = SampleTracks::path("empty.mp3");
    SampleTracks::write("empty.mp3", "");
    EXPECT_FALSE(readTrackFacts(SampleTracks::path("missing.mp3")));
    // A directory exists but gives no facts either.
    EXPECT_FALSE(readTrackFacts(SampleTracks::dir()));
    EXPECT_FALSE(readTrackFacts(fifo)) << "a FIFO with no writer is not waited on";
    const std::optional<TrackFacts> facts = readTrackFacts(empty);
    ASSERT_TRUE(facts);
    // An empty file exists, so facts come back, equal to a default TrackFacts: no names and no
    // length.
    EXPECT_EQ(*facts, TrackFacts{});
}

// Tags come through a module loaded at the first read: without it a track
// still has its length, no tags, and the user is told once.
TEST(TrackFacts, WithoutTheTagModuleLengthsAreStillRead)
{
    // The module path names no file, so loading fails at the first read.
    TagReader missing(SampleTracks::path("no-such-module.so"));
    testing::internal::CaptureStderr();
    for (const char* file : {"id3v2.mp3", "no-ending"}) {
        SCOPED_TRACE(file);
        const std::optional<TrackFacts> facts = readTrackFactsWith(SampleTracks::path(file), missing);
        ASSERT_TRUE(facts);
        EXPECT_TRUE(facts->length);
        EXPECT_EQ(tagName(*facts), "");
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Quaverly: cannot load the tag reader ("), std::string::npos) << said;
    // One newline across both files: the failure is reported once, not on every read.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    // A library that is not the module is no module either.
    TagReader other("libm.so.6");
    testing::internal::CaptureStderr();
    // libm loads, but it is not the tag module, so no tags come back. The captured warning is
    // thrown away.
    const std::optional<TrackFacts> facts = readTrackFactsWith(SampleTracks::path("id3v2.mp3"), other);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->length);
    EXPECT_EQ(tagName(*facts), "");
}

TEST(TrackFacts, TagNameJoinsArtistAndTitleWithAnEnDash)
{
    // A title alone names the track, while an artist without a title gives no name at all.
    const struct {
        const char* title;
        const char* artist;
        const char* name;
    } cases[] = {
        {"Morning Tone", "Quaverly Band", "Quaverly Band \u2013 Morning Tone"},
        {"Morning Tone", "", "Morning Tone"},
        {"", "Quaverly Band", ""},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tagName(TrackFacts{c.title, c.artist, "", std::nullopt}), c.name) << c.title << "/" << c.artist;
}

TEST(TrackFacts, DurationsShowMinutesAndSecondsAndHoursFromAnHourOn)
{
    // 999 ms shows 0:00, so seconds are cut, not rounded. 36,061,000 ms is 10 h 1 min 1 s, and −5
    // ms shows 0:00.
    const struct {
        long long ms;
        const char* shown;
    } cases[] = {
        {0, "0:00"}, {999, "0:00"}, {6030, "0:06"}, {245000, "4:05"}, {3599999, "59:59"},
        {3600000, "1:00:00"}, {36061000, "10:01:01"}, {-5, "0:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDuration(milliseconds(c.ms)), c.shown) << c.ms;
}

}  // namespace
