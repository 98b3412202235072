#include "player/track_facts.h"

#include "player/mpeg_audio_length.h"
#include "player/one_line.h"
#include "playlist/readable_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <taglib/fileref.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>

namespace {

// A tag text as one clean line, its ends trimmed.
std::string oneLine(const TagLib::String& text)
{
    const std::string s = withControlsAsSpaces(text.to8Bit(true));
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

void takeTags(const TagLib::Tag* tag, TrackFacts& facts)
{
    if (!tag)
        return;
    facts.title = oneLine(tag->title());
    facts.artist = oneLine(tag->artist());
    facts.album = oneLine(tag->album());
}

// Whether the file begins with an ID3v2 tag.
bool startsWithId3v2(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rbe");
    if (!f)
        return false;
    char magic[3] = {};
    const bool tagged = std::fread(magic, 1, 3, f) == 3 && magic[0] == 'I' && magic[1] == 'D' && magic[2] == '3';
    std::fclose(f);
    return tagged;
}

// Whether the file's name ends in a format other than MPEG audio that
// TagLib reads by its own header. TagLib searches a whole file named .mp3
// (or of unknown type) for a frame when it holds none, which takes close to
// a second on 50 MB, so such files are given to TagLib only when they hold
// MPEG audio or begin with an ID3v2 tag.
bool otherTaggedFormat(const std::string& path)
{
    static const char* const endings[] = {".flac", ".ogg", ".oga", ".opus", ".spx", ".m4a", ".mp4", ".wav",
                                          ".aif", ".aiff", ".wma", ".ape", ".mpc", ".wv", ".tta"};
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    std::string ending = path.substr(dot);
    for (char& c : ending)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* known : endings)
        if (ending == known)
            return true;
    return false;
}

}  // namespace

std::optional<TrackFacts> readTrackFacts(const std::string& path)
{
    // Only a regular file that can be opened: TagLib would wait for ever on
    // a FIFO.
    if (!isReadableFile(path))
        return std::nullopt;
    TrackFacts facts;
    // The player plays MPEG audio: the length is the stream's own, whatever
    // the file's name says.
    const std::optional<MpegAudioLength> audio = mpegAudioLength(path);
    if (audio && audio->samples > 0)
        facts.length = audio->duration();
    if (!audio && !startsWithId3v2(path) && !otherTaggedFormat(path))
        return facts;
    // Tags through TagLib, read-only; its own length estimate is left out
    // (it guesses from the first frame of a variable-rate file).
    TagLib::FileStream stream(path.c_str(), true);
    if (!stream.isOpen())
        return facts;
    TagLib::FileRef ref(&stream, false);
    if (!ref.isNull()) {
        takeTags(ref.tag(), facts);
    } else if (audio) {
        // A name TagLib does not know by its ending, with MPEG audio inside.
        TagLib::MPEG::File mpeg(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (mpeg.isValid())
            takeTags(mpeg.tag(), facts);
    }
    return facts;
}

std::string tagName(const TrackFacts& facts)
{
    if (facts.title.empty())
        return {};
    if (facts.artist.empty())
        return facts.title;
    return facts.artist + " \u2013 " + facts.title;
}

std::string formatDuration(std::chrono::milliseconds time)
{
    const long long total = std::max<long long>(0, time.count()) / 1000;
    const long long hours = total / 3600;
    const long long minutes = total / 60 % 60;
    const long long seconds = total % 60;
    char text[40];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, seconds);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", minutes, seconds);
    return text;
}
