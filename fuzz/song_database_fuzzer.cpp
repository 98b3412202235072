// The song database: the program's lookup agrees with an independent model
// of the file's meaning, and an update stores its name while every other
// key's lookup stays the same, whatever the file holds; an update that is
// refused leaves the file byte for byte as it was.
#include "fuzz_support.h"
#include "songdb/song_database.h"
#include "support/song_database_model.h"

#include <filesystem>
#include <string>
#include <vector>

FUZZ_IN_WORK_DIRECTORY()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::uint8_t nameLength = input.byte();
    const std::uint8_t songLength = input.byte();
    const bool keyFromFile = nameLength & 0x80;
    std::string name(input.take(nameLength & 0x7F));
    const std::string song(input.take(songLength));
    const std::string before(input.rest());
    fuzz::putFile("quaverly.db", before);

    const auto lookups = model::databaseLookups(before);
    if (keyFromFile && !lookups.empty())
        name = std::next(lookups.begin(), std::ptrdiff_t(name.size() % lookups.size()))->first;
    std::vector<std::string> keys;
    for (const auto& [key, expected] : lookups)
        keys.push_back(key);
    keys.push_back(name);
    const SongNames read = lookupSongNames(keys);
    for (const auto& [key, expected] : lookups)
        FUZZ_CHECK(read.at(key) == expected);
    FUZZ_CHECK(lookupSongName(name) == model::lookupIn(lookups, name));

    const SongStoreResult stored = storeInSongDatabase(name, song);
    const std::string after = fuzz::fileBytes("quaverly.db");
    FUZZ_CHECK(std::distance(std::filesystem::directory_iterator("."), {}) == 1);
    const std::string_view unkeepable("\n\r\x1A\0", 4);
    const bool storable = name.size() <= 254 && song.size() <= 254 &&
                          name.find_first_of(unkeepable) == std::string::npos &&
                          song.find_first_of(unkeepable) == std::string::npos;
    if (!storable) {
        FUZZ_CHECK(stored.outcome == SongStoreOutcome::Unstorable);
        FUZZ_CHECK(after == before);
        return 0;
    }
    FUZZ_CHECK(stored.outcome == SongStoreOutcome::Stored);
    FUZZ_CHECK(lookupSongName(name) == song);
    FUZZ_CHECK(model::changedLookups(before, after, name).empty());
    FUZZ_CHECK(model::lookupIn(model::databaseLookups(after), name) == song);
    FUZZ_CHECK(after.find('\x1A') == std::string::npos);
    return 0;
}
