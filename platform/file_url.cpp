/*
 * Converts between local paths and "file:" URLs. decode checks the scheme without regard to case,
 * has localPart accept only an empty or "localhost" authority, then percent-decodes the path.
 * Strict mode refuses a query or fragment, a broken escape, a literal NUL and "%00"; Lenient mode
 * cuts the query and fragment off, keeps broken escapes as literal text and also accepts
 * "file:/path". encode writes the inverse, always with an empty authority.
 */
#include "platform/file_url.h"

namespace fileurl {

// Either case of digit counts; -1 makes decode treat the '%' as a broken escape.
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

namespace {

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

// Only ASCII letters in text are lowered, so `lower` must already be all lowercase.
bool equalNoCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

// What follows "file:" up to the path's first "/": an authority that is
// empty or "localhost" is this machine's; nullopt for another host, a
// missing path, or (strictly) the authority-less "file:/path".
std::optional<std::string_view> localPart(std::string_view rest, Mode mode)
{
    if (!rest.starts_with("//")) {
        if (mode == Mode::Lenient && rest.starts_with("/"))
            return rest;
        return std::nullopt;
    }
    const size_t pathStart = rest.find('/', 2);
    if (pathStart == std::string_view::npos)
        return std::nullopt;
    const std::string_view host = rest.substr(2, pathStart - 2);
    if (!host.empty() && !equalNoCase(host, "localhost"))
        return std::nullopt;
    return rest.substr(pathStart);
}

}  // namespace

std::optional<std::string> decode(std::string_view url, Mode mode)
{
    if (url.size() < 5 || !equalNoCase(url.substr(0, 5), "file:"))
        return std::nullopt;
    const std::optional<std::string_view> local = localPart(url.substr(5), mode);
    if (!local)
        return std::nullopt;
    std::string_view encoded = *local;
    const size_t end = encoded.find_first_of("?#");
    if (end != std::string_view::npos) {
        if (mode == Mode::Strict)
            return std::nullopt;
        encoded = encoded.substr(0, end);
    }
    std::string path;
    path.reserve(encoded.size());
    for (size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        // The bound keeps both digit reads inside encoded: a '%' in the last two places, as in
        // "/a%2", is a broken escape and stays literal in Lenient mode.
        const int high = c == '%' && i + 2 < encoded.size() ? hexDigitValue(encoded[i + 1]) : -1;
        const int low = high >= 0 ? hexDigitValue(encoded[i + 2]) : -1;
        if (c != '%' || low < 0) {
            if ((c == '%' || c == '\0') && mode == Mode::Strict)
                return std::nullopt;  // a broken escape, or a NUL as it stands
            path += c;
            continue;
        }
        if (high == 0 && low == 0 && mode == Mode::Strict)
            return std::nullopt;
        // For "%20", high is 2 and low is 0, giving 2 * 16 + 0 = 32, a space.
        path += char(high * 16 + low);
        i += 2;
    }
    return path;
}

std::string encode(std::string_view path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    url.reserve(url.size() + path.size());
    // Bytes are taken unsigned so that one above 0x7F splits into two hex digits: 0xC3 becomes
    // "%C3".
    for (unsigned char c : path) {
        if (unreserved(c) || c == '/') {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 0x0F];
        }
    }
    return url;
}

}  // namespace fileurl
