// The beep: a real tone where a sound device is, silence just as long where
// none is or where ALSA's library cannot be opened, and a killed thread's
// beep ends at once.
#include "dos/dos_test_support.h"
#include "platform/dos/beep.h"
#include "support/temp_dir.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

using namespace dostest;
namespace fs = std::filesystem;

namespace {

TEST(Beep, LastsItsDurationAndPrintsNothing)
{
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DosBeep(500, 100), NO_ERROR);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 80ms);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // no ALSA chatter
}

// ALSA's "default" device made a file plugin over the null device, so the
// samples the beep plays land in a file.
TEST(Beep, PlaysTheToneOnTheDefaultDevice)
{
    const TempDir folder(TempDir::Stay);
    const fs::path dir = folder.path();
    const fs::path raw = dir / "beep.raw";
    std::ofstream(dir / "asound.conf") << "pcm.!default {\n"
                                          "    type file\n"
                                          "    slave.pcm { type null }\n"
                                          "    file \"" << raw.string() << "\"\n"
                                          "    format \"raw\"\n"
                                          "}\n";
    setenv("ALSA_CONFIG_PATH", (dir / "asound.conf").c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DosBeep(500, 100), NO_ERROR);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 80ms);
    unsetenv("ALSA_CONFIG_PATH");

    // 100 ms of mono 16-bit samples at 48 kHz, a 500 Hz wave: 100 crossings
    // of zero, loud enough to hear.
    std::ifstream in(raw, std::ios::binary);
    std::vector<std::int16_t> samples(4800 + 1);
    in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 2));
    ASSERT_EQ(in.gcount(), 4800 * 2);
    samples.pop_back();
    int crossings = 0, peak = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
        peak = std::max(peak, std::abs(int(samples[i])));
    }
    EXPECT_NEAR(crossings, 100, 3);
    EXPECT_GT(peak, 5000);
}

TEST(Beep, WithoutTheSoundLibraryItIsSilentAndJustAsLong)
{
    dos::SoundLibrary missing("libasound-not-there.so.2");
    EXPECT_FALSE(missing.available());
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dos::beepThrough(missing, 500, 100), NO_ERROR);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 80ms);
    EXPECT_EQ(dos::beepThrough(missing, 20, 100), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(dos::SoundLibrary::system().available()) << "ALSA's own library is found by its name";
}

TEST(Beep, FrequencyOutsideTheAudibleRangeIsRefused)
{
    EXPECT_EQ(DosBeep(0, 100), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosBeep(40000, 100), ERROR_INVALID_PARAMETER);
}

std::atomic<bool> g_beeping;
std::atomic<bool> g_afterBeep;

void longBeep(ULONG)
{
    g_beeping = true;
    if (DosBeep(500, 600000) == NO_ERROR)
        g_afterBeep = true;
}

TEST(Beep, EndedThreadsBeepEndsAtOnce)
{
    TID tid;
    ASSERT_EQ(DosCreateThread(&tid, longBeep, 0, 0, 0x8000), NO_ERROR);
    ASSERT_TRUE(eventually([] { return g_beeping.load(); }));
    DosKillThread(tid);
    EXPECT_TRUE(threadEnds(tid));
    EXPECT_FALSE(g_afterBeep);
}

}  // namespace
