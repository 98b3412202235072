// Tags too large for TagLib: the bounded reader gives what TagLib gives for
// every ID3v2 version, text encoding and flag, a file whose tag holds a
// 16 MB frame (the title itself, or a picture before it), or an APE tag
// with a 16 MB picture, has its facts read without the memory of the
// process that reads them growing with it, and a stream longer than the
// walk is counted to its end.
#include "facts/id3v2_builder.h"
#include "facts/large_tag_checks.h"
#include "facts/sample_tracks.h"

#include "facts/bounded_tags.h"
#include "facts/mpeg_audio_length.h"
#include "facts/track_facts.h"

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using id3test::Frame;
using id3test::Tag;
using id3test::text;
using tagtest::PEAK_BOUND_KIB;
using tagtest::Peak;
using tagtest::texts;
using tagtest::Texts;

// Opens the file, reads its ID3v2 tag header from the descriptor, and passes that header with the
// file's size from fstat to readBoundedTags, keeping only title, artist and album. A file without
// a tag header records a failure and gives empty Texts, and the descriptor is closed either way.
Texts boundedTexts(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    struct stat st {};
    ::fstat(fd, &st);
    Texts result;
    if (const std::optional<id3v2::TagHeader> tag = id3v2::readTagHeader(fd)) {
        const TagTexts read = readBoundedTags(fd, &*tag, std::uint64_t(st.st_size));
        result = {read.title, read.artist, read.album};
    } else {
        ADD_FAILURE() << "no ID3v2 tag header in " << path;
    }
    ::close(fd);
    return result;
}

