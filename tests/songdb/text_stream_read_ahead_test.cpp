// The text stream reads ahead in large blocks, which the database scan
// relies on for speed. These cases check that lines, CR LF pairs and Ctrl-Z
// that straddle a block boundary read exactly as byte-by-byte reading would,
// and that a write after reading lands where the reader stopped.
#include "platform/crt/text_stream.h"

#include "database_dir.h"

#include <cstdio>
#include <random>
#include <string>

namespace {

// Byte-by-byte reading by the text-mode rules, over a string.
class ModelReader {
public:
    explicit ModelReader(std::string bytes) : bytes_(std::move(bytes)) {}

    bool readLine(std::string& line, int limit)
    {
        std::string text;
        bool any = false;
        while (static_cast<int>(text.size()) < limit - 1) {
            int c = next();
            if (c == EOF) {
                eof_ = true;
                break;
            }
            any = true;
            if (c == '\n')
                break;
            text.push_back(static_cast<char>(c));
        }
        if (any)
            line = text;
        return any;
    }

    bool eof() const { return eof_; }

private:
    int next()
    {
        while (!sawCtrlZ_ && pos_ < bytes_.size()) {
            const unsigned char c = bytes_[pos_++];
            if (c == 0x1A)
                sawCtrlZ_ = true;
            else if (c != '\r')
                return c;
        }
        return EOF;
    }

    std::string bytes_;
    std::size_t pos_ = 0;
    bool eof_ = false;
    bool sawCtrlZ_ = false;
};

class TextStreamReadAheadTest : public DatabaseDirTest {
protected:
    // Reads the whole file both ways with the limits in turn; every result,
    // text and end-of-file state must agree.
    void expectReadsLikeModel(const std::string& bytes, const std::vector<int>& limits)
    {
        putFile("f.txt", bytes);
        auto stream = crt::TextStream::open("f.txt", crt::OpenMode::Read);
        ASSERT_TRUE(stream);
        ModelReader model(bytes);
        std::string got = "unchanged";
        std::string expected = "unchanged";
        for (std::size_t i = 0; !model.eof() || !stream->eof(); ++i) {
            const int limit = limits[i % limits.size()];
            const bool gotLine = stream->readLine(got, limit);
            const bool expectedLine = model.readLine(expected, limit);
            ASSERT_EQ(gotLine, expectedLine) << "read " << i;
            ASSERT_EQ(got, expected) << "read " << i;
            ASSERT_EQ(stream->eof(), model.eof()) << "read " << i;
        }
    }
};

TEST_F(TextStreamReadAheadTest, SpecialBytesAroundBlockBoundaries)
{
    // Filler lines of 99 characters, then one marker at each offset near
    // 64 KiB and 128 KiB, the likely block sizes.
    std::string filler;
    while (filler.size() < 140 * 1024)
        filler.append(99, 'a').append("\r\n");
    for (std::size_t boundary : {64 * 1024, 128 * 1024}) {
        for (std::size_t at = boundary - 3; at <= boundary + 2; ++at) {
            for (const char* marker : {"\r\n", "\r", "\n", "\x1A", "\r\r\n"}) {
                SCOPED_TRACE(std::to_string(at) + " marker " + std::to_string(marker[0]));
                std::string bytes = filler;
                bytes.replace(at, std::char_traits<char>::length(marker), marker);
                expectReadsLikeModel(bytes, {256});
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

TEST_F(TextStreamReadAheadTest, RandomFilesWithRandomLimits)
{
    std::mt19937 random(4242u);
    const char kBytes[] = {'\n', '\r', '\x1A', '\0', '\t', 'x', 'y'};
    for (int i = 0; i < 40 && !HasFatalFailure(); ++i) {
        std::string bytes(random() % (200 * 1024), 'z');
        for (char& c : bytes) {
            if (random() % 8 == 0)
                c = kBytes[random() % sizeof kBytes];
        }
        // Ctrl-Z ends the file early; keep most files long.
        if (random() % 4 != 0)
            std::erase(bytes, '\x1A');
        expectReadsLikeModel(bytes, {256, 1 + static_cast<int>(random() % 300), 2, 10});
    }
}

TEST_F(TextStreamReadAheadTest, WriteAfterReadLandsWhereReadingStopped)
{
    putFile("f.txt", "one\r\ntwo\r\nthree\r\n");
    {
        auto stream = crt::TextStream::open("f.txt", crt::OpenMode::ReadWrite);
        ASSERT_TRUE(stream);
        std::string line;
        ASSERT_TRUE(stream->readLine(line, 256));
        EXPECT_EQ(line, "one");
        EXPECT_TRUE(stream->write("TW\n"));
        ASSERT_TRUE(stream->readLine(line, 256));
        EXPECT_EQ(line, "");
        ASSERT_TRUE(stream->readLine(line, 256));
        EXPECT_EQ(line, "three");
        EXPECT_TRUE(stream->close());
    }
    EXPECT_EQ(fileBytes("f.txt"), "one\r\nTW\r\n\nthree\r\n");
}

}  // namespace
