#include "platform/crt/text_stream.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace crt {

namespace {
constexpr int kCtrlZ = 0x1A;

const char* stdioMode(OpenMode mode)
{
    switch (mode) {
    case OpenMode::Read: return "rb";
    case OpenMode::Write: return "wb";
    case OpenMode::ReadWrite: return "r+b";
    case OpenMode::CreateReadWrite: return "w+b";
    }
    return "rb";
}
}  // namespace

std::unique_ptr<TextStream> TextStream::open(const std::string& path, OpenMode mode)
{
    std::FILE* f = std::fopen(path.c_str(), stdioMode(mode));
    if (!f)
        return nullptr;
    return std::unique_ptr<TextStream>(new TextStream(f));
}

TextStream::~TextStream()
{
    if (file_)
        std::fclose(file_);
}

int TextStream::nextByte()
{
    if (sawCtrlZ_)
        return EOF;
    for (;;) {
        int c = std::getc(file_);
        if (c == '\r')
            continue;
        if (c == kCtrlZ) {
            sawCtrlZ_ = true;
            return EOF;
        }
        return c;
    }
}

bool TextStream::readLine(std::string& line, int limit)
{
    std::string text;
    bool any = false;
    while (static_cast<int>(text.size()) < limit - 1) {
        int c = nextByte();
        if (c == EOF) {
            atEof_ = true;
            break;
        }
        any = true;
        if (c == '\n')
            break;
        text.push_back(static_cast<char>(c));
    }
    if (!any)
        return false;
    line = std::move(text);
    return true;
}

bool TextStream::write(std::string_view text)
{
    for (char c : text) {
        if (c == '\n' && std::putc('\r', file_) == EOF)
            writeFailed_ = true;
        if (std::putc(c, file_) == EOF)
            writeFailed_ = true;
    }
    return !writeFailed_;
}

bool TextStream::flushAndSync()
{
    if (std::fflush(file_) != 0)
        writeFailed_ = true;
    else if (::fsync(fileno(file_)) != 0 && errno != EINVAL)
        writeFailed_ = true;
    return !writeFailed_;
}

bool TextStream::close()
{
    bool ok = !writeFailed_;
    if (std::fclose(file_) != 0)
        ok = false;
    file_ = nullptr;
    return ok;
}

bool canOpenForReading(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

bool replaceFile(const std::string& newFile, const std::string& target)
{
    return std::rename(newFile.c_str(), target.c_str()) == 0;
}

}  // namespace crt
