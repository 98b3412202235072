// A session bus of the test's own, for this process only: started at
// construction, announced in DBUS_SESSION_BUS_ADDRESS, ended at destruction.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

class PrivateBus {
public:
    PrivateBus()
    {
        FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        char address[512] = "";
        if (out && std::fgets(address, sizeof address, out) && std::fscanf(out, "%d", &pid_) == 1) {
            address[std::strcspn(address, "\n")] = '\0';
            address_ = address;
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        }
        if (out)
            ::pclose(out);
    }
    ~PrivateBus()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    bool up() const { return !address_.empty() && pid_ > 0; }
    const std::string& address() const { return address_; }

private:
    std::string address_;
    int pid_ = 0;
};
