// A set of real MP3 files made once per test program with lame from a
// synthesised sound, in a directory of their own that is removed at exit.
#pragma once

#include "support/mp3_maker.h"
#include "support/temp_dir.h"

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

class SampleTracks : public ::testing::Environment {
public:
    static const std::string& dir() { return dir_; }
    static std::string path(const std::string& name) { return dir_ + "/" + name; }

    void SetUp() override
    {
        folder_.emplace(TempDir::Stay);
        dir_ = folder_->path();
        const std::string wav = path("tone.wav");
        mp3::writeWav(wav, 6.03);
        auto make = [&](const std::string& name, std::vector<std::string> options) {
            ASSERT_TRUE(mp3::encode(wav, path(name), options)) << "lame could not make " << name;
        };
        make("id3v2.mp3", {"-b", "128", "--id3v2-only", "--tt", "Morning Tone", "--ta", "Quaverly Band", "--tl",
                           "First Light"});
        make("id3v1.mp3", {"-b", "128", "--id3v1-only", "--tt", "Old Style", "--ta", "Tagger", "--tl", "Album One"});
        make("title-only.mp3", {"-b", "128", "--id3v2-only", "--tt", "Just A Title"});
        make("untagged.mp3", {"-b", "128"});
        make("vbr-no-xing.mp3", {"-V", "5", "-t"});
        make("vbr-xing.mp3", {"-V", "5"});
        make("mpeg2.mp3", {"--resample", "22.05", "-b", "32", "-t"});
        make("mpeg25.mp3", {"--resample", "11.025", "-b", "16", "-t"});
        const std::string vbr = bytes("vbr-no-xing.mp3");
        // Cut inside a frame, as an interrupted copy leaves it.
        write("truncated.mp3", vbr.substr(0, vbr.size() * 3 / 5 + 7));
        // Damage between two runs of frames: mpg123 skips up to 1 KiB of it,
        // and stops at more.
        const std::string front = vbr.substr(0, vbr.size() / 2);
        const std::string back = vbr.substr(vbr.size() / 2);
        write("junk-skipped.mp3", front + std::string(1000, 'x') + back);
        write("junk-ends.mp3", front + std::string(3000, 'x') + back);
        // A copy that TagLib does not know by its name.
        write("no-ending", bytes("id3v2.mp3"));
        // Tags written in UTF-8 with a line break inside, as other taggers can.
        write("utf8.mp3", bytes("untagged.mp3"));
        {
            TagLib::MPEG::File file(path("utf8.mp3").c_str(), false);
            TagLib::Tag* tag = file.ID3v2Tag(true);
            tag->setTitle(TagLib::String("Caf\u00e9\nNoir", TagLib::String::UTF8));
            tag->setArtist(TagLib::String("  \u00d6rch\u00e9stra  ", TagLib::String::UTF8));
            file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
        }
        std::string text;
        while (text.size() < 100000)
            text += "This is a plain text file, not audio at all. 0123456789\n";
        write("text.mp3", text);
        std::string noise;
        std::uint32_t state = 2026;
        while (noise.size() < 200000) {
            state = state * 1664525u + 1013904223u;
            noise += char(state >> 24);
        }
        write("noise.mp3", noise);
        // An ID3v2 tag in front of bytes that are no audio.
        const std::string tagged = bytes("id3v2.mp3");
        const std::size_t tagSize = 10 + ((std::size_t(tagged[6]) & 0x7F) << 21) +
                                    ((std::size_t(tagged[7]) & 0x7F) << 14) + ((std::size_t(tagged[8]) & 0x7F) << 7) +
                                    (std::size_t(tagged[9]) & 0x7F);
        write("tagged-noise.mp3", tagged.substr(0, tagSize) + noise);
        std::filesystem::remove(wav);
    }

    void TearDown() override { folder_.reset(); }

    static std::string bytes(const std::string& name)
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    static void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

private:
    static inline std::string dir_;
    std::optional<TempDir> folder_;
};

// Registers the set for the whole program; include from one source file.
inline ::testing::Environment* const sampleTracks = ::testing::AddGlobalTestEnvironment(new SampleTracks);
