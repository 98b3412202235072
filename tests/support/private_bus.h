// A session bus of the test's own, for this process only: started at
// construction, announced in DBUS_SESSION_BUS_ADDRESS, ended at destruction,
// and ended with the test program however that ends (an abort under a
// sanitizer runs no destructor): the daemon is a child that gets SIGTERM when
// the thread that made it goes.
#pragma once

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class PrivateBus {
public:
    PrivateBus()
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127);
            ::close(out[0]);
            if (out[1] != 3) {
                ::dup2(out[1], 3);
                ::close(out[1]);
            }
            char* const argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"),
                                  const_cast<char*>("--nofork"), const_cast<char*>("--print-address=3"), nullptr};
            ::execvp(argv[0], argv);
            ::_exit(127);
        }
        ::close(out[1]);
        // The address, one line, once the daemon listens; nothing when it
        // could not start.
        std::string address;
        char c;
        while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            address += c;
        ::close(out[0]);
        if (!address.empty()) {
            address_ = address;
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        }
    }
    ~PrivateBus()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    bool up() const { return !address_.empty() && pid_ > 0; }
    const std::string& address() const { return address_; }

private:
    std::string address_;
    pid_t pid_ = 0;
};
