// file: URLs and the local paths they name, byte for byte. One codec with
// two ways of reading: leniently for what a file manager drops, strictly
// for what the desktop's media controls ask to open.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fileurl {

enum class Mode { Lenient, Strict };

// The local path named by a file: URL (file:///... or file://localhost/...,
// scheme and host in any case), bytes as percent-decoded; nullopt when it
// names no local file (another scheme or host, no absolute path).
// Lenient (drops from a file manager): the path ends at the first '?' or
// '#'; a '%' not followed by two hex digits stands as it is; "file:/path"
// is read as well; an escaped NUL is decoded, for the caller to refuse that
// name with its reason. Strict (MPRIS OpenUri): a query, a fragment, a bad
// escape or a NUL (escaped or not) refuse the URL.
std::optional<std::string> decode(std::string_view url, Mode mode);

// "file://" + the path with every byte outside RFC 3986 unreserved and '/'
// percent-encoded (upper-case hex), so any bytes, invalid UTF-8 included,
// give a plain ASCII URL that decodes back to them.
std::string encode(std::string_view path);

// The value of one hex digit of a percent escape, either case; -1 for any
// other character.
int hexDigitValue(char c);

}  // namespace fileurl
