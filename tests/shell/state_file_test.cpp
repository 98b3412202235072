// The state file: what is written comes back exactly, bytes of any kind in
// paths and song names included; a file damaged anywhere (a byte changed,
// the file cut short) is refused or read as a well formed state, never a
// crash; a damaged file is set aside under a dated name and not met again.
#include "shell/state_file.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

SessionState fullList()
{
    SessionState state;
    state.volume = 0.25;
    state.loop = LoopMode::Playlist;
    state.shuffle = true;
    state.keepsList = true;
    for (int i = 0; i < 100; ++i)
        state.entries.push_back({"/music/album " + std::to_string(i) + "/track " + std::to_string(i) + ".mp3",
                                 i % 3 == 0 ? "Song " + std::to_string(i) : ""});
    state.current = 42;
    state.positionMs = 123456;
    state.paused = true;
    return state;
}

// Whether a state read back is one the program can take: as the reader
// promises, whatever the bytes were.
void expectWellFormed(const SessionState& state)
{
    EXPECT_LE(state.entries.size(), STATE_FILE_MAX_ENTRIES);
    EXPECT_GE(state.current, -1);
    EXPECT_LT(state.current, int(state.entries.size()));
    EXPECT_GE(state.positionMs, 0);
    if (state.volume) {
        EXPECT_GE(*state.volume, 0.0);
        EXPECT_LE(*state.volume, 1.0);
    }
    for (const StateEntry& entry : state.entries) {
        EXPECT_FALSE(entry.path.empty());
        EXPECT_EQ(entry.path.find('\0'), std::string::npos);
        EXPECT_EQ(entry.songName.find('\0'), std::string::npos);
    }
}

}  // namespace

TEST(StateFile, WhatIsWrittenComesBackExactly)
{
    SessionState modesOnly;
    modesOnly.volume = 0.5;
    SessionState loopOnly;
    loopOnly.loop = LoopMode::Track;
    SessionState emptyList;
    emptyList.keepsList = true;
    emptyList.shuffle = false;
    SessionState oddBytes;
    oddBytes.keepsList = true;
    oddBytes.entries = {
        {"/m/caf\xe9 latin1.mp3", "Caf\xc3\xa9 in UTF-8"},
        {"/m/100% \"quoted\" \\ back.mp3", "%41 is no escape"},
        {"/m/\x01\x7f\xff tab\there.mp3", "{\"json\": [1]}"},
        {"/m/\xe2\x82 cut UTF-8.mp3", ""},
    };
    oddBytes.current = 3;
    oddBytes.positionMs = 1;
    for (const SessionState& state : {SessionState{}, modesOnly, loopOnly, emptyList, oddBytes, fullList()}) {
        const std::string bytes = encodeStateFile(state);
        // Plain ASCII, whatever the paths hold.
        for (char c : bytes)
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
        const std::optional<SessionState> back = decodeStateFile(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, state);
    }
}

TEST(StateFile, FilesThatAreNotOursAreRefused)
{
    const std::string entry = R"({"path": "/a.mp3", "song": ""})";
    auto withList = [&](const std::string& entries, const std::string& rest) {
        return R"({"format": 1, "entries": [)" + entries + "], " + rest + "}";
    };
    const std::string place = R"("current": 0, "position_ms": 0, "paused": false)";
    std::string hundredAndOne;
    for (int i = 0; i < 101; ++i)
        hundredAndOne += (i ? "," : "") + entry;
    const std::string cases[] = {
        "",
        "[]",
        "{}",
        R"({"format": 2})",
        R"({"format": "1"})",
        R"({"format": 1, "volume": 1.5})",
        R"({"format": 1, "volume": -0.1})",
        R"({"format": 1, "loop": "sometimes"})",
        R"({"format": 1, "shuffle": 1})",
        withList(entry, R"("current": 1, "position_ms": 0, "paused": false)"),
        withList(entry, R"("current": 0, "position_ms": -5, "paused": false)"),
        withList(entry, R"("current": 0.5, "position_ms": 0, "paused": false)"),
        withList(entry, R"("current": 0, "position_ms": 0)"),
        withList(R"({"path": "/a%2.mp3", "song": ""})", place),
        withList(R"({"path": "/a%zz.mp3", "song": ""})", place),
        withList(R"({"path": "/a%41.mp3", "song": ""})", place),  // an escape never written
        withList(R"({"path": "/a%00.mp3", "song": ""})", place),
        withList(R"({"path": "/caf\u00e9.mp3", "song": ""})", place),
        withList(R"({"path": "", "song": ""})", place),
        withList(R"({"path": "/a.mp3"})", place),
        withList(R"("/a.mp3")", place),
        withList(hundredAndOne, place),
        std::string(STATE_FILE_MAX_SIZE + 1, ' '),
    };
    for (const std::string& bytes : cases)
        EXPECT_FALSE(decodeStateFile(bytes)) << bytes.substr(0, 200);
}

