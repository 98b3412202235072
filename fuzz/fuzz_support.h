// What every fuzz target shares: a private working directory on a RAM file
// system where one is, made current at start and removed at exit, and small
// helpers to cut the input into parts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzz {

inline void enterWorkDirectory()
{
    static std::string dir;
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/quaverly-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    dir = pattern;
    std::filesystem::current_path(dir);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
}

// Defines the target's start-up: it works in its own directory.
#define FUZZ_IN_WORK_DIRECTORY()                        \
    extern "C" int LLVMFuzzerInitialize(int*, char***) \
    {                                                   \
        fuzz::enterWorkDirectory();                     \
        return 0;                                       \
    }

inline void putFile(const char* name, std::string_view bytes)
{
    std::FILE* f = std::fopen(name, "wb");
    if (!f)
        std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        std::abort();
    std::fclose(f);
}

inline std::string fileBytes(const char* name)
{
    std::string bytes;
    if (std::FILE* f = std::fopen(name, "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// Takes parts off the front of the input.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

    std::uint8_t byte()
    {
        if (rest_.empty())
            return 0;
        const auto b = std::uint8_t(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }

    std::string_view take(std::size_t n)
    {
        n = std::min(n, rest_.size());
        const std::string_view part = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return part;
    }

    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

// Stops the target with a message when a property does not hold.
#define FUZZ_CHECK(condition)                                                          \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)

}  // namespace fuzz
