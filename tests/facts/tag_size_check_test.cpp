// FLAC, Ogg and MP4 files with tags too large for TagLib (a 16 MB picture,
// or four, in a FLAC file; a 16 MB picture in an Ogg comment packet; a
// 16 MB cover in an MP4 item list) have their facts read without the
// memory of the process that reads them growing with the pictures, and
// their title, artist and album where the bounded reader reaches them;
// small files of each format still have their tags read by TagLib.
#include "facts/large_tag_checks.h"
#include "facts/other_formats_builder.h"
#include "facts/sample_tracks.h"

#include "facts/bounded_tags.h"
#include "facts/tag_size_check.h"
#include "facts/track_facts.h"

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace {

using formattest::Pieces;
using tagtest::PEAK_BOUND_KIB;
using tagtest::Peak;
using tagtest::texts;
using tagtest::Texts;

// 2^24 − 1 = 16,777,215 bytes. The FLAC pictures, the MP4 cover and both WAV ID3 chunks take their
// size from it. The Ogg picture fields use 16 << 20 = 16,777,216 bytes of 'A' instead.
constexpr std::uint32_t SIXTEEN_MB = 16 * 1024 * 1024 - 1;  // a FLAC block's largest

// The peak growth of a fresh process reading path's facts, after a small
// FLAC file has loaded the tag module (facts_peak.cpp).
Peak factsPeak(const std::string& path)
{
    // The warm-up file is written again on every call, so each measurement starts after the same
    // small FLAC. Its one comment block carries the true flag, as each block directly followed by
    // FLAC_FRAME does in this file.
    const std::string warm = SampleTracks::path("warm.flac");
    formattest::writeFile(warm, {{"fLaC" + formattest::flacStreamInfo() +
                                  formattest::flacComment({"TITLE=Warm"}, true) + formattest::FLAC_FRAME}});
    return tagtest::factsPeak(warm, path);
}

// The three field names are written in three different cases. The large FLAC, Ogg and Opus cases
// that reach them still expect FIELD_TEXTS, so the names are matched without regard to case.
const std::vector<std::string> FIELDS = {"title=Big Picture", "ARTIST=Quaverly Band", "Album=First Light"};
const Texts FIELD_TEXTS = {"Big Picture", "Quaverly Band", "First Light"};

// The field name, '=', then size copies of 'A'. The field is size + 23 bytes long.
std::string bigPictureField(std::size_t size) { return "METADATA_BLOCK_PICTURE=" + std::string(size, 'A'); }

// One large-file case: the trace name, the file name under the sample directory (reused by several
// cases and unlinked after each check), the pieces written to it, and the title, artist and album
// expected back, with "" wherever the bounded reader is not to reach a field.
struct Case {
    const char* name;
    const char* file;
    Pieces pieces;
    Texts expected;
};

// An ID3v2.4 tag header for a tag of bodySize bytes after it.
std::string syncsafeId3Header(std::uint32_t bodySize)
{
    // Each of the four size bytes carries seven bits, high bits first. For bodySize = 16,777,215
    // (0xFFFFFF) they are 0x07, 0x7F, 0x7F, 0x7F. The six bytes before them are "ID3", major
    // version 4, revision 0 and no flags.
    return std::string("ID3\x04\0\0", 6) + char((bodySize >> 21) & 0x7F) + char((bodySize >> 14) & 0x7F) +
           char((bodySize >> 7) & 0x7F) + char(bodySize & 0x7F);
}

std::vector<Case> largeCases()
{
    using namespace formattest;
    const std::string flacStart = "fLaC" + flacStreamInfo();
    // Comments first, then four largest picture blocks. Only the fourth (i == 3) gets the true
    // flag, being the block that FLAC_FRAME follows.
    Pieces fourPictures = {{flacStart + flacComment(FIELDS, false)}};
    for (int i = 0; i < 4; ++i)
        for (const Piece& p : flacPicture(SIXTEEN_MB, i == 3))
            fourPictures.push_back(p);
    fourPictures.push_back({FLAC_FRAME});
    // The picture block comes straight after STREAMINFO, so the comments must still be found
    // behind 16 MB of picture bytes.
    Pieces pictureFirst = {{flacStart}};
    pictureFirst.push_back(flacPicture(SIXTEEN_MB, false)[0]);
    pictureFirst.push_back({flacComment(FIELDS, true) + FLAC_FRAME});
    // bigFirst puts the picture field ahead of FIELDS and bigLast puts it after them. Only the Ogg
    // and Opus cases built from bigLast expect the fields back.
    std::vector<std::string> bigFirst = {bigPictureField(16 << 20)};
    bigFirst.insert(bigFirst.end(), FIELDS.begin(), FIELDS.end());
    std::vector<std::string> bigLast = FIELDS;
    bigLast.push_back(bigPictureField(16 << 20));
    // 5,000 bytes of 'j' before "fLaC". Here the case expects the fields found, as TagLib finds
    // them.
    Pieces junkFirst = {{std::string(5000, 'j') + flacStart + flacComment(FIELDS, false)},
                        flacPicture(SIXTEEN_MB, true)[0], {FLAC_FRAME}};
    // mp4File gets the title item, a cover of SIXTEEN_MB and an empty string. A 100-byte free atom
    // of zeros is then put in front of the first piece's bytes, and the case expects the title
    // alone.
    Pieces freeFirst = mp4File(mp4Text("\xA9nam", "Big Picture"), SIXTEEN_MB, "");
    freeFirst[0].bytes = atom("free", std::string(100, '\0')) + freeFirst[0].bytes;
    // A RIFF/WAVE file whose "ID3 " chunk is SIXTEEN_MB + 1 bytes long. The chunk opens with an
    // ID3v2.4 header announcing the remaining SIXTEEN_MB + 1 − 10 bytes as its body. A 64-byte
    // data chunk of zeros follows it.
    const Pieces wav = {{"RIFF" + little32(36 + 8 + SIXTEEN_MB + 8 + 64) + "WAVE" + "fmt " + little32(16) +
                             little32(0x00020001) + little32(44100) + little32(176400) + little32(0x00100004) +
                             "ID3 " + little32(SIXTEEN_MB + 1) + syncsafeId3Header(SIXTEEN_MB + 1 - 10),
                         SIXTEEN_MB + 1 - 10},
                        {"data" + little32(64) + std::string(64, '\0')}};
    // Same as junkFirst but with 100,000 bytes of 'j'. substr(5000) drops the old 5,000-byte
    // prefix before the longer one is put in front.
    Pieces farJunk = junkFirst;
    farJunk[0].bytes = std::string(100000, 'j') + farJunk[0].bytes.substr(5000);
    // The tag its header tells of reaches over the audio after the chunk.
    const Pieces smallChunk = {{"RIFF" + little32(36 + 18 + 8 + SIXTEEN_MB) + "WAVE" + "fmt " + little32(16) +
                                    little32(0x00020001) + little32(44100) + little32(176400) +
                                    little32(0x00100004) + "ID3 " + little32(10) +
                                    syncsafeId3Header(SIXTEEN_MB) + "data" + little32(SIXTEEN_MB),
                                SIXTEEN_MB}};
    // In the 2 MB comment case only TITLE, the first field, lies within the first 64 KiB. ARTIST
    // comes after 2 MiB of COMMENT, so only "Leading" is expected.
    return {
        {"FLAC after 5,000 other bytes: found as TagLib finds it", "big.flac", junkFirst, FIELD_TEXTS},
        {"FLAC after 100,000 other bytes (TagLib would search for it)", "big.flac", farJunk, {"", "", ""}},
        {"WAV, a 10-byte ID3 chunk whose tag header says 16 MB", "big.wav", smallChunk, {"", "", ""}},
        {"MP4 opening with a free atom, a 16 MB cover", "big.m4a", freeFirst, {"Big Picture", "", ""}},
        {"WAV, a 16 MB ID3 chunk", "big.wav", wav, {"", "", ""}},
        {"FLAC, a 16 MB picture after the comments", "big.flac",
         {{flacStart + flacComment(FIELDS, false)}, flacPicture(SIXTEEN_MB, true)[0], {FLAC_FRAME}},
         FIELD_TEXTS},
        {"FLAC, a 16 MB picture before the comments", "big.flac", pictureFirst, FIELD_TEXTS},
        {"FLAC, four 16 MB pictures", "big.flac", fourPictures, FIELD_TEXTS},
        {"FLAC, a 2 MB comment block: its first 64 KiB read",
         "big.flac",
         {{flacStart +
           flacComment({"TITLE=Leading", std::string("COMMENT=") + std::string(2 << 20, 'c'), "ARTIST=Past The Read"},
                       true) +
           FLAC_FRAME}},
         {"Leading", "", ""}},
        {"Ogg Vorbis, a 16 MB picture after the comments", "big.ogg", {{oggVorbis(bigLast)}}, FIELD_TEXTS},
        {"Ogg Vorbis, a 16 MB picture before the comments (past the read)", "big.ogg", {{oggVorbis(bigFirst)}},
         {"", "", ""}},
        {"Opus, a 16 MB picture after the comments", "big.opus", {{oggOpus(bigLast)}}, FIELD_TEXTS},
        {"MP4, a 16 MB cover between the items", "big.m4a",
         mp4File(mp4Text("\xA9" "ART", "Quaverly Band"), SIXTEEN_MB,
                 mp4Text("\xA9nam", "Big Picture") + mp4Text("\xA9" "alb", "First Light")),
         FIELD_TEXTS},
    };
}

TEST(TagSizeCheck, LargeTagsInOtherFormatsCostTheirHeadersNotTheirSize)
{
    for (const Case& c : largeCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = SampleTracks::path(c.file);
        ASSERT_TRUE(formattest::writeFile(path, c.pieces));
        // The texts are read in this process. The memory bound is then checked in a fresh process
        // by factsPeak, apart from everything this test process has already done.
        const std::optional<TrackFacts> facts = readTrackFacts(path);
        ASSERT_TRUE(facts);
        EXPECT_EQ(texts(*facts), c.expected);
        const Peak peak = factsPeak(path);
        EXPECT_EQ(peak.title, c.expected.title) << "read in a process of its own";
        EXPECT_GE(peak.growthKiB, 0);
        EXPECT_LT(peak.growthKiB, PEAK_BOUND_KIB) << "KiB more at the peak while reading";
        ::unlink(path.c_str());
    }
}

TEST(TagSizeCheck, SmallTagsInOtherFormatsAreReadByTagLib)
{
    using namespace formattest;
    // ARTIST appears twice and TITLE holds é as UTF-8 bytes. The expected "Quaverly Band Guest"
    // shows repeated fields joined with one space.
    const std::vector<std::string> fields = {"TITLE=Caf\xC3\xA9 Noir", "ARTIST=Quaverly Band", "ALBUM=Small",
                                             "ARTIST=Guest"};
    const Texts expected = {"Caf\xC3\xA9 Noir", "Quaverly Band Guest", "Small"};
    const std::string flacStart = "fLaC" + flacStreamInfo();
    const struct {
        const char* name;
        const char* file;
        Pieces pieces;
        Texts expected;
    } cases[] = {
        {"FLAC", "small.flac", {{flacStart + flacComment(fields, true) + FLAC_FRAME}}, expected},
        {"FLAC with a 512 KiB picture",
         "small.flac",
         {{flacStart + flacComment(fields, false)}, flacPicture(512 * 1024, true)[0], {FLAC_FRAME}},
         expected},
        {"Ogg Vorbis", "small.ogg", {{oggVorbis(fields)}}, expected},
        {"Opus", "small.opus", {{oggOpus(fields)}}, expected},
        {"MP4", "small.m4a",
         mp4File(mp4Text("\xA9nam", "Caf\xC3\xA9 Noir") + mp4Text("\xA9" "ART", "Quaverly Band"), 0,
                 mp4Text("\xA9" "alb", "Small")),
         {"Caf\xC3\xA9 Noir", "Quaverly Band", "Small"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = SampleTracks::path(c.file);
        ASSERT_TRUE(writeFile(path, c.pieces));
        // Opened only to give tagSize a descriptor, with the whole file, offset 0 to st_size, as
        // its range.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat st {};
        ::fstat(fd, &st);
        // Each small file, the one with a 512 KiB picture included, must be recognised and
        // measured at or below TAGLIB_TAG_LIMIT, the bound the failure message ties to handing it
        // to TagLib.
        EXPECT_NE(tagsize::tagSize(fd, 0, std::uint64_t(st.st_size), path).format, tagsize::Format::Unknown);
        EXPECT_LE(tagsize::tagSize(fd, 0, std::uint64_t(st.st_size), path).bytes, TAGLIB_TAG_LIMIT) << "given to TagLib";
        ::close(fd);
        // The MP4 case has a single artist, so its expected texts are given on their own rather
        // than as the shared expected.
        const std::optional<TrackFacts> facts = readTrackFacts(path);
        ASSERT_TRUE(facts);
        EXPECT_EQ(texts(*facts), c.expected);
        ::unlink(path.c_str());
    }
}

TEST(TagSizeCheck, VorbisCommentsAreReadAsTagLibReadsThem)
{
    using formattest::vorbisComment;
    // 3,000 'x' after "TITLE=". The expected title keeps the first 1,024 of them.
    const std::string longTitle = "TITLE=" + std::string(3000, 'x');
    // NOEQUALS has no '=' and is skipped. Title and artist are matched regardless of case. In the
    // album, the newline shows as a space and the two trailing spaces are dropped, giving "Line
    // Break".
    const std::string full = vorbisComment({"Title=One", "ARTIST=A", "NOEQUALS", "artist=B", "ALBUM=Line\nBreak  "});
    // Dropping the last 3 bytes of full cuts into the ALBUM field, so only the album comes back
    // empty. The 99-count case follows the first 12 bytes of a one-field comment with a count of
    // 99 and a single 7-byte field, TITLE=T.
    const struct {
        const char* name;
        std::string data;
        Texts expected;
    } cases[] = {
        {"names without case, values joined", full, {"One", "A B", "Line Break"}},
        {"a field cut by the read's end is left out", full.substr(0, full.size() - 3), {"One", "A B", ""}},
        {"a count larger than the fields", vorbisComment({"TITLE=T"}).substr(0, 12) + formattest::little32(99) +
                                               formattest::little32(7) + "TITLE=T",
         {"T", "", ""}},
        {"a title cut at 1,024 characters", vorbisComment({longTitle}), {std::string(1024, 'x'), "", ""}},
        {"ill-formed UTF-8", vorbisComment({"TITLE=a\xFFz"}), {"a\xEF\xBF\xBDz", "", ""}},
        {"a vendor longer than the data", formattest::little32(1000) + "abc", {"", "", ""}},
        {"nothing", "", {"", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // vorbisCommentTexts works on the comment bytes alone, with no file. The invalid 0xFF byte
        // comes back as EF BF BD, U+FFFD in UTF-8.
        const TagTexts read = tagsize::vorbisCommentTexts(c.data);
        EXPECT_EQ((Texts{read.title, read.artist, read.album}), c.expected);
    }
}

}  // namespace
