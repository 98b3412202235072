// The tag module: TagLib's reading of a file's title, artist and album.
#include "facts/tag_module.h"

#include "player/one_line.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>

namespace {

// A tag text as one clean line, cut and its ends trimmed.
std::string oneLine(const TagLib::String& text)
{
    return tagTextLine(text.to8Bit(true), TAG_TEXT_CHARACTERS);
}

void takeTags(const TagLib::Tag* tag, TagTexts& texts)
{
    if (!tag)
        return;
    texts.title = oneLine(tag->title());
    texts.artist = oneLine(tag->artist());
    texts.album = oneLine(tag->album());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool quaverly_read_tags(const char* path, bool mpegAudio,
                                                                          TagTexts* tags)
{
    static_assert(std::is_same_v<decltype(&quaverly_read_tags), ReadTagsFunction>);
    *tags = {};
    // Read-only; TagLib's own length estimate is left out (it guesses from
    // the first frame of a variable-rate file).
    TagLib::FileStream stream(path, true);
    if (!stream.isOpen())
        return false;
    TagLib::FileRef ref(&stream, false);
    if (!ref.isNull()) {
        takeTags(ref.tag(), *tags);
    } else if (mpegAudio) {
        // A name TagLib does not know by its ending, with MPEG audio inside.
        TagLib::MPEG::File mpeg(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (mpeg.isValid())
            takeTags(mpeg.tag(), *tags);
    }
    return true;
}

extern "C" __attribute__((visibility("default"))) bool quaverly_read_cover(const char* path, CoverPicture* picture)
{
    static_assert(std::is_same_v<decltype(&quaverly_read_cover), ReadCoverFunction>);
    *picture = {};
    TagLib::FileStream stream(path, true);
    if (!stream.isOpen())
        return false;
    TagLib::MPEG::File mpeg(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    TagLib::ID3v2::Tag* tag = mpeg.isValid() ? mpeg.ID3v2Tag(false) : nullptr;
    if (!tag)
        return false;
    const TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        auto* candidate = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!candidate || candidate->picture().isEmpty())
            continue;
        if (!chosen || (candidate->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover &&
                        chosen->type() != TagLib::ID3v2::AttachedPictureFrame::FrontCover))
            chosen = candidate;
    }
    if (!chosen)
        return false;
    const TagLib::ByteVector bytes = chosen->picture();
    picture->data.assign(bytes.data(), bytes.size());
    picture->mimeType = chosen->mimeType().to8Bit(true);
    return true;
}
