// Random and mutated database files through lookups and updates: nothing may
// crash or read out of bounds (the sanitizer build watches), and every
// successful update stores its name and changes no other key's lookup. The
// longer campaign of the same property runs under fuzz/.
#include "songdb/song_database.h"

#include "database_dir.h"
#include "support/song_database_model.h"

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kIterations = 3000;

class ByteSource {
public:
    explicit ByteSource(std::uint32_t seed) : random_(seed) {}

    // Draws uniformly from 0 to n - 1; n must be at least 1, since n - 1 would wrap for zero.
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    // Mostly the bytes the reader treats specially, and line lengths near
    // the 256 limit, with now and then any byte at all.
    char byte()
    {
        static const char kInteresting[] = {'\n', '\r', '\x1A', '\0', 'A', 'a', '.', '\xFF'};
        if (below(4) == 0)
            return static_cast<char>(below(256));
        // sizeof counts the array's eight chars, so every entry of the table can be drawn.
        return kInteresting[below(sizeof kInteresting)];
    }

    std::string text(std::size_t maxLength)
    {
        std::string s;
        // One time in four the length is 250 to 259; otherwise it is anything from 0 to maxLength.
        const std::size_t length = below(4) == 0 ? 250 + below(10) : below(maxLength + 1);
        for (std::size_t i = 0; i < length; ++i)
            s.push_back(below(3) == 0 ? byte() : static_cast<char>('a' + below(3)));
        return s;
    }

    std::string mutate(std::string s)
    {
        const std::size_t edits = 1 + below(8);
        for (std::size_t e = 0; e < edits; ++e) {
            // The position may equal the size, so inserts can append; erase and overwrite skip
            // that end position.
            const std::size_t at = s.empty() ? 0 : below(s.size() + 1);
            switch (below(4)) {
            case 0: s.insert(at, 1, byte()); break;
            case 1: if (at < s.size()) s.erase(at, 1 + below(20)); break;
            case 2: if (at < s.size()) s[at] = byte(); break;
            // Inserts up to 300 'z's, enough to push one line past the length limit.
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
    // Zero to eleven pairs with keys drawn from only six names, so duplicate keys are common.
    const std::size_t pairs = source.below(12);
    for (std::size_t i = 0; i < pairs; ++i)
        text += "K" + std::to_string(source.below(6)) + "\r\nsong " + std::to_string(i) + "\r\n";
    return text;
}

using SongDatabaseFuzzTest = DatabaseDirTest;

TEST_F(SongDatabaseFuzzTest, RandomFilesThroughLookupAndUpdate)
{
    // A fixed seed makes every run draw the same files, so a failure can be reproduced.
    ByteSource source(20240517u);
    // Stops after the first failing iteration instead of repeating the report thousands of times.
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
        // Lookups only read: the file keeps its bytes.
        EXPECT_EQ(fileBytes("quaverly.db"), bytes);

        const std::string name = source.below(2) == 0 ? probe : source.text(20);
        const std::string song = source.text(30);
        // The explicit length of four keeps the trailing NUL in the set.
        const std::string_view unkeepable("\r\n\x1A\0", 4);
        const bool storable = name.size() < 255 && song.size() < 255 &&
                              name.find_first_of(unkeepable) == std::string::npos &&
                              song.find_first_of(unkeepable) == std::string::npos;
        const int result = updateSongName(name, song);
        // Exactly one directory entry means no rewrite file was left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
        if (!storable) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(fileBytes("quaverly.db"), bytes);
            continue;
        }
        EXPECT_EQ(result, 1);
        const std::string rewritten = fileBytes("quaverly.db").value_or("");
        EXPECT_EQ(lookupSongName(name), song);
        // An empty list means no key other than name reads differently after the rewrite.
        EXPECT_EQ(model::changedLookups(bytes, rewritten, name), std::vector<std::string>());
    }
}

}  // namespace
