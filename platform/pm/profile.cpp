// The user profile: an INI file in the XDG config directory where windows
// store their position under an application and a key name.
#include "platform/crt/replace_file.h"
#include "platform/pm/pm_internal.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::string profileDirectory()
{
    std::string dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        dir = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = std::string(home) + "/.config";
    return dir;
}

std::string profilePath()
{
    const std::string dir = profileDirectory();
    if (dir.empty())
        return {};
    ::mkdir(dir.c_str(), 0700);
    return dir + "/pm-user-profile.ini";
}

// The file's lines without their line feeds; none when it cannot be read.
std::vector<std::string> linesOf(const std::string& path)
{
    std::vector<std::string> lines;
    std::FILE* in = std::fopen(path.c_str(), "re");
    if (!in)
        return lines;
    std::string line;
    for (int c; (c = std::fgetc(in)) != EOF;) {
        if (c != '\n') {
            line += char(c);
            continue;
        }
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    std::fclose(in);
    return lines;
}

// Sets key=value in [section], keeping every other line as it was.
bool writeProfileEntry(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& value)
{
    std::vector<std::string> lines = linesOf(path);
    const std::string header = "[" + section + "]";
    const std::string entry = key + "=" + value;
    bool inSection = false;
    size_t insertAt = std::string::npos;
    bool written = false;
    for (size_t i = 0; i < lines.size() && !written; ++i) {
        if (!lines[i].empty() && lines[i][0] == '[') {
            if (inSection)
                break;
            inSection = lines[i] == header;
            if (inSection)
                insertAt = i + 1;
            continue;
        }
        if (inSection) {
            insertAt = i + 1;
            if (lines[i].compare(0, key.size() + 1, key + "=") == 0) {
                // Stored already: the file is left alone. Each start stores
                // the main window's place, and a rewrite waits for the disk.
                if (lines[i] == entry)
                    return true;
                lines[i] = entry;
                written = true;
            }
        }
    }
    if (!written) {
        if (insertAt == std::string::npos) {
            lines.push_back(header);
            lines.push_back(entry);
        } else {
            lines.insert(lines.begin() + long(insertAt), entry);
        }
    }
    // An INI file of its own kind: lines end with a line feed alone.
    return crt::replaceFileContents(path, [&lines](crt::TextStream& out) {
        for (const std::string& line : lines)
            if (!out.writeBytes(line) || !out.writeBytes("\n"))
                return false;
        return true;
    }) == 0;
}

}  // namespace

BOOL WinStoreWindowPos(const char* app, const char* key, HWND hwnd)
{
    SWP swp;
    if (!app || !key || !WinQueryWindowPos(hwnd, &swp))
        return FALSE;
    const std::string path = profilePath();
    if (path.empty())
        return FALSE;
    // Plain number conversions: a string stream would set up the C++
    // library's locales at every start, for four numbers.
    std::string value = std::to_string(swp.x) + ' ' + std::to_string(swp.y) + ' ' + std::to_string(swp.cx) +
                        ' ' + std::to_string(swp.cy);
    if (auto w = pm::findWindow(hwnd); w && !w->font.empty())
        value += ' ' + w->font;
    return writeProfileEntry(path, app, key, value) ? TRUE : FALSE;
}

void pmRemoveAbandonedProfileSaves()
{
    if (const std::string dir = profileDirectory(); !dir.empty())
        crt::removeAbandonedSaves(dir);
}
