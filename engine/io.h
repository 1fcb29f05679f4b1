#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Buffered, checked byte streams over files.
//
// Every read, write and close is checked; a failure raises EngineError with the file's path and
// the system's reason. Nothing here converts bytes: a page goes in and out exactly as it lies on
// disk. Buffers are large by default; tests pass tiny ones (1 byte, 7 bytes) to shake out every
// buffer boundary.
namespace veil::engine {

inline constexpr std::size_t kDefaultBufferSize = 64 * 1024;

// Reads a file byte by byte through a buffer.
class ByteReader {
public:
    explicit ByteReader(const std::string& path, std::size_t bufferSize = kDefaultBufferSize);
    ~ByteReader();
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    // The next byte (0 to 255), or -1 once the file is exhausted.
    int Get() {
        if (pos_ == end_ && !Fill()) {
            return -1;
        }
        return static_cast<unsigned char>(buffer_[pos_++]);
    }

    // Up to n bytes into dst; fewer only at the end of the file.
    std::size_t Read(char* dst, std::size_t n);

    // True once a read has found no further byte.
    bool Exhausted() const { return exhausted_; }

    const std::string& Path() const { return path_; }
    void Close();

private:
    bool Fill();

    std::string path_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool exhausted_ = false;
};

// Writes bytes to an open file descriptor through a buffer. The writer owns the descriptor.
class ByteWriter {
public:
    ByteWriter(int fd, std::string path, std::size_t bufferSize = kDefaultBufferSize);
    // Creates or truncates the file at path.
    explicit ByteWriter(const std::string& path, std::size_t bufferSize = kDefaultBufferSize);
    ~ByteWriter();
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    void Put(unsigned char byte) {
        if (used_ == buffer_.size()) {
            Flush();
        }
        buffer_[used_++] = static_cast<char>(byte);
    }
    void Write(const char* data, std::size_t n);
    void Write(std::string_view text) { Write(text.data(), text.size()); }

    void Flush();
    // Flushes and closes; a failure of either raises. Calling it twice is harmless.
    void Close();
    const std::string& Path() const { return path_; }
    int Descriptor() const { return fd_; }

private:
    std::string path_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

// A file that takes the place of `target` only when it is complete.
//
// The new bytes go to a fresh file beside the target; Commit() closes it and renames it over the
// target, giving it the target's permission bits (or the usual ones of a new file). When the object
// dies without Commit(), after an error for instance, the fresh file is removed and the target is
// untouched. The target may be the file being read: it is replaced only at Commit().
class ReplacingFile {
public:
    explicit ReplacingFile(std::string target, std::size_t bufferSize = kDefaultBufferSize);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    ByteWriter& Out() { return *writer_; }
    void Commit();

private:
    std::string target_;
    std::string fresh_;
    std::optional<ByteWriter> writer_;
    bool committed_ = false;
};

// Removes a file when it goes out of scope (the temporary file of a transformation).
class RemoveOnExit {
public:
    explicit RemoveOnExit(std::string path) : path_(std::move(path)) {}
    ~RemoveOnExit();
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

private:
    std::string path_;
};

// The folder part of a path: up to and including its last "/", empty when there is none.
std::string FolderOf(const std::string& path);

// Reads a whole file.
std::string ReadWholeFile(const std::string& path);

// Test hook: every write made after this call fails with "No space left on device" once `bytes`
// further bytes have reached files. std::nullopt switches the fault off.
void InjectWriteFailureAfter(std::optional<std::uint64_t> bytes);

}  // namespace veil::engine