// Any one byte changed anywhere, in several ways, and the file cut at every
// length: never a crash, and whatever is read is well formed. A file cut
// short is never read as another list: only a cut of the trailing line
// feed leaves the same state.
TEST(StateFile, DamageAnywhereIsRefusedOrReadWellFormed)
{
    SessionState state = fullList();
    state.entries.resize(8);
    state.entries[2].path = "/m/\xff\xfe odd.mp3";
    state.current = 5;
    const std::string bytes = encodeStateFile(state);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        for (unsigned char mask : {0x01, 0x02, 0x10, 0x20, 0x80, 0xFF}) {
            std::string damaged = bytes;
            damaged[at] = char(static_cast<unsigned char>(damaged[at]) ^ mask);
            if (const std::optional<SessionState> read = decodeStateFile(damaged))
                expectWellFormed(*read);
        }
        const std::optional<SessionState> cut = decodeStateFile(std::string_view(bytes).substr(0, at));
        if (cut) {
            EXPECT_EQ(*cut, state) << "cut at " << at;
        }
    }
}

TEST(StateFile, ADamagedFileIsSetAsideUnderADatedName)
{
    TempDir dir;
    EXPECT_EQ(loadStateFile(STATE_FILE).outcome, StateFileLoad::Outcome::Absent);

    ASSERT_EQ(saveStateFile(STATE_FILE, fullList()), 0);
    StateFileLoad load = loadStateFile(STATE_FILE);
    ASSERT_EQ(load.outcome, StateFileLoad::Outcome::Read);
    EXPECT_EQ(load.state, fullList());

    // Two damaged files within the same second keep both.
    std::vector<std::string> setAside;
    for (const std::string& damage : {std::string("{\"format\": 1, \"entr"), std::string("\x00\x01garbage", 9)}) {
        writeBytes(STATE_FILE, damage);
        load = loadStateFile(STATE_FILE);
        ASSERT_EQ(load.outcome, StateFileLoad::Outcome::SetAside);
        EXPECT_EQ(load.setAsideAs.rfind(std::string(STATE_FILE) + ".damaged-", 0), 0u) << load.setAsideAs;
        EXPECT_EQ(bytesOf(load.setAsideAs), damage);
        EXPECT_FALSE(fs::exists(STATE_FILE));
        setAside.push_back(load.setAsideAs);
        // The next start meets no damaged file.
        EXPECT_EQ(loadStateFile(STATE_FILE).outcome, StateFileLoad::Outcome::Absent);
    }
    EXPECT_NE(setAside[0], setAside[1]);

    // Not a regular file (a FIFO would hold a reader that waits): not read,
    // left alone, and the start goes on.
    ASSERT_EQ(::mkfifo(STATE_FILE, 0600), 0);
    load = loadStateFile(STATE_FILE);
    EXPECT_EQ(load.outcome, StateFileLoad::Outcome::Unreadable);
    EXPECT_FALSE(load.reason.empty());
    EXPECT_TRUE(fs::is_fifo(STATE_FILE));
}
