// The hand-over message between two launches: what one sends, the other
// takes, and every message that is not whole and well-formed is refused.
#include "shell/hand_over_message.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A sample whose names hold a space, quotes, shell syntax, a newline and bytes that are not valid
// UTF-8, so the round trip shows that names travel byte for byte with no quoting.
HandOver sample()
{
    return HandOver{true, "/home/u/music", {"/m/a b.mp3", "/m/it's \"x\" $(rm -rf ~).mp3", "/m/\xff\xfe\n.mp3"}};
}

// On a refused encoding this fails the test with the encoder's reason, then returns an empty
// string so the checks that follow fail rather than crash.
std::string encoded(const HandOver& handOver)
{
    std::string reason;
    const auto bytes = encodeHandOver(handOver, reason);
    EXPECT_TRUE(bytes) << reason;
    return bytes.value_or("");
}

// Overwrites the four bytes starting at at with value, lowest byte first: 5000 (0x1388) is written
// as 0x88, 0x13, 0, 0.
void putUint32(std::string& bytes, size_t at, std::uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

}  // namespace

TEST(HandOverMessageTest, WhatIsSentIsWhatIsTaken)
{
    // Besides the sample, a message with no files and one whose folder is the one-byte root, the
    // smallest shapes a message takes.
    for (const HandOver& sent : {sample(), HandOver{false, "/d", {}}, HandOver{false, "/", {"/a"}}}) {
        const std::string bytes = encoded(sent);
        std::string reason;
        EXPECT_EQ(handOverFraming(bytes, reason), HandOverFraming::Complete) << reason;
        const auto taken = decodeHandOver(bytes, reason);
        ASSERT_TRUE(taken) << reason;
        EXPECT_EQ(taken->playFirst, sent.playFirst);
        EXPECT_EQ(taken->dataFolder, sent.dataFolder);
        EXPECT_EQ(taken->files, sent.files);
    }
}

TEST(HandOverMessageTest, EveryCutOffMessageIsIncompleteAndRefused)
{
    const std::string bytes = encoded(sample());
    // Every strict prefix, the empty one included, must be reported as needing more, never as
    // refused or complete, and must not decode.
    for (size_t length = 0; length < bytes.size(); ++length) {
        const std::string part = bytes.substr(0, length);
        std::string reason;
        EXPECT_EQ(handOverFraming(part, reason), HandOverFraming::NeedMore) << length;
        EXPECT_FALSE(decodeHandOver(part, reason)) << length;
    }
}

