// Cover art for the track that plays: the picture sizes judged from ID3v2
// frame headers (2.2 to 2.4) before TagLib reads a tag, the embedded front
// cover or a picture beside the file, and the private cache it goes into:
// named by the picture, written once, bounded, the oldest pruned first.
#include "facts/cover_art.h"
#include "facts/id3v2_picture_size.h"

#include "support/file_bytes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Writes the low n bytes of v, most significant first. For example, bigEndian(0x480, 4) is
// "\0\0\x04\x80".
std::string bigEndian(std::uint32_t v, int n)
{
    std::string b;
    for (int i = n - 1; i >= 0; --i)
        b += char((v >> (8 * i)) & 0xFF);
    return b;
}

// Splits the low 28 bits of v into four 7-bit bytes whose top bits are clear, with higher bits
// dropped. For example, 999 becomes 0, 0, 7, 103.
std::string syncsafe(std::uint32_t v)
{
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

// A frame of ID3v2 version 2, 3 or 4 whose header claims `size` bytes,
// followed by body (which may be shorter than claimed).
std::string frame(int version, const std::string& id, std::uint32_t size, const std::string& body = {})
{
    // A 2.2 frame header is a three-character id and a 3-byte size with no flags. Versions 3 and 4
    // use a 4-byte size, plain or syncsafe, followed by two zero flag bytes.
    if (version == 2)
        return id + bigEndian(size, 3) + body;
    return id + (version == 4 ? syncsafe(size) : bigEndian(size, 4)) + std::string(2, '\0') + body;
}

std::string tag(int version, const std::string& frames, std::uint32_t padding = 0)
{
    // The tag header is "ID3", the version, revision 0 and flags 0, then the syncsafe size of the
    // frames plus the padding. The padding follows the frames as NULs.
    return std::string("ID3") + char(version) + '\0' + '\0' + syncsafe(std::uint32_t(frames.size() + padding)) +
           frames + std::string(padding, '\0');
}

// An ID3v2.3 picture frame: Latin-1 texts, the MIME type, the picture type.
std::string apic(const std::string& mime, int type, const std::string& picture)
{
    // The frame's size is taken from the body, so this header claims exactly the bytes that
    // follow. Picture type 3 is the type the cases treat as the front cover.
    const std::string body = std::string(1, '\0') + mime + '\0' + char(type) + "cover" + '\0' + picture;
    return frame(3, "APIC", std::uint32_t(body.size()), body);
}

// A few bytes that begin as a JPEG or a PNG does, different for each seed.
std::string jpeg(char seed, size_t size = 64)
{
    // The four marker bytes stay, and the rest up to size is the seed. A different seed gives a
    // different picture, and so a different cache name.
    std::string bytes = "\xFF\xD8\xFF\xE0";
    bytes.resize(size, seed);
    return bytes;
}
std::string png(char seed)
{
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    bytes.resize(64, seed);
    return bytes;
}

// An MPEG audio frame header's worth of bytes after the tag.
const std::string AUDIO = std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\0');

// A 2.3 title frame of 5 bytes: encoding byte 0 and "abcd". The length is given explicitly because
// the body starts with a NUL.
const std::string TITLE_FRAME = frame(3, "TIT2", 5, std::string("\0abcd", 5));

// The tag with its unsynchronisation flag set (its bytes left as they are).
std::string unsynchronisedTag(std::string tagBytes)
{
    // Index 5 is the header's flags byte, after "ID3", the version and the revision. 0x80 there
    // marks unsynchronisation.
    tagBytes[5] = '\x80';
    return tagBytes;
}

TEST(CoverArt, APictureIsJudgedTooLargeFromItsFrameHeaderAlone)
{
    TempDir dir;
    // "Over" means strictly greater: a 1000-byte picture is within the limit and a 1001-byte one
    // is over. In the plain-size case, the bytes 00 00 04 80 read plainly are 1152, and the 0x80
    // byte makes them no valid syncsafe number.
    const std::uint32_t limit = 1000;
    const std::uint32_t twoMiB = 2 << 20;
    struct Case {
        const char* what;
        std::string bytes;
        bool tooLarge;
    } cases[] = {
        {"2.3, a picture within the limit", tag(3, TITLE_FRAME + frame(3, "APIC", 1000)), false},
        {"2.3, a picture over it", tag(3, TITLE_FRAME + frame(3, "APIC", 1001)), true},
        {"2.3, the second picture over it", tag(3, frame(3, "APIC", 10, std::string(10, 'x')) + frame(3, "APIC", 5000)), true},
        {"2.4, a syncsafe size over it", tag(4, frame(4, "APIC", 200000)), true},
        {"2.4, a syncsafe size within it", tag(4, frame(4, "APIC", 999)), false},
        {"2.4, a plain size over it, as some writers put", tag(4, "APIC" + bigEndian(0x480, 4) + std::string(2, '\0')), true},
        {"2.3 unsynchronised, a picture over it", unsynchronisedTag(tag(3, TITLE_FRAME + frame(3, "APIC", 5000, "\xFF\0x"))), true},
        {"2.3 unsynchronised, a picture the walk stops in, at its limit of bytes read",
         unsynchronisedTag(tag(3, frame(3, "APIC", twoMiB, std::string(twoMiB, 'x')))), true},
        {"2.3 unsynchronised, a picture within it", unsynchronisedTag(tag(3, frame(3, "APIC", 10, std::string(10, '\xFF')))), false},
        {"2.2, a PIC frame over it", tag(2, frame(2, "PIC", 70000)), true},
        {"2.2, another frame as large", tag(2, frame(2, "TT2", 70000)), false},
        {"2.3, a text frame as large", tag(3, frame(3, "TXXX", 70000)), false},
        {"a picture after the padding is none", tag(3, std::string(20, '\0') + frame(3, "APIC", 5000)), false},
        {"a picture past the tag's end is none", tag(3, TITLE_FRAME) + frame(3, "APIC", 5000), false},
        {"no tag", frame(3, "APIC", 5000), false},
        {"version 5", tag(5, frame(3, "APIC", 5000)), false},
        {"a header cut short", std::string("ID3\x03\0", 5), false},
    };
    // Each case overwrites the same t.mp3. Only picture frames (APIC, or PIC in 2.2) inside the
    // tag and before its padding count.
    for (const Case& c : cases) {
        const std::string path = dir.file("t.mp3");
        writeBytes(path, c.bytes);
        EXPECT_EQ(id3v2HasPictureOver(path, limit), c.tooLarge) << c.what;
    }
    // A file that does not exist gives false rather than an error.
    EXPECT_FALSE(id3v2HasPictureOver(dir.file("missing.mp3"), limit));
}

// Each test gets a fresh TempDir. The cache is not created here, and because dir is declared
// before cache, dir.file can be used in cache's initialiser.
class CoverArtCache : public ::testing::Test {
protected:
    TempDir dir;
    std::string cache = dir.file("cache/quaverly");
    TagReader& tags = TagReader::program();

    std::string track(const std::string& name, const std::string& tagBytes)
    {
        const std::string path = dir.file(name);
        writeBytes(path, tagBytes + AUDIO);
        return path;
    }
    // The expected cache name is the 64-hex-digit SHA-256 of the picture's bytes plus the ending,
    // so identical pictures share one file.
    std::string cacheFileFor(const std::string& picture, const char* ending)
    {
        return cache + "/" +
               QCryptographicHash::hash(QByteArrayView(picture.data(), qsizetype(picture.size())),
                                        QCryptographicHash::Sha256)
                   .toHex()
                   .toStdString() +
               ending;
    }
    // Gives the cache's file names, sorted, or an empty list while the folder does not exist.
    std::vector<std::string> cached() const
    {
        std::vector<std::string> names;
        if (fs::exists(cache))
            for (const auto& e : fs::directory_iterator(cache))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The type-3 picture wins over an earlier one, the first picture wins without one, and an embedded
// picture wins over one beside the file. Only cover, folder and front names count beside the file.
// The ending follows the picture taken rather than the name beside it: front.png holding JPEG
// bytes is cached as ".jpg".
TEST_F(CoverArtCache, TheFrontCoverOrTheFirstPictureOrOneBesideTheFile)
{
    const std::string front = jpeg('f'), back = jpeg('b'), other = png('o'), beside = jpeg('s');
    struct Case {
        const char* what;
        std::string tagBytes;
        std::string besideName;  // a picture beside the track, or none
        std::string expected;    // the picture taken; empty for none
        const char* ending;
    } cases[] = {
        {"the front cover among others", tag(3, apic("image/jpeg", 4, back) + apic("image/jpeg", 3, front)), "", front, ".jpg"},
        {"the first picture without a front cover", tag(3, apic("image/png", 0, other) + apic("image/jpeg", 4, back)), "", other, ".png"},
        {"the embedded one over one beside", tag(3, apic("image/jpeg", 3, front)), "cover.jpg", front, ".jpg"},
        {"cover.jpg beside a file without pictures", tag(3, TITLE_FRAME), "cover.jpg", beside, ".jpg"},
        {"folder.jpeg beside", "", "folder.jpeg", beside, ".jpg"},
        {"front.png beside", "", "front.png", beside, ".jpg"},
        {"any other name beside is none", "", "back.jpg", "", ""},
        {"a picture that is no JPEG or PNG", tag(3, apic("image/gif", 3, "GIF89a-not-taken")), "", "", ""},
        {"a picture too large to take, judged before reading", tag(3, frame(3, "APIC", std::uint32_t(MAX_COVER_PICTURE_BYTES + 1))), "", "", ""},
        {"a picture too large, one beside taken instead", tag(3, frame(3, "APIC", std::uint32_t(MAX_COVER_PICTURE_BYTES + 1))), "cover.png", beside, ".jpg"},
        {"nothing at all", "", "", "", ""},
    };
    // n gives each case its own folder, so a picture left beside one case's track cannot be found
    // by the next.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.file("album" + std::to_string(n++));
        fs::create_directory(folder);
        const std::string path = folder + "/track.mp3";
        writeBytes(path, c.tagBytes + AUDIO);
        if (!c.besideName.empty())
            writeBytes(folder + "/" + c.besideName, beside);
        const std::string file = coverArtFile(path, cache, tags);
        if (c.expected.empty()) {
            EXPECT_EQ(file, "");
            continue;
        }
        EXPECT_EQ(file, cacheFileFor(c.expected, c.ending));
        EXPECT_EQ(bytesOf(file), c.expected);
    }
}

TEST_F(CoverArtCache, ThePictureIsWrittenOnceIntoAPrivateFolder)
{
    // Two tracks embed the same 100,000-byte picture, so both map to one cache name.
    const std::string picture = jpeg('x', 100000);
    const std::string a = track("a.mp3", tag(3, apic("image/jpeg", 3, picture)));
    const std::string b = track("b.mp3", tag(3, apic("image/jpeg", 3, picture)));
    const std::string file = coverArtFile(a, cache, tags);
    ASSERT_FALSE(file.empty());
    // The cache folder must be 0700 and the picture file 0600.
    struct stat folder {}, info {};
    ASSERT_EQ(::stat(cache.c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The same picture in another track: the same file, not written again.
    EXPECT_EQ(coverArtFile(b, cache, tags), file);
    struct stat again {};
    ASSERT_EQ(::stat(file.c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, info.st_ino);
    EXPECT_EQ(cached().size(), 1u);
}

TEST_F(CoverArtCache, ACacheFolderOthersMayEnterIsNotUsed)
{
    const std::string a = track("a.mp3", tag(3, apic("image/jpeg", 3, jpeg('x'))));
    // A cache folder with mode 0755 makes coverArtFile give "" and write nothing.
    fs::create_directories(cache);
    ::chmod(cache.c_str(), 0755);
    EXPECT_EQ(coverArtFile(a, cache, tags), "");
    EXPECT_TRUE(cached().empty());
    // Nor one reached through a link.
    const std::string link = dir.file("linked");
    ::chmod(cache.c_str(), 0700);
    fs::create_directory_symlink(cache, link);
    EXPECT_EQ(coverArtFile(a, link, tags), "");
}

TEST_F(CoverArtCache, TheCacheIsKeptWithinItsLimitsTheLeastRecentlyUsedGoingFirst)
{
    // At most 1000 bytes and 3 files.
    const CoverCacheLimits limits{1000, 3};  // bytes, files
    std::vector<std::string> files;
    auto use = [&](char seed, size_t size = 64) {
        const std::string path = track(std::string(1, seed) + ".mp3", tag(3, apic("image/jpeg", 3, jpeg(seed, size))));
        // Modification times a clear step apart, so the order of use is plain.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return coverArtFile(path, cache, tags, limits);
    };
    // Three 64-byte pictures (192 bytes) reach the file limit but not the byte limit.
    const std::string a = use('a'), b = use('b'), c = use('c');
    EXPECT_EQ(cached().size(), 3u);
    use('a');  // used again: now the most recent
    // A fourth file goes over the file limit. Since a was just used again, b is now the least
    // recently used and is the one removed.
    const std::string d = use('d');
    EXPECT_FALSE(fs::exists(b)) << "the least recently used goes first";
    EXPECT_TRUE(fs::exists(a) && fs::exists(c) && fs::exists(d));
    // A picture larger than the byte limit is kept while it is the current one.
    const std::string large = use('e', 1500);
    EXPECT_TRUE(fs::exists(large));
    EXPECT_EQ(cached().size(), 1u);
}

// An absolute first argument gets "/quaverly" appended. A null or relative one falls back to the
// second argument's ".cache/quaverly". With both empty the result is "".
TEST(CoverArt, TheCacheFolderFollowsTheEnvironment)
{
    EXPECT_EQ(coverCacheFolder("/x/cache", "/home/u"), "/x/cache/quaverly");
    EXPECT_EQ(coverCacheFolder(nullptr, "/home/u"), "/home/u/.cache/quaverly");
    EXPECT_EQ(coverCacheFolder("relative", "/home/u"), "/home/u/.cache/quaverly");
    EXPECT_EQ(coverCacheFolder("", ""), "");
}

TEST(CoverArt, TheFinderKeepsItsAnswersAndTellsWhenItHasOne)
{
    // finds counts calls to the find function, to show which answers came from the finder's
    // memory.
    std::atomic<int> finds{0};
    CoverArtFinder finder([&](const std::string& path) {
        ++finds;
        return path == "/with" ? std::string("/cache/x.jpg") : std::string();
    });
    std::mutex lock;
    std::condition_variable told;
    std::vector<std::string> found;
    finder.setOnFound([&](const std::string& path) {
        std::lock_guard guard(lock);
        found.push_back(path);
        told.notify_all();
    });
    // std::nullopt means not yet known, while "" (below) means known to have no picture.
    EXPECT_EQ(finder.cached("/with"), std::nullopt);
    finder.request("/with");
    {
        std::unique_lock guard(lock);
        // The wait works whether onFound runs on another thread or before request returns, and it
        // gives up after 10 seconds.
        ASSERT_TRUE(told.wait_for(guard, std::chrono::seconds(10), [&] { return !found.empty(); }));
    }
    EXPECT_EQ(finder.cached("/with"), "/cache/x.jpg");
    EXPECT_EQ(finder.findNow("/with"), "/cache/x.jpg");
    EXPECT_EQ(finder.findNow("/without"), "");
    EXPECT_EQ(finder.cached("/without"), "");
    // One find comes from request("/with") and one from findNow("/without"). findNow("/with") and
    // both cached calls are answered without calling find.
    EXPECT_EQ(finds, 2);
    // findNow's caller is not told: it knows.
    std::lock_guard guard(lock);
    EXPECT_EQ(found, std::vector<std::string>{"/with"});
}

}  // namespace
