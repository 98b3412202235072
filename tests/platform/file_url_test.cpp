// The one file-URL codec: paths of any bytes to URLs and back, and what
// each of its two modes reads from a URL that came from outside.
#include "platform/file_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

namespace {

using namespace std::string_literals;
using fileurl::Mode;

struct EncodeCase {
    std::string path;
    std::string url;
};

// Hostile names: every byte that is not unreserved is escaped, invalid
// UTF-8 included, and the URL is plain ASCII.
const EncodeCase ENCODE_CASES[] = {
    {"/music/song.mp3", "file:///music/song.mp3"},
    {"/music/a b.mp3", "file:///music/a%20b.mp3"},
    {"/m/it's \"q\".mp3", "file:///m/it%27s%20%22q%22.mp3"},
    {"/m/100%.mp3", "file:///m/100%25.mp3"},
    {"/m/#1?x=y&z;.mp3", "file:///m/%231%3Fx%3Dy%26z%3B.mp3"},
    {"/m/tab\there\x01\x1f\x7f.mp3", "file:///m/tab%09here%01%1F%7F.mp3"},
    {"/m/caf\xc3\xa9.mp3", "file:///m/caf%C3%A9.mp3"},
    {"/m/bad\xff\xfe\xc3.mp3", "file:///m/bad%FF%FE%C3.mp3"},
    {"/m/~keep-these_.mp3", "file:///m/~keep-these_.mp3"},
    {"/m/$(rm -rf ~)`x`\\.mp3", "file:///m/%24%28rm%20-rf%20~%29%60x%60%5C.mp3"},
    {"/m/line\nbreak\r.mp3", "file:///m/line%0Abreak%0D.mp3"},
};

TEST(FileUrl, EncodingEscapesEveryByteOutsideTheUnreservedSetAndDecodesBack)
{
    for (const EncodeCase& c : ENCODE_CASES) {
        SCOPED_TRACE(c.path);
        const std::string url = fileurl::encode(c.path);
        EXPECT_EQ(url, c.url);
        for (unsigned char ch : url)
            EXPECT_TRUE(ch > 0x20 && ch < 0x7f) << "byte " << int(ch);
        EXPECT_EQ(fileurl::decode(url, Mode::Strict), c.path);
        EXPECT_EQ(fileurl::decode(url, Mode::Lenient), c.path);
    }
}

// Any absolute path without a NUL comes back from its URL byte for byte in
// both modes, over many generated paths weighted towards the bytes that
// matter: '%', '?', '#', '/', controls and bytes above 0x7F.
TEST(FileUrl, AnyPathComesBackFromItsUrlInBothModes)
{
    std::mt19937 random(17);
    const std::string awkward = "%?#/ \t\n\r~.-_:;@&=+$,\\\"'`\x7f\x80\xff\xc3";
    for (int round = 0; round < 20000; ++round) {
        std::string path = "/";
        const int length = int(random() % 24);
        for (int i = 0; i < length; ++i) {
            char c = random() % 2 ? awkward[random() % awkward.size()] : char(random() % 256);
            path += c == '\0' ? 'x' : c;
        }
        const std::string url = fileurl::encode(path);
        ASSERT_EQ(fileurl::decode(url, Mode::Strict), path) << url;
        ASSERT_EQ(fileurl::decode(url, Mode::Lenient), path) << url;
    }
}

struct DecodeCase {
    std::string url;
    std::optional<std::string> strict;   // nullopt: refused
    std::optional<std::string> lenient;
};

const DecodeCase DECODE_CASES[] = {
    // Local files, however written.
    {"file:///a/b.mp3", "/a/b.mp3", "/a/b.mp3"},
    {"FILE:///a/b.mp3", "/a/b.mp3", "/a/b.mp3"},
    {"file://localhost/a/b.mp3", "/a/b.mp3", "/a/b.mp3"},
    {"file://LocalHost/a/b.mp3", "/a/b.mp3", "/a/b.mp3"},
    {"file:///", "/", "/"},
    {"file:///a/%e2%82%ac.mp3", "/a/\xe2\x82\xac.mp3", "/a/\xe2\x82\xac.mp3"},
    {"file:///a/raw space.mp3", "/a/raw space.mp3", "/a/raw space.mp3"},
    {"file:///a/%2Fslash", "/a//slash", "/a//slash"},
    {"file:///m/a%23b%3Fc.mp3", "/m/a#b?c.mp3", "/m/a#b?c.mp3"},
    // Queries and fragments: refused strictly, cut off leniently.
    {"file:///a/b.mp3?x=1", std::nullopt, "/a/b.mp3"},
    {"file:///a/b.mp3#frag", std::nullopt, "/a/b.mp3"},
    {"file:///m/a.mp3#t=1?x", std::nullopt, "/m/a.mp3"},
    {"file:///m/a.mp3?x#t=1", std::nullopt, "/m/a.mp3"},
    {"file:///m/a%23b%3Fc.mp3#f", std::nullopt, "/m/a#b?c.mp3"},
    // Broken escapes and NUL: refused strictly; leniently a broken escape
    // stands as it is and a NUL is left for the caller to refuse by name.
    {"file:///a/%2", std::nullopt, "/a/%2"},
    {"file:///a/%", std::nullopt, "/a/%"},
    {"file:///a/%zz.mp3", std::nullopt, "/a/%zz.mp3"},
    {"file:///a/%4g.mp3", std::nullopt, "/a/%4g.mp3"},
    {"file:///a/%00.mp3", std::nullopt, "/a/\0.mp3"s},
    {"file:///a/\0.mp3"s, std::nullopt, "/a/\0.mp3"s},
    // The form without an authority: read only leniently.
    {"file:/a/b.mp3", std::nullopt, "/a/b.mp3"},
    // Nothing local.
    {"file://otherhost/a/b.mp3", std::nullopt, std::nullopt},
    {"file://localhostx/a.mp3", std::nullopt, std::nullopt},
    {"file://", std::nullopt, std::nullopt},
    {"file://localhost", std::nullopt, std::nullopt},
    {"file:a.mp3", std::nullopt, std::nullopt},
    {"file:", std::nullopt, std::nullopt},
    {"fil:///a.mp3", std::nullopt, std::nullopt},
    {"http://host/a.mp3", std::nullopt, std::nullopt},
    {"/a/b.mp3", std::nullopt, std::nullopt},
    {"", std::nullopt, std::nullopt},
};

TEST(FileUrl, EachModeReadsTheUrlsItShould)
{
    for (const DecodeCase& c : DECODE_CASES) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(fileurl::decode(c.url, Mode::Strict), c.strict);
        EXPECT_EQ(fileurl::decode(c.url, Mode::Lenient), c.lenient);
    }
}

}  // namespace
