// Buffered text-mode file streams, as every file of the program is read and
// written: CR bytes are dropped on reading, Ctrl-Z ends the file for good,
// and every line feed is written as CR LF.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace crt {

enum class OpenMode {
    Read,             // "rt": an existing file
    Write,            // "wt": create, or empty an existing file
    ReadWrite,        // "r+t": an existing file; fails when it does not exist
    CreateReadWrite,  // "w+t": create or empty, for reading and writing
};

class TextStream {
public:
    // Returns nullptr when the file cannot be opened in that mode. The file
    // is closed when a program is started (close-on-exec).
    static std::unique_ptr<TextStream> open(const std::string& path, OpenMode mode);
    // A stream on a descriptor opened already (close-on-exec), which it then
    // owns; nullptr, with the descriptor still the caller's, when it cannot.
    static std::unique_ptr<TextStream> adopt(int fd, OpenMode mode);
    ~TextStream();
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;

    // Reads one line with the limit n: at most n - 1 characters, up to and
    // including the first line feed, which is removed. Returns false and leaves
    // `line` as it was when the end of the file comes before any character.
    bool readLine(std::string& line, int limit);

    // Set only by a read that met the end of the file.
    bool eof() const { return atEof_; }

    // Where the next unread byte lies in the file: the number of bytes the
    // reads so far have taken, CR, line feeds and a Ctrl-Z included. Meant for
    // a stream that is only read, from its start.
    std::uint64_t offset() const { return bytesFetched_ - std::uint64_t(readEnd_ - readPos_); }

    // Writes the text with each line feed as CR LF. False once any write failed.
    bool write(std::string_view text);

    // Writes the bytes as they stand, line feeds included.
    bool writeBytes(std::string_view bytes);

    // Flushes the buffer and asks the system to put the data on disk.
    bool flushAndSync();

    // Closes the file; false when a write or the close failed.
    bool close();

    // The errno of the first write, flush or close that failed; 0 if none did.
    int error() const { return error_; }

private:
    explicit TextStream(std::FILE* file) : file_(file) {}
    bool fillReadBuffer();   // false at the end of the file or after a Ctrl-Z
    void leaveReading();     // puts the file position back to the last byte read
    void startWriting();
    void noteWriteFailure();

    std::FILE* file_;
    std::unique_ptr<char[]> readBuffer_;  // raw bytes read ahead of the reader
    const char* readPos_ = nullptr;       // next unread byte in readBuffer_
    const char* readEnd_ = nullptr;
    bool reading_ = false;   // the file position is readEnd_, not readPos_
    bool writing_ = false;   // written since the last read
    bool atEof_ = false;
    bool sawCtrlZ_ = false;
    bool writeFailed_ = false;
    int error_ = 0;
    std::uint64_t bytesFetched_ = 0;  // bytes taken from the file into readBuffer_
};

// Opens the file in byte mode and closes it at once: whether it can be read.
// (Whether a file can be added to the playlist is playlist/readable_file.h.)
bool canOpenForReading(const std::string& path);

}  // namespace crt
