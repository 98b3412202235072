// Random and mutated database files through lookups and updates: nothing may
// crash or read out of bounds (the sanitizer build watches), and every
// successful update leaves a well-formed file.
#include "songdb/song_database.h"

#include "database_dir.h"

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kIterations = 3000;

class ByteSource {
public:
    explicit ByteSource(std::uint32_t seed) : random_(seed) {}

    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    // Mostly the bytes the reader treats specially, and line lengths near
    // the 256 limit, with now and then any byte at all.
    char byte()
    {
        static const char kInteresting[] = {'\n', '\r', '\x1A', '\0', 'A', 'a', '.', '\xFF'};
        if (below(4) == 0)
            return static_cast<char>(below(256));
        return kInteresting[below(sizeof kInteresting)];
    }

    std::string text(std::size_t maxLength)
    {
        std::string s;
        const std::size_t length = below(4) == 0 ? 250 + below(10) : below(maxLength + 1);
        for (std::size_t i = 0; i < length; ++i)
            s.push_back(below(3) == 0 ? byte() : static_cast<char>('a' + below(3)));
        return s;
    }

    std::string mutate(std::string s)
    {
        const std::size_t edits = 1 + below(8);
        for (std::size_t e = 0; e < edits; ++e) {
            const std::size_t at = s.empty() ? 0 : below(s.size() + 1);
            switch (below(4)) {
            case 0: s.insert(at, 1, byte()); break;
            case 1: if (at < s.size()) s.erase(at, 1 + below(20)); break;
            case 2: if (at < s.size()) s[at] = byte(); break;
            default: s.insert(at, std::string(1 + below(300), 'z')); break;
            }
        }
        return s;
    }

private:
    std::mt19937 random_;
};

std::string wellFormedDatabase(ByteSource& source)
{
    std::string text;
    const std::size_t pairs = source.below(12);
    for (std::size_t i = 0; i < pairs; ++i)
        text += "K" + std::to_string(source.below(6)) + "\r\nsong " + std::to_string(i) + "\r\n";
    return text;
}

// Lines of the file: CR LF ends only, no Ctrl-Z, an even count. False when a
// line of 255 characters or more would be split on reading.
bool checkRewrittenFile(const std::string& bytes)
{
    EXPECT_EQ(bytes.find('\x1A'), std::string::npos);
    EXPECT_TRUE(bytes.empty() || bytes.ends_with("\r\n"));
    std::size_t lines = 0;
    bool allShort = true;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at " << i;
        } else if (bytes[i] == '\n') {
            EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
            allShort = allShort && i - 1 - lineStart < 255;
            lineStart = i + 1;
            ++lines;
        }
    }
    EXPECT_EQ(lines % 2, 0u);
    return allShort;
}

using SongDatabaseFuzzTest = DatabaseDirTest;

TEST_F(SongDatabaseFuzzTest, RandomFilesThroughLookupAndUpdate)
{
    ByteSource source(20240517u);
    for (int i = 0; i < kIterations && !HasFailure(); ++i) {
        SCOPED_TRACE("iteration " + std::to_string(i));
        std::string bytes;
        switch (source.below(3)) {
        case 0: bytes = source.text(600); break;
        case 1: bytes = source.mutate(wellFormedDatabase(source)); break;
        default: bytes = wellFormedDatabase(source); break;
        }
        putFile("quaverly.db", bytes);

        const std::string probe = "K" + std::to_string(source.below(6));
        lookupSongName(probe);
        const std::string anyName = source.text(20);
        lookupSongName(anyName);
        EXPECT_EQ(fileBytes("quaverly.db"), bytes);

        const std::string name = source.below(2) == 0 ? probe : source.text(20);
        const std::string song = source.text(30);
        const bool storable = name.size() < 255 && song.size() < 255 &&
                              name.find_first_of("\r\n\x1A") == std::string::npos &&
                              song.find_first_of("\r\n\x1A") == std::string::npos;
        const int result = updateSongName(name, song);
        EXPECT_FALSE(std::filesystem::exists("database.tmp"));
        if (!storable) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(fileBytes("quaverly.db"), bytes);
            continue;
        }
        EXPECT_EQ(result, 1);
        const std::string rewritten = fileBytes("quaverly.db").value_or("");
        if (checkRewrittenFile(rewritten)) {
            EXPECT_EQ(lookupSongName(name), song);
        }
    }
}

}  // namespace