// Writes each UTF-16 code unit as two bytes, high byte first when bigEndian is set. For example,
// u'A' (0x0041) becomes "\x00\x41" big-endian and "\x41\x00" little-endian. A character outside
// the basic plane is two units and is written as its surrogate pair in order. No byte order mark
// is added, so callers that want one put "\xFF\xFE" or "\xFE\xFF" in front themselves.
std::string utf16(const std::u16string& text, bool bigEndian)
{
    std::string out;
    for (char16_t c : text) {
        const char high = char(c >> 8), low = char(c & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

// Builds the 128-byte ID3v1 trailer: "TAG", then title, artist and album at 30 bytes each, a
// 4-byte year and a 30-byte comment left as NULs, and 255 as the genre byte (3 + 90 + 4 + 30 + 1 =
// 128).
std::string id3v1(const std::string& title, const std::string& artist, const std::string& album)
{
    // Pads with 30 NULs, then cuts to 30 bytes. "V1 Title" (8 bytes) becomes those 8 bytes and 22
    // NULs, and anything longer than 30 bytes is cut.
    auto field = [](const std::string& s) { return (s + std::string(30, '\0')).substr(0, 30); };
    return "TAG" + field(title) + field(artist) + field(album) + std::string(4, '\0') + std::string(30, '\0') +
           char(255);
}

// The peak growth of a fresh process reading path's facts, after a small
// MP3 file has loaded the tag module.
Peak factsPeak(const std::string& path)
{
    return tagtest::factsPeak(SampleTracks::path("id3v2.mp3"), path);
}

// Each case's tag is written in front of the same untagged audio and read twice: once through
// readTrackFacts and once through boundedTexts. It is then padded past TAGLIB_TAG_LIMIT and read
// through readTrackFacts again, which must give the same texts and the untagged file's length.
TEST(BoundedTags, EveryVersionEncodingAndFlagReadsAsTagLibReadsIt)
{
    const std::string title = "Morning Tone", artist = "Quaverly Band", album = "First Light";
    // Builds three Latin-1 text frames (encoding byte 0), using 2.2's three-letter frame names or
    // the four-letter names of 2.3 and 2.4.
    auto plain = [&](int version) {
        const bool v22 = version == 2;
        return std::vector<Frame>{{v22 ? "TT2" : "TIT2", text(0, title)},
                                  {v22 ? "TP1" : "TPE1", text(0, artist)},
                                  {v22 ? "TAL" : "TALB", text(0, album)}};
    };
    // Holds the same text as UTF-8 bytes and as UTF-16 units, so the UTF-16 cases can expect the
    // UTF-8 string back.
    const std::string noteAndUmlaut = "\u00dcn\u00ef \u266a";
    const std::u16string noteAndUmlaut16 = u"\u00dcn\u00ef \u266a";
    // TagLib 1.13 reads two of them against the standard: a group byte as
    // text, and a 2.3 extended header's size as counting itself.
    constexpr bool TAGLIB_AGREES = true, TAGLIB_ERRS = false;
    // A case whose taglib field is TAGLIB_ERRS is still checked through the bounded reader and the
    // large-tag route; only the comparison with TagLib's reading of the small file is left out.
    const struct {
        const char* name;
        Tag tag;
        Texts expected;
        bool taglib = TAGLIB_AGREES;
    } cases[] = {
        {"2.2", {2, 0, "", plain(2)}, {title, artist, album}},
        {"2.3", {3, 0, "", plain(3)}, {title, artist, album}},
        {"2.4", {4, 0, "", plain(4)}, {title, artist, album}},
        {"ISO-8859-1",
         {3, 0, "", {{"TIT2", text(0, "Caf\xE9")}, {"TPE1", text(0, "\xD8rkester")}}},
         {"Caf\u00e9", "\u00d8rkester", ""}},
        {"UTF-16 either order",
         {3, 0, "",
          {{"TIT2", text(1, "\xFF\xFE" + utf16(noteAndUmlaut16, false))},
           {"TPE1", text(1, "\xFE\xFF" + utf16(noteAndUmlaut16, true))},
           {"TALB", text(1, "\xFF\xFE" + utf16(u"\U0001F3B5 notes", false))}}},
         {noteAndUmlaut, noteAndUmlaut, "\U0001F3B5 notes"}},
        {"UTF-16 without byte order mark",
         {3, 0, "", {{"TIT2", text(1, utf16(u"Lost", false))}, {"TPE1", text(0, artist)}}},
         {"", artist, ""}},
        {"UTF-16BE and UTF-8",
         {4, 0, "", {{"TIT2", text(2, utf16(noteAndUmlaut16, true))}, {"TPE1", text(3, noteAndUmlaut)}}},
         {noteAndUmlaut, noteAndUmlaut, ""}},
        {"several values", {4, 0, "", {{"TIT2", text(3, std::string("One\0Two", 7))}}}, {"One Two", "", ""}},
        {"controls and spaces", {4, 0, "", {{"TIT2", text(3, "  Line\nBreak\t ")}}}, {"Line Break", "", ""}},
        {"a long title is cut", {3, 0, "", {{"TIT2", text(0, std::string(3000, 'x'))}}},
         {std::string(1024, 'x'), "", ""}},
        {"whole tag unsynchronised",
         {3, 0x80, "",
          {{"TXXX", text(0, std::string(0x1FE, 'u'))},  // its size ends in 0xFF
           {"TIT2", text(0, "\xFF\xF0x\xFF")},
           {"TPE1", text(0, artist)}}},
         {"\u00ff\u00f0x\u00ff", artist, ""}},
        {"2.2 unsynchronised", {2, 0x80, "", {{"TT2", text(0, "\xFF\xE0!")}, {"TP1", text(0, artist)}}},
         {"\u00ff\u00e0!", artist, ""}},
        {"frame unsynchronised, with its data length",
         {4, 0, "",
          {{"TIT2", id3test::syncSafe(5) + id3test::unsynchronised(text(0, "\xFF\xE0ok")), 0x03},
           {"TPE1", text(0, artist)}}},
         {"\u00ff\u00e0ok", artist, ""}},
        {"grouped frame", {4, 0, "", {{"TIT2", "\x07" + text(3, "Grouped"), 0x40}}}, {"Grouped", "", ""}, TAGLIB_ERRS},
        {"2.3 extended header",
         {3, 0x40, id3test::bigEndian(6, 4) + std::string(6, '\0'), plain(3)},
         {title, artist, album},
         TAGLIB_ERRS},
        {"2.4 extended header", {4, 0x40, id3test::syncSafe(6) + "\x01" + '\0', plain(4)}, {title, artist, album}},
        {"compressed title",
         {3, 0, "", {{"TIT2", id3test::bigEndian(100, 4) + "not zlib", 0x80}, {"TPE1", text(0, artist)}}},
         {"", artist, ""}},
    };
    // The audio is read once. Every case overwrites the same two file names, so each case's files
    // hold only that case's tag.
    const std::string audio = SampleTracks::bytes("untagged.mp3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string small = SampleTracks::path("small-tag.mp3");
        id3test::writeFile(small, c.tag, audio);
        const std::optional<TrackFacts> byTagLib = readTrackFacts(small);
        ASSERT_TRUE(byTagLib);
        if (c.taglib) {
            EXPECT_EQ(texts(*byTagLib), c.expected) << "through TagLib";
        }
        EXPECT_EQ(boundedTexts(small), c.expected) << "through the bounded reader";

        // Over the limit (with padding), the same tag is not given to TagLib.
        Tag large = c.tag;
        // This padding puts the tag over TAGLIB_TAG_LIMIT, so readTrackFacts must find the texts
        // without TagLib. Matching the untagged file's length shows that the audio was still found
        // behind the padded tag.
        large.padding = TAGLIB_TAG_LIMIT;
        const std::string big = SampleTracks::path("large-tag.mp3");
        id3test::writeFile(big, large, audio);
        const std::optional<TrackFacts> facts = readTrackFacts(big);
        ASSERT_TRUE(facts);
        EXPECT_EQ(texts(*facts), c.expected) << "the large tag";
        EXPECT_EQ(facts->length, readTrackFacts(SampleTracks::path("untagged.mp3"))->length);
    }
}

// The ID3v2 tag holds only a title, and the ID3v1 trailer after the audio fills in artist and
// album while its own title loses to the ID3v2 one. This holds for a small tag and for one padded
// to twice the limit.
TEST(BoundedTags, AnId3v1TagFillsWhatTheId3v2TagLeavesEmpty)
{
    Tag tag{3, 0, "", {{"TIT2", text(0, "From Version Two")}}};
    const std::string tail = SampleTracks::bytes("untagged.mp3") + id3v1("V1 Title", "V1 Artist", "V1 Album");
    const Texts expected{"From Version Two", "V1 Artist", "V1 Album"};
    id3test::writeFile(SampleTracks::path("v1-small.mp3"), tag, tail);
    EXPECT_EQ(texts(*readTrackFacts(SampleTracks::path("v1-small.mp3"))), expected) << "through TagLib";
    tag.padding = 2 * TAGLIB_TAG_LIMIT;
    id3test::writeFile(SampleTracks::path("v1-large.mp3"), tag, tail);
    EXPECT_EQ(texts(*readTrackFacts(SampleTracks::path("v1-large.mp3"))), expected) << "the large tag";
}

// Each frame claims SIXTEEN_MB bytes of one repeated byte. The texts and length are checked in
// this process, and in a fresh process the peak memory growth must stay under PEAK_BOUND_KIB. The
// title case expects the 1024-byte cut seen in "a long title is cut".
TEST(BoundedTags, A16MBFrameCostsItsHeaderNotItsSize)
{
    // 16 * 1024 * 1024 = 16,777,216 bytes.
    constexpr std::uint64_t SIXTEEN_MB = 16 * 1024 * 1024;
    const struct {
        const char* name;
        std::vector<Frame> frames;
        Texts expected;
    } cases[] = {
        {"title frame",
         {{"TIT2", text(0, ""), 0, SIXTEEN_MB, 'A'}, {"TPE1", text(0, "Big Tag Band")}},
         {std::string(1024, 'A'), "Big Tag Band", ""}},
        {"picture before the title",
         {{"APIC", std::string("\0image/png\0\x03\0", 13), 0, SIXTEEN_MB, '\x89'},
          {"TIT2", text(3, "After The Picture")},
          {"TALB", text(0, "Album")}},
         {"After The Picture", "", "Album"}},
    };
    for (const auto& c : cases) {
        // Only 2.3 and 2.4 are used here. A 2.2 frame's three-byte size can be at most 16,777,215,
        // one less than SIXTEEN_MB.
        for (int version : {3, 4}) {
            SCOPED_TRACE(std::string(c.name) + ", 2." + std::to_string(version));
            const std::string path = SampleTracks::path("sixteen.mp3");
            id3test::writeFile(path, Tag{version, 0, "", c.frames}, SampleTracks::bytes("untagged.mp3"));
            const std::optional<TrackFacts> facts = readTrackFacts(path);
            ASSERT_TRUE(facts);
            EXPECT_EQ(texts(*facts), c.expected);
            EXPECT_EQ(facts->length, readTrackFacts(SampleTracks::path("untagged.mp3"))->length);
            const Peak peak = factsPeak(path);
            EXPECT_EQ(peak.title, c.expected.title) << "read in a process of its own";
            // The growth is bounded on both sides: not negative, and under the bound below.
            EXPECT_GE(peak.growthKiB, 0);
            EXPECT_LT(peak.growthKiB, PEAK_BOUND_KIB) << "KiB more at the peak while reading";
            ::unlink(path.c_str());
        }
    }
}

// Gives n as four little-endian bytes. For example, 2000 (0x07D0) becomes "\xD0\x07\0\0".
std::string little(std::uint32_t n) { return {char(n), char(n >> 8), char(n >> 16), char(n >> 24)}; }

TEST(BoundedTags, AnApeTagOver1MiBKeepsTheFileFromTagLib)
{
    // An APE tag at the end with a 16 MB picture item, after a small ID3v2
    // tag and the audio: TagLib would read the APE tag whole too.
    const std::string path = SampleTracks::path("ape.mp3");
    {
        const std::string key = "Cover Art (Front)";
        const std::uint32_t valueSize = 16 * 1024 * 1024;
        // One APE item: a 4-byte value size, a 4-byte flags word, the NUL-terminated key and the
        // value. With the 17-byte key this is 4 + 4 + 18 + 16,777,216 = 16,777,242 bytes.
        const std::string items = little(valueSize) + little(2) + key + '\0' + std::string(valueSize, 'c');
        // The 32-byte APE footer: "APETAGEX", version 2000, the tag size counting the items plus
        // this footer (16,777,274 here), an item count of 1, flags 0 and 8 zero bytes.
        const std::string ape = items + "APETAGEX" + little(2000) + little(std::uint32_t(items.size() + 32)) +
                                little(1) + little(0) + std::string(8, '\0');
        id3test::writeFile(path, Tag{3, 0, "", {{"TIT2", text(0, "Title")}, {"TPE1", text(0, "Artist")}}},
                           SampleTracks::bytes("untagged.mp3") + ape);
    }
    // Title and artist come from the small ID3v2 tag, and the album stays empty. The length is
    // only required to be present.
    const std::optional<TrackFacts> facts = readTrackFacts(path);
    ASSERT_TRUE(facts);
    EXPECT_EQ(texts(*facts), (Texts{"Title", "Artist", ""}));
    EXPECT_TRUE(facts->length);
    const Peak peak = factsPeak(path);
    EXPECT_EQ(peak.title, "Title");
    EXPECT_GE(peak.growthKiB, 0);
    EXPECT_LT(peak.growthKiB, PEAK_BOUND_KIB) << "KiB more at the peak while reading";
    ::unlink(path.c_str());
}

TEST(BoundedTags, FramesAreListedWithWhereTheirDataLies)
{
    // A picture is skipped by its header: the list says where its data is
    // and how large, without its bytes having been read.
    const std::string path = SampleTracks::path("listed.mp3");
    id3test::writeFile(path,
                       Tag{4, 0, "",
                           {{"TIT2", text(3, "Title")},
                            {"APIC", "head", 0, 9 * 1024 * 1024, 'p'},
                            {"TPE1", "\x05" + text(3, "Artist"), 0x40}},
                           100});
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::optional<id3v2::TagHeader> tag = id3v2::readTagHeader(fd);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->version, 4);
    // The total is 10 tag-header bytes, three 10-byte frame headers, the title body (6), "head"
    // plus 9 MiB of fill, the grouped artist body (8) and 100 bytes of padding.
    EXPECT_EQ(tag->totalSize(), 10u + 3 * 10 + 6 + 4 + 9 * 1024 * 1024 + 8 + 100);
    const id3v2::FrameList list = id3v2::listFrames(fd, *tag);
    EXPECT_TRUE(list.complete);
    ASSERT_EQ(list.frames.size(), 3u);
    EXPECT_EQ(list.frames[0].id, "TIT2");
    // The title's data starts after the 10-byte tag header and its own 10-byte frame header, at
    // 20. The picture's data starts at 20 + 6 + 10 = 36.
    EXPECT_EQ(list.frames[0].offset, 20u);
    EXPECT_EQ(list.frames[0].storedSize, 6u);
    EXPECT_EQ(list.frames[1].id, "APIC");
    EXPECT_EQ(list.frames[1].offset, 36u);
    EXPECT_EQ(list.frames[1].storedSize, 4u + 9 * 1024 * 1024);
    EXPECT_EQ(list.frames[1].declaredSize, 4u + 9 * 1024 * 1024);
    // A limit of 4 reads only the picture's first bytes, which are the "head" its body began with.
    EXPECT_EQ(id3v2::readFrameData(fd, list.frames[1], 4), "head");
    EXPECT_EQ(list.frames[2].id, "TPE1");
    // With the 2.4 grouping flag (0x40), the header's size counts the group byte, but the listed
    // data and readFrameData leave it out.
    EXPECT_EQ(list.frames[2].storedSize, 7u) << "the group byte is not data";
    EXPECT_EQ(id3v2::readFrameData(fd, list.frames[2], 100), text(3, "Artist"));
    EXPECT_EQ(list.frames[2].declaredSize, 8u) << "the group byte is counted in the header's size";
    // A walk that lists every frame records no frame it stopped in.
    EXPECT_FALSE(list.cutOff);
    ::close(fd);
    ::unlink(path.c_str());
}

TEST(BoundedTags, TheFrameAWalkStopsInIsKeptApartWithItsClaim)
{
    // A frame claiming more than the tag holds, and one longer than the walk
    // reads through (unsynchronised, so its data is read to be skipped): the
    // frames before it are listed, it is not, and its claim is kept.
    const std::uint32_t twoMiB = 2 << 20;
    const struct {
        const char* what;
        std::string bytes;
        std::uint64_t claim;
    } cases[] = {
        {"past the tag's end",
         "ID3\x03" + std::string(2, '\0') + id3test::syncSafe(10 + 6 + 10 + 3) + id3test::frameHeader(3, {"TIT2", text(0, "Title")}) +
             text(0, "Title") + "APIC" + id3test::bigEndian(5000, 4) + std::string(2, '\0') + "abc",
         5000},
        {"past the walk's limit",
         std::string("ID3\x03\0\x80", 6) + id3test::syncSafe(10 + 6 + 10 + twoMiB) +
             id3test::frameHeader(3, {"TIT2", text(0, "Title")}) + text(0, "Title") + "APIC" +
             id3test::bigEndian(twoMiB, 4) + std::string(2, '\0') + std::string(twoMiB, 'p'),
         twoMiB},
    };
    // In the first case the tag size is 10 + 6 + 10 + 3: the title frame plus an APIC header
    // claiming 5000 bytes with only "abc" behind it. In the second, header flag 0x80 marks the tag
    // unsynchronised, and the APIC really holds its 2 MiB.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = SampleTracks::path("cut.mp3");
        // The temporary stream is flushed and closed at the end of this statement, before the file
        // is opened below.
        std::ofstream(path, std::ios::binary) << c.bytes;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::optional<id3v2::TagHeader> tag = id3v2::readTagHeader(fd);
        ASSERT_TRUE(tag);
        const id3v2::FrameList list = id3v2::listFrames(fd, *tag);
        EXPECT_FALSE(list.complete);
        ASSERT_EQ(list.frames.size(), 1u);
        EXPECT_EQ(list.frames[0].id, "TIT2");
        ASSERT_TRUE(list.cutOff);
        EXPECT_EQ(list.cutOff->id, "APIC");
        // The frame the walk stopped in keeps the size its header claimed, not the bytes that were
        // actually present.
        EXPECT_EQ(list.cutOff->declaredSize, c.claim);
        ::close(fd);
        ::unlink(path.c_str());
    }
}

TEST(BoundedTags, ALongStreamIsCountedToItsEnd)
{
    // 80 MB of copies of one constant-rate file without an Info frame:
    // longer than the walk, and still within 1 % of the copies' sum.
    const std::string one = SampleTracks::bytes("mpeg2.mp3");
    const std::optional<MpegAudioLength> single = mpegAudioLength(SampleTracks::path("mpeg2.mp3"));
    ASSERT_TRUE(single);
    const std::string path = SampleTracks::path("long.mp3");
    // Integer division leaves out a partial copy. For example, a 10,000-byte file gives 83,886,080
    // / 10,000 = 8388 copies.
    const std::size_t copies = 80 * 1024 * 1024 / one.size();
    {
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < copies; ++i)
            out << one;
    }
    // The 80 MB file is removed before the assertion, so a failed assertion does not leave it
    // behind.
    const std::optional<MpegAudioLength> length = mpegAudioLength(path);
    ::unlink(path.c_str());
    ASSERT_TRUE(length);
    // The expected sample count is one file's samples times the number of copies, and a 1 %
    // tolerance is allowed.
    const double expected = double(copies) * double(single->samples);
    EXPECT_NEAR(double(length->samples), expected, expected * 0.01);
}

}  // namespace
