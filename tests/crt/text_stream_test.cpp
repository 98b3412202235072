// Text-mode streams: CR dropped, Ctrl-Z as the end, line limits, the
// end-of-file state and CR LF on writing.
#include "platform/crt/text_stream.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

void spit(const std::string& bytes)
{
    std::ofstream("f.txt", std::ios::binary) << bytes;
}

// Reads like the program's loops: while the end-of-file state is clear, read
// a line into a text that keeps its value when a read meets the end.
struct Pass {
    bool got;
    std::string text;
    bool eof;
};

std::vector<Pass> readingLoop(int limit)
{
    std::vector<Pass> passes;
    auto f = crt::TextStream::open("f.txt", crt::OpenMode::Read);
    std::string line = "<unchanged>";
    while (f && !f->eof() && passes.size() < 20) {
        bool got = f->readLine(line, limit);
        passes.push_back({got, line, f->eof()});
    }
    return passes;
}

TEST(TextStream, LineLimitBoundaries)
{
    // Limit 10: up to 8 characters come whole; 9 come as 9 and then an empty
    // line (the line feed); 10 come as 9 and then the rest.
    struct Case {
        std::string line;
        std::vector<std::string> pieces;
    } cases[] = {
        {std::string(8, 'a'), {std::string(8, 'a')}},
        {std::string(9, 'b'), {std::string(9, 'b'), ""}},
        {std::string(10, 'c'), {std::string(9, 'c'), "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.size());
        TempDir dir;
        spit(c.line + "\n");
        auto f = crt::TextStream::open("f.txt", crt::OpenMode::Read);
        std::vector<std::string> pieces;
        std::string line;
        while (f->readLine(line, 10))
            pieces.push_back(line);
        EXPECT_EQ(pieces, c.pieces);
    }
}

TEST(TextStream, ReadingConventions)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"bare LF", "one\ntwo\n", {"one", "two"}},
        {"bare CR in mid-line is dropped", "o\rne\rx\n", {"onex"}},
        {"CR counts for nothing against the limit", std::string(8, 'a') + "\r\r\n", {std::string(8, 'a')}},
        {"Ctrl-Z mid-line ends the file", "one\ntw\x1ao\nthree\n", {"one", "tw"}},
        {"last line without LF", "one\ntwo", {"one", "two"}},
        {"empty lines are lines", "\n\nx\n", {"", "", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        spit(c.bytes);
        auto f = crt::TextStream::open("f.txt", crt::OpenMode::Read);
        std::vector<std::string> lines;
        std::string line;
        while (f->readLine(line, 10))
            lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(TextStream, CtrlZStaysTheEnd)
{
    TempDir dir;
    spit("ab\x1a" "cd\nef\n");
    auto f = crt::TextStream::open("f.txt", crt::OpenMode::Read);
    std::string line;
    ASSERT_TRUE(f->readLine(line, 256));
    EXPECT_EQ(line, "ab");
    EXPECT_TRUE(f->eof());
    for (int i = 0; i < 3; ++i) {
        line = "kept";
        EXPECT_FALSE(f->readLine(line, 256));
        EXPECT_EQ(line, "kept");
    }
}

TEST(TextStream, EndOfFileStateAndTheExtraPass)
{
    {
        // Ends with a line feed: the reads stop at line feeds, so one more
        // pass meets the end and leaves the text as it was.
        TempDir dir;
        spit("a\nb\n");
        auto passes = readingLoop(256);
        ASSERT_EQ(passes.size(), 3u);
        EXPECT_TRUE(passes[0].got && passes[0].text == "a" && !passes[0].eof);
        EXPECT_TRUE(passes[1].got && passes[1].text == "b" && !passes[1].eof);
        EXPECT_FALSE(passes[2].got);
        EXPECT_EQ(passes[2].text, "b");
        EXPECT_TRUE(passes[2].eof);
    }
    {
        // A last line without a line feed sets the state at once.
        TempDir dir;
        spit("a\nb");
        auto passes = readingLoop(256);
        ASSERT_EQ(passes.size(), 2u);
        EXPECT_TRUE(passes[1].got && passes[1].text == "b" && passes[1].eof);
    }
    {
        TempDir dir;
        spit("");
        auto passes = readingLoop(256);
        ASSERT_EQ(passes.size(), 1u);
        EXPECT_FALSE(passes[0].got);
        EXPECT_EQ(passes[0].text, "<unchanged>");
    }
}

TEST(TextStream, WritesLineFeedsAsCrLf)
{
    TempDir dir;
    auto f = crt::TextStream::open("w.txt", crt::OpenMode::Write);
    ASSERT_TRUE(f);
    f->write("one\ntwo\n\nthree");
    ASSERT_TRUE(f->close());
    std::ifstream in("w.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "one\r\ntwo\r\n\r\nthree");
}

TEST(TextStream, OpenModes)
{
    TempDir dir;
    EXPECT_EQ(crt::TextStream::open("none", crt::OpenMode::Read), nullptr);
    EXPECT_EQ(crt::TextStream::open("none", crt::OpenMode::ReadWrite), nullptr);
    EXPECT_FALSE(crt::canOpenForReading("none"));
    spit("old contents\n");
    EXPECT_NE(crt::TextStream::open("f.txt", crt::OpenMode::ReadWrite), nullptr);
    EXPECT_TRUE(crt::canOpenForReading("f.txt"));
    {
        auto f = crt::TextStream::open("f.txt", crt::OpenMode::CreateReadWrite);
        ASSERT_TRUE(f);
        f->close();
    }
    std::ifstream in("f.txt", std::ios::binary);
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << "w+ empties the file";
}

}  // namespace
