// The text stream's line reader against a small model of it, over files whose
// interesting bytes may straddle the read-ahead buffer's edge, and its writer
// against the CR LF rule.
#include "fuzz_support.h"
#include "platform/crt/text_stream.h"

#include <string>
#include <vector>

namespace {

// readLine as the text-file conventions define it, one byte at a time.
class ModelReader {
public:
    // The file is `padding` ordinary bytes, then data; the padding is taken
    // whole by the first read, which the caller makes long enough for it.
    ModelReader(std::size_t padding, std::string_view data) : data_(data), padding_(padding) {}

    bool readLine(std::string& line, int limit)
    {
        const std::size_t maxChars = limit > 1 ? std::size_t(limit - 1) : 0;
        std::string text(padding_, 'p');
        std::size_t taken = padding_;
        bool any = padding_ > 0;
        pos_ += padding_;
        padding_ = 0;
        while (taken < maxChars) {
            if (sawCtrlZ_ || pos_ >= data_.size()) {
                eof_ = true;
                break;
            }
            const char c = data_[pos_++];
            if (c == '\r')
                continue;
            if (c == '\x1A') {
                sawCtrlZ_ = eof_ = true;
                break;
            }
            any = true;
            if (c == '\n')
                break;
            text.push_back(c);
            ++taken;
        }
        if (any)
            line = text;
        return any;
    }
    bool eof() const { return eof_; }
    std::size_t offset() const { return pos_; }

private:
    std::string_view data_;  // the file with its padding
    std::size_t padding_;
    std::size_t pos_ = 0;
    bool eof_ = false;
    bool sawCtrlZ_ = false;
};

}  // namespace

FUZZ_IN_WORK_DIRECTORY()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::uint8_t shape = input.byte();
    std::vector<int> limits;
    for (int i = 0; i < 4; ++i)
        limits.push_back(int(input.byte()) % 300);

    // One file in eight starts with a run of ordinary bytes that puts the
    // fuzzed bytes around the 64 KiB edge of the read-ahead buffer; its
    // first read takes the run and goes on across the edge.
    std::string file;
    const std::size_t padding = (shape & 7) == 0 ? 65536 - (shape >> 3) : 0;
    file.assign(padding, 'p');
    file.append(input.rest());
    fuzz::putFile("stream.txt", file);

    auto stream = crt::TextStream::open("stream.txt", crt::OpenMode::Read);
    FUZZ_CHECK(stream != nullptr);
    ModelReader model(padding, file);
    std::string line = "before";
    std::string expected = "before";
    for (std::size_t i = 0; i < 100000; ++i) {
        int limit = limits[i % limits.size()] + (i % 7 == 0 ? 256 : 0);
        if (i == 0 && padding > 0)
            limit += int(padding);
        const bool got = stream->readLine(line, limit);
        const bool want = model.readLine(expected, limit);
        FUZZ_CHECK(got == want);
        FUZZ_CHECK(line == expected);
        FUZZ_CHECK(stream->eof() == model.eof());
        FUZZ_CHECK(stream->offset() == model.offset());
        if (model.eof() || (!want && limit > 1))
            break;
    }
    stream->close();

    // The writer: every line feed becomes CR LF, every other byte stays.
    auto out = crt::TextStream::open("written.txt", crt::OpenMode::Write);
    FUZZ_CHECK(out != nullptr);
    const std::string_view text = input.rest();
    FUZZ_CHECK(out->write(text.substr(0, text.size() / 2)));
    FUZZ_CHECK(out->write(text.substr(text.size() / 2)));
    FUZZ_CHECK(out->close());
    std::string crlf;
    for (char c : text) {
        if (c == '\n')
            crlf.push_back('\r');
        crlf.push_back(c);
    }
    FUZZ_CHECK(fuzz::fileBytes("written.txt") == crlf);
    return 0;
}
