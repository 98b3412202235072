// A fresh temporary directory made current for one test, with helpers to put
// and read raw bytes.
#pragma once

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

class DatabaseDirTest : public ::testing::Test {
protected:
    static void putFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // The file's bytes, or nothing when there is no such regular file.
    static std::optional<std::string> fileBytes(const std::string& name)
    {
        if (!std::filesystem::is_regular_file(name))
            return std::nullopt;
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    TempDir dir_;
};
