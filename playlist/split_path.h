// Splitting a full path into the directory and the file name.
#pragma once

#include <string>
#include <string_view>
#include <utility>

// Splits at the last "/": (directory with its "/", file name). A path with
// no "/" is all file name.
std::pair<std::string, std::string> splitPath(std::string_view path);
