#include "facts/track_facts.h"

#include "facts/bounded_tags.h"
#include "facts/id3v2_frames.h"
#include "facts/mpeg_audio_length.h"
#include "facts/tag_size_check.h"
#include "platform/program_file.h"
#include "playlist/readable_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace {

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

TagReader::TagReader(std::string modulePath) : modulePath_(std::move(modulePath)) {}

TagReader& TagReader::program()
{
    // Installed in the program's own folder under the library folder, or
    // where the build put it; never looked for elsewhere.
#ifdef QUAVERLY_TAGS_MODULE_BUILD_PATH
    const char* buildPath = QUAVERLY_TAGS_MODULE_BUILD_PATH;
#else
    const char* buildPath = nullptr;
#endif
    static TagReader reader(
        findProgramFile(std::string(QUAVERLY_TAGS_MODULE_FROM_BIN) + "/quaverly-tags.so", buildPath, R_OK));
    return reader;
}

void TagReader::load()
{
    std::call_once(loaded_, [this] {
        // Kept for the program's life: TagLib keeps state of its own.
        void* module = modulePath_.empty() ? nullptr : ::dlopen(modulePath_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module) {
            readCover_ = reinterpret_cast<ReadCoverFunction>(::dlsym(module, READ_COVER_SYMBOL));
            read_ = reinterpret_cast<ReadTagsFunction>(::dlsym(module, READ_TAGS_SYMBOL));
        }
        if (!read_) {
            const char* problem = ::dlerror();
            std::fprintf(stderr, "Quaverly: cannot load the tag reader (%s); tracks show no tags.\n",
                         modulePath_.empty() ? "quaverly-tags.so not found" : problem ? problem : modulePath_.c_str());
        }
    });
}

bool TagReader::readCover(const std::string& path, CoverPicture& picture)
{
    load();
    return readCover_ && readCover_(path.c_str(), &picture);
}

bool TagReader::read(const std::string& path, bool mpegAudio, TrackFacts& facts)
{
    load();
    if (!read_)
        return false;
    TagTexts tags;
    if (!read_(path.c_str(), mpegAudio, &tags))
        return false;
    facts.title = std::move(tags.title);
    facts.artist = std::move(tags.artist);
    facts.album = std::move(tags.album);
    return true;
}

std::optional<TrackFacts> readTrackFacts(const std::string& path)
{
    return readTrackFactsWith(path, TagReader::program());
}

std::optional<TrackFacts> readTrackFactsWith(const std::string& path, TagReader& tags)
{
    // Only a regular file that can be opened: TagLib would wait for ever on
    // a FIFO.
    std::size_t size = 0;
    const int fd = openReadableFile(path, &size);
    if (fd < 0)
        return std::nullopt;
    TrackFacts facts;
    // The player plays MPEG audio: the length is the stream's own, whatever
    // the file's name says.
    const std::optional<MpegAudioLength> audio = mpegAudioLength(path);
    if (audio && audio->samples > 0)
        facts.length = audio->duration();
    const std::optional<id3v2::TagHeader> id3 = id3v2::readTagHeader(fd);
    if (!audio && !id3 && !otherTaggedFormat(path)) {
        ::close(fd);
        return facts;
    }
    // A FLAC, Ogg, MP4, WAV, AIFF or ASF file (after any ID3v2 tag that
    // leads it): TagLib reads its tags whole too.
    const std::uint64_t formatStart = id3 && id3->totalSize() < size ? id3->totalSize() : 0;
    const tagsize::TagSize otherTags = tagsize::tagSize(fd, formatStart, size, path);
    if (otherTags.bytes > TAGLIB_TAG_LIMIT) {
        TagTexts texts = tagsize::readTextsBounded(fd, otherTags, size);
        facts.title = std::move(texts.title);
        facts.artist = std::move(texts.artist);
        facts.album = std::move(texts.album);
    } else if ((id3 && id3->totalSize() > TAGLIB_TAG_LIMIT) || apeTagSize(fd, size) > TAGLIB_TAG_LIMIT) {
        // TagLib reads a tag whole, pictures and all: a file with a large
        // one is read here, its frames by their headers, so what a file
        // holds never sets the memory or time its facts take.
        TagTexts texts = readBoundedTags(fd, id3 ? &*id3 : nullptr, size);
        facts.title = std::move(texts.title);
        facts.artist = std::move(texts.artist);
        facts.album = std::move(texts.album);
    } else {
        tags.read(path, audio.has_value(), facts);
    }
    ::close(fd);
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
