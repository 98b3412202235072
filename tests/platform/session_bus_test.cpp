// Where the session bus is told to be, and whether reaching it would launch
// a bus (libdbus forks a launcher for "autolaunch:" and where nothing is
// announced).
#include "platform/session_bus.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// One environment to build and the two answers the probes must give for it; a null address unsets
// the variable rather than setting it empty.
struct BusCase {
    const char* name;
    const char* address;  // DBUS_SESSION_BUS_ADDRESS; nullptr: unset
    bool runtimeSocket;   // $XDG_RUNTIME_DIR/bus is a socket
    bool announced;
    bool withoutLaunching;
};

// Per the table, an empty address counts as no address, a socket at $XDG_RUNTIME_DIR/bus alone
// announces a bus, and "autolaunch:" anywhere in the address, even as the fallback after a unix
// path, means reaching the bus would launch one.
const BusCase BUS_CASES[] = {
    {"address", "unix:path=/run/user/1000/bus", false, true, true},
    {"address and socket", "unix:path=/run/user/1000/bus", true, true, true},
    {"socket only", nullptr, true, true, true},
    {"empty address, socket", "", true, true, true},
    {"nothing", nullptr, false, false, false},
    {"empty address, no socket", "", false, false, false},
    {"autolaunch address", "autolaunch:", true, true, false},
    {"autolaunch as a fallback", "unix:path=/tmp/none;autolaunch:", false, true, false},
};

// Sets a variable for one case and puts the old value back after it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        // The old value is copied into a string before setenv runs, because the pointer getenv
        // returns may be overwritten by a later setenv or unsetenv.
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // Puts back the value seen at construction, or unsets the variable if there was none, so no
    // case leaks into the next.
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class SessionBusTest : public ::testing::TestWithParam<BusCase> {
protected:
    void SetUp() override
    {
        // Each case gets its own runtime directory, so a socket bound for one case is never seen
        // by the next.
        runtimeDir_.emplace(TempDir::Stay);
        runtime_ = runtimeDir_->path();
        // Points the runtime directory at the temporary one, so the probes look for the bus socket
        // there.
        runtimeVariable_.emplace("XDG_RUNTIME_DIR", runtime_.c_str());
        addressVariable_.emplace("DBUS_SESSION_BUS_ADDRESS", GetParam().address);
        if (GetParam().runtimeSocket) {
            // Binding creates the socket file; closing right away leaves that file with nothing
            // listening, and the file alone is what the case needs.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            (runtime_ + "/bus").copy(address.sun_path, sizeof address.sun_path - 1);
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        }
    }
    // The directory goes before the fixture's members are destroyed, and so before both variables
    // are put back.
    void TearDown() override { runtimeDir_.reset(); }

private:
    std::optional<TempDir> runtimeDir_;
    std::string runtime_;
    std::optional<ScopedVariable> runtimeVariable_, addressVariable_;
};

TEST_P(SessionBusTest, IsAnnouncedAndReachedWithoutLaunchingAsTheEnvironmentSays)
{
    EXPECT_EQ(sessionBusAnnounced(), GetParam().announced);
    EXPECT_EQ(sessionBusConnectsWithoutLaunching(), GetParam().withoutLaunching);
}

// Test names may hold only letters, digits and underscores, so every other byte becomes '_', e.g.
// "empty address, socket" becomes "empty_address__socket".
INSTANTIATE_TEST_SUITE_P(Environments, SessionBusTest, ::testing::ValuesIn(BUS_CASES),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
