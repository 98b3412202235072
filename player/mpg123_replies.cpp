/*
 * Turns one line of mpg123's remote-control output into an Mpg123Reply by matching its "@" tag and
 * parsing the words after it. Anything that does not match exactly stays Garbage, so a malformed
 * known reply is told apart from an unknown tag.
 */
#include "player/mpg123_replies.h"

#include "player/one_line.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

namespace {

// The blank-separated words of a line, at most `most`.
std::vector<std::string_view> wordsOf(std::string_view text, size_t most)
{
    std::vector<std::string_view> words;
    size_t at = 0;
    // Some callers ask for one word more than they accept, so a trailing extra word shows up as a
    // wrong count.
    while (words.size() < most) {
        at = text.find_first_not_of(' ', at);
        if (at == std::string_view::npos)
            break;
        const size_t end = text.find(' ', at);
        words.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos)
            break;
        at = end;
    }
    return words;
}

template <typename Number>
bool numberOf(std::string_view word, Number& value)
{
    const char* end = word.data() + word.size();
    auto [stop, error] = std::from_chars(word.data(), end, value);
    // Both checks matter: an empty word, a leading '+' or trailing characters such as "50%" fail,
    // so "12x" is never read as 12.
    return error == std::errc() && stop == end;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

Mpg123Reply streamOf(std::string_view rest)
{
    // "1.0 3 44100 Joint-Stereo 2 417 2 0 0 0 128 0 0": version, layer, rate, ...
    Mpg123Reply reply;
    const std::vector<std::string_view> words = wordsOf(rest, 3);
    int layer = 0;
    long rate = 0;
    // Only version, layer and rate are read; a layer outside 1 to 3 or a rate outside 1 to 1000000
    // leaves the reply Garbage.
    if (words.size() < 3 || !numberOf(words[1], layer) || !numberOf(words[2], rate) ||
        layer < 1 || layer > 3 || rate < 1 || rate > 1000000)
        return reply;
    reply.kind = Mpg123Reply::Kind::Stream;
    reply.sampleRate = rate;
    // Layer III of MPEG 2 and 2.5 has half the samples of MPEG 1's frames.
    const bool mpeg1 = words[0] == "1.0";
    // For example "2.0 3 22050" gives 576, "1.0 3 44100" gives 1152 and any layer 1 gives 384; the
    // version counts as MPEG 1 only when its word is exactly "1.0".
    reply.samplesPerFrame = layer == 1 ? 384 : (layer == 3 && !mpeg1 ? 576 : 1152);
    return reply;
}

}  // namespace

Mpg123Reply parseMpg123Line(std::string_view line)
{
    using Kind = Mpg123Reply::Kind;
    Mpg123Reply reply;
    if (line.empty() || line.front() != '@')
        return reply;
    if (startsWith(line, "@R "))
        reply.kind = Kind::Banner;
    else if (line == "@silence")
        reply.kind = Kind::Silence;
    else if (startsWith(line, "@V "))
        reply.kind = Kind::Volume;
    else if (startsWith(line, "@I "))
        reply.kind = Kind::Info;
    else if (startsWith(line, "@S "))
        return streamOf(line.substr(3));
    else if (startsWith(line, "@E ")) {
        reply.kind = Kind::Error;
        reply.text = withControlsAsSpaces(std::string(line.substr(3)));
    } else if (startsWith(line, "@P ")) {
        int state = -1;
        // The whole rest must be one number from 0 to 3, so "@P 2 x" stays Garbage.
        if (numberOf(line.substr(3), state) && state >= 0 && state <= 3) {
            reply.kind = Kind::State;
            reply.state = state;
        }
    } else if (startsWith(line, "@SAMPLE ")) {
        const std::vector<std::string_view> words = wordsOf(line.substr(8), 3);
        if (words.size() == 2 && numberOf(words[0], reply.samples) &&
            numberOf(words[1], reply.totalSamples) && reply.samples >= 0)
            reply.kind = Kind::Sample;
    } else if (startsWith(line, "@J ")) {
        if (numberOf(line.substr(3), reply.frame) && reply.frame >= 0)
            reply.kind = Kind::Jump;
    } else if (startsWith(line, "@F ")) {
        const std::vector<std::string_view> words = wordsOf(line.substr(3), 5);
        // The frame and elapsed seconds are kept; the other two words must be present but are not
        // parsed.
        if (words.size() == 4 && numberOf(words[0], reply.frame) &&
            numberOf(words[2], reply.seconds) && reply.frame >= 0 && reply.seconds >= 0)
            reply.kind = Kind::Frame;
    } else if (line.size() > 1 && line[1] >= 'A' && line[1] <= 'Z') {
        // "@H", "@T", ... of other commands; a known one malformed is not.
        const std::string_view tag = line.substr(0, line.find(' '));
        static constexpr std::string_view KNOWN[] = {"@R", "@V", "@I", "@S", "@E",
                                                     "@P", "@SAMPLE", "@J", "@F"};
        // A malformed line of a known tag, or a bare one such as "@P", stays Garbage rather than
        // Other, since its tag up to the first blank is in this list.
        if (std::find(std::begin(KNOWN), std::end(KNOWN), tag) == std::end(KNOWN))
            reply.kind = Kind::Other;
    }
    return reply;
}

std::string withoutSourceLocation(std::string_view line)
{
    // "[file:function():line] " at the start, or after one word and ": "
    // (the program's name), then a level word.
    const size_t open = line.find('[');
    const size_t close = line.find("] ", open == std::string_view::npos ? 0 : open);
    const std::string_view before = line.substr(0, open == std::string_view::npos ? 0 : open);
    // The bracket must open the line or follow one word ending in ": "; "a b: [x:f():1] y" is kept
    // whole because the text before the bracket has a second blank.
    const bool atStart = before.empty() || (before.size() > 2 && before.ends_with(": ") &&
                                            before.find(' ') == before.size() - 1);
    if (open != std::string_view::npos && close != std::string_view::npos && atStart) {
        const std::string_view place = line.substr(open + 1, close - open - 1);
        // The bracket text counts as a source location only if it holds a colon and "()"; each
        // level word is then checked once, in this order.
        if (place.find(':') != std::string_view::npos && place.find("()") != std::string_view::npos) {
            line.remove_prefix(close + 2);
            for (std::string_view level : {"error: ", "warning: ", "note: "})
                if (startsWith(line, level))
                    line.remove_prefix(level.size());
        }
    }
    return std::string(line);
}

bool fitsOneMpg123Command(std::string_view text)
{
    // The explicit length keeps the NUL in the set; built from the literal alone, the view would
    // end before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}
