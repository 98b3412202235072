// A fresh temporary directory for a test, removed with everything in it
// afterwards. By default the test works in it: it is the current directory
// until the end. A test that only keeps files there leaves the current
// directory as it is (TempDir::Stay).
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

class TempDir {
public:
    enum Where { Enter, Stay };

    explicit TempDir(Where where = Enter)
    {
        char pattern[] = "/tmp/quaverly-test-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::system_error(errno, std::generic_category(), "no temporary directory");
        path_ = pattern;
        if (where == Enter) {
            previous_ = std::filesystem::current_path();
            std::filesystem::current_path(path_);
        }
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!previous_.empty())
            std::filesystem::current_path(previous_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::filesystem::path previous_;
};