TEST(HandOverMessageTest, MalformedAndHostileMessagesAreRefused)
{
    const std::string good = encoded(sample());
    // Rewrites the length field at offset 8 to the real size, so an altered message passes framing
    // and only the decoder can refuse it.
    auto withLength = [](std::string bytes) {
        putUint32(bytes, 8, std::uint32_t(bytes.size()));
        return bytes;
    };
    std::string countLie = good;
    // The folder's length sits at 13 and its 13 bytes start at 17, so the file count begins at 13
    // + 4 + 13 = 30.
    putUint32(countLie, 13 + 4 + 13, 0xffffffffu);  // the count after "/home/u/music"
    std::string pathTooLong = good;
    // The folder's length field now claims 5000 bytes.
    putUint32(pathTooLong, 13, 5000);
    std::string relative = encoded(HandOver{false, "/d", {"/a.mp3"}});
    relative[relative.size() - 6] = 'x';  // "/a.mp3" becomes "xa.mp3"
    std::string withNul = encoded(HandOver{false, "/d", {"/a.mp3"}});
    // Size - 3 is the dot of ".mp3", which becomes a NUL.
    withNul[withNul.size() - 3] = '\0';
    std::string relativeFolder = encoded(HandOver{false, "/d", {}});
    // Offset 17 is the first byte of the data folder, its leading slash.
    relativeFolder[17] = 'd';
    std::string emptyName = encoded(HandOver{false, "/d", {"/a"}});
    // Drops the last name's four-byte length and its two bytes "/a", then appends a length of
    // zero; the message's length field stays stale until withLength sets it.
    emptyName.resize(emptyName.size() - 6);
    emptyName += std::string(4, '\0');
    // The framingRefuses cases can be refused from the header and length field alone; in the
    // others the length matches the bytes, so framing's answer is not checked and the decoder
    // alone must refuse them.
    const struct {
        const char* what;
        std::string bytes;
        bool framingRefuses;  // refused before the whole message is read
    } cases[] = {
        {"another protocol", "GET / HTTP/1.0\r\n\r\n", true},
        {"an older version", "QVHAND00" + good.substr(8), true},
        {"the version without a commit", "QVHAND01" + good.substr(8), true},
        {"longer than the limit", good.substr(0, 8) + std::string("\x01\x00\x40\x00", 4) + good.substr(12), true},
        {"a length below the header", good.substr(0, 8) + std::string("\x05\x00\x00\x00", 4) + good.substr(12), true},
        {"bytes after the end", good + "x", true},
        {"unknown flags", [&] { std::string b = good; b[12] = char(0x81); return b; }(), false},
        {"a count beyond the message", countLie, false},
        {"a name longer than a path", pathTooLong, false},
        {"a file that is not a full path", relative, false},
        {"a NUL byte in a name", withNul, false},
        {"a data folder that is not a full path", relativeFolder, false},
        {"an empty name", withLength(emptyName), false},
        {"trailing bytes inside the length", withLength(good + "MORE"), false},
    };
    for (const auto& c : cases) {
        std::string reason;
        const HandOverFraming framing = handOverFraming(c.bytes, reason);
        if (c.framingRefuses) {
            EXPECT_EQ(framing, HandOverFraming::Refused) << c.what;
        }
        // Cleared so that a reason left by framing cannot pass for one from the decoder.
        reason.clear();
        EXPECT_FALSE(decodeHandOver(c.bytes, reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
}

TEST(HandOverMessageTest, WhatCannotBeSentIsSaidBeforeSending)
{
    // Each case must be refused by the encoder with a reason; the name of one slash plus
    // MAX_HAND_OVER_PATH letters is one byte over.
    const struct {
        const char* what;
        HandOver handOver;
    } cases[] = {
        {"a relative data folder", {false, "music", {}}},
        {"a relative file", {false, "/d", {"a.mp3"}}},
        {"a NUL byte", {false, "/d", {std::string("/a\0b", 4)}}},
        {"a name longer than a path", {false, "/d", {"/" + std::string(MAX_HAND_OVER_PATH, 'a')}}},
        {"more than the limit", {false, "/d", std::vector<std::string>(1100, "/" + std::string(4000, 'a'))}},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_FALSE(encodeHandOver(c.handOver, reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
}

TEST(HandOverMessageTest, EachAnswerIsOneLineAndNothingElseIsAnAnswer)
{
    // A refusal's reason is kept to one line by turning its newline into a space, and an empty
    // reason is written as "refused"; decoding returns the written reason, not the one given.
    const struct {
        HandOverReplyKind kind;
        std::string reason;
        std::string line;
        std::string decodedReason;
    } answers[] = {
        {HandOverReplyKind::Ready, "", "READY\n", ""},
        {HandOverReplyKind::Added, "", "ADDED\n", ""},
        {HandOverReplyKind::Busy, "", "BUSY\n", ""},
        {HandOverReplyKind::Refused, "bad\nthing", "REFUSED bad thing\n", "bad thing"},
        {HandOverReplyKind::Refused, "", "REFUSED refused\n", "refused"},
    };
    // Each kind must encode to exactly its line and decode back to the same kind and reason.
    for (const auto& a : answers) {
        EXPECT_EQ(encodeHandOverReply(a.kind, a.reason), a.line);
        const auto decoded = decodeHandOverReply(a.line);
        ASSERT_TRUE(decoded) << a.line;
        EXPECT_EQ(decoded->kind, a.kind) << a.line;
        EXPECT_EQ(decoded->reason, a.decodedReason) << a.line;
    }
    // The commit is the sender's, never an answer; the version before
    // answered "OK".
    for (const char* other : {"", "OK\n", "READY", "ready\n", "ADDED\nADDED\n", "BUSY \n", "REFUSED \n",
                              "REFUSED a\nb\n", "COMMIT\n", "HTTP/1.0 200 OK\n"})
        EXPECT_FALSE(decodeHandOverReply(other)) << other;
}
