#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Buffered, checked byte streams over files.
//
// Every read, write and close is checked; a failure raises EngineError with the file's path and
// the system's reason. Nothing here converts bytes: a page goes in and out exactly as it lies on
// disk. Buffers are large by default; tests pass tiny ones (1 byte, 7 bytes) to shake out every
// buffer boundary.
namespace veil::engine {

inline constexpr std::size_t kDefaultBufferSize = 64 * 1024;

// A buffer's storage: allocated without filling its bytes, since every byte is written before it
// is read (a site of many small pages would otherwise clear four buffers per page, and an
// instrumented build would check each byte as it is cleared). Growing keeps the bytes held.
class BufferBytes {
public:
    explicit BufferBytes(std::size_t size) : bytes_(Allocate(size)), size_(size) {}
    // The bytes start on a cache line: the kernel copies to and from such a buffer at full speed.
    char* data() { return Aligned(bytes_.get()); }
    const char* data() const { return Aligned(bytes_.get()); }
    std::size_t size() const { return size_; }
    char& operator[](std::size_t i) { return data()[i]; }
    void resize(std::size_t size);

private:
    static constexpr std::size_t kAlignment = 64;
    static std::unique_ptr<char[]> Allocate(std::size_t size) {
        return std::make_unique_for_overwrite<char[]>(size + kAlignment - 1);
    }
    static char* Aligned(char* bytes) {
        const auto at = reinterpret_cast<std::uintptr_t>(bytes);
        return bytes + ((kAlignment - at % kAlignment) % kAlignment);
    }
    std::unique_ptr<char[]> bytes_;
    std::size_t size_;
};

// Bytes kept in order to be read back: in memory up to a bound, the rest in a file with no name
// (CreateUnnamedFile) that is made only once the bound is passed. So memory stays bounded however
// many bytes are held, and no other program can see the rest. Writes to the file and reads back
// are checked; `label` names it in messages.
class HeldBytes {
public:
    HeldBytes(std::size_t memoryLimit, std::string folder, std::string label);
    ~HeldBytes();
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;

    std::uint64_t Size() const { return (memory_.size() - memoryFirst_) + (fileEnd_ - fileFirst_); }
    void Append(const char* bytes, std::size_t n);
    // Copies up to n held bytes from position `at` (0: the first held byte) into dst; returns how
    // many, fewer only past the last held byte.
    std::size_t CopyOut(std::uint64_t at, char* dst, std::size_t n);
    // Forgets the first n held bytes (n <= Size()).
    void Drop(std::uint64_t n);
    void Clear() { Drop(Size()); }

    // Hands every held byte, in order, to put(std::string_view), in pieces.
    template <class Put>
    void ForEachPiece(Put&& put) {
        put(std::string_view(memory_).substr(memoryFirst_));
        if (fileEnd_ > fileFirst_) {
            ForEachFilePiece([&put](std::string_view piece) { put(piece); });
        }
    }

private:
    void ForEachFilePiece(const std::function<void(std::string_view)>& put);

    std::size_t memoryLimit_;
    std::string folder_;
    std::string label_;
    std::string memory_;
    std::size_t memoryFirst_ = 0;
    // The bytes past memory_, at [fileFirst_, fileEnd_) of the file (fd_ >= 0 once made).
    int fd_ = -1;
    std::uint64_t fileFirst_ = 0;
    std::uint64_t fileEnd_ = 0;
};

// Where a reader's bytes come from when no file holds them (a step of the transformer that
// produces them on demand): Pull places up to n bytes at dst and returns how many, 0 only once
// there are no more.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t Pull(char* dst, std::size_t n) = 0;
};

// At most this many bytes looked at ahead of a reader of a ByteSource are held in memory (a
// longer look-ahead goes to a file with no name).
inline constexpr std::size_t kLookAheadMemoryLimit = 1024 * 1024;

// Reads a file (or a ByteSource) byte by byte through a buffer.
//
// Besides Get and Read, a scanner may work on the buffered bytes in place: Ensure(n) makes at least
// n bytes lie together in the buffer (fewer only at the end of the file), Peek() shows them and
// Skip(n) consumes them. Each read of the file asks for at most bufferSize bytes, whatever room the
// buffer has, so tiny buffers still cut the file at every place.
class ByteReader {
public:
    // Opens the file at path. Only a regular file (or a link to one) is read: a pipe, a device or
    // a folder is refused without waiting on it, as it could block the open or never end.
    explicit ByteReader(const std::string& path, std::size_t bufferSize = kDefaultBufferSize);
    // Reads what source produces; label names it in messages. Bytes looked at ahead (PeekAt) are
    // held until read, beyond kLookAheadMemoryLimit in a file with no name in spillFolder.
    ByteReader(ByteSource& source, std::string label, std::size_t bufferSize,
               std::string spillFolder);
    ~ByteReader();
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    // The next byte (0 to 255), or -1 once the file is exhausted.
    int Get() {
        if (pos_ == end_ && !Fill()) {
            exhausted_ = true;
            return -1;
        }
        return static_cast<unsigned char>(buffer_[pos_++]);
    }

    // Up to n bytes into dst; fewer only at the end of the file.
    std::size_t Read(char* dst, std::size_t n);
    // Some bytes into dst, at most n: those buffered, or else one read straight into dst; 0 only
    // at the end of the file.
    std::size_t ReadSome(char* dst, std::size_t n);
    // Copies up to n bytes from the given offset on into dst without consuming any, and returns
    // how many: fewer than n only at the end. The offset lies at or after the next unread byte
    // that came from the file (bytes put back are not looked at).
    std::size_t PeekAt(std::uint64_t offset, char* dst, std::size_t n);

    // True once a read has found no further byte. Looking ahead with Ensure does not count: the
    // file is exhausted only when a consumer has asked for a byte past its end.
    bool Exhausted() const { return exhausted_; }

    // Makes at least n bytes available together at Peek(), reading more when fewer are buffered;
    // returns how many are (all of them, and fewer than n only when the file ends first).
    std::size_t Ensure(std::size_t n) {
        if (end_ - pos_ >= n) {
            return end_ - pos_;
        }
        return EnsureSlow(n);
    }
    const char* Peek() const { return buffer_.data() + pos_; }
    std::size_t Buffered() const { return end_ - pos_; }
    // Consumes n bytes of those buffered (n <= Buffered()).
    void Skip(std::size_t n) { pos_ += n; }
    // Puts n bytes in front of the unread ones: the next reads give them first.
    void PutBack(const char* bytes, std::size_t n);
    // Marks the file exhausted, as a Get past its end would, once all of it has been consumed.
    void MarkExhaustedAtEnd() {
        if (pos_ == end_ && eof_) {
            exhausted_ = true;
        }
    }

    // The offset in the file of the next unread byte (exact while no put-back byte is unread).
    std::uint64_t Offset() const { return fileOffset_ - (end_ - pos_); }
    // The size of the file when it was opened by path, 0 otherwise (or when it was empty).
    std::uint64_t SizeAtOpen() const { return sizeAtOpen_; }

    const std::string& Path() const { return path_; }
    void Close();

private:
    bool Fill();
    std::size_t EnsureSlow(std::size_t n);
    // One read of at most chunk_ bytes into buffer_ at end_; false at the end of the file.
    bool ReadMore();
    // One read of at most n bytes into dst, from the bytes held ahead, the source or the file;
    // 0 (and eof_) at the end.
    std::size_t ReadOnce(char* dst, std::size_t n);
    std::size_t ReadFile(char* dst, std::size_t n);

    std::string path_;
    int fd_ = -1;
    ByteSource* source_ = nullptr;
    // Bytes of the source already pulled by PeekAt, not yet read.
    std::optional<HeldBytes> ahead_;
    std::string spillFolder_;
    bool sourceEnded_ = false;
    std::uint64_t sizeAtOpen_ = 0;
    BufferBytes buffer_;
    std::size_t chunk_ = 1;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t fileOffset_ = 0;
    bool eof_ = false;
    bool exhausted_ = false;
};

// Reads up to n bytes from offset of the file open at fd into dst and returns how many it read:
// fewer than n only at the end of the file. Raises (naming path) on a failure.
std::size_t ReadAtMost(int fd, const std::string& path, std::uint64_t offset, char* dst,
                       std::size_t n);

// Writes bytes to an open file descriptor through a buffer. The writer owns the descriptor.
// The file gets its bytes in whole blocks of bufferSize, at offsets that are multiples of it (the
// buffer holds an eighth more, so that a block fills before room runs out, and grows for a Space
// larger than that); only a Flush writes less. The kernel puts a new file's bytes into its pages
// far faster in such blocks than in pieces cut anywhere.
// A writer made InMemory has no file: its buffer grows to hold what is written until Drain takes
// it out.
class ByteWriter {
public:
    struct InMemory {};
    ByteWriter(int fd, std::string path, std::size_t bufferSize = kDefaultBufferSize);
    ByteWriter(InMemory, std::size_t bufferSize);
    // Creates or truncates the file at path.
    explicit ByteWriter(const std::string& path, std::size_t bufferSize = kDefaultBufferSize);
    ~ByteWriter();
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    void Put(unsigned char byte) {
        if (used_ == buffer_.size()) {
            MakeSpace(1);
        }
        buffer_[used_++] = static_cast<char>(byte);
    }
    void Write(const char* data, std::size_t n);
    void Write(std::string_view text) { Write(text.data(), text.size()); }

    // Room for n bytes to be written in place at the returned address, then Commit(k) with the
    // k <= n bytes actually placed there. The buffer grows when it is smaller than n.
    char* Space(std::size_t n) {
        if (buffer_.size() - used_ < n) {
            MakeSpace(n);
        }
        return buffer_.data() + used_;
    }
    void Commit(std::size_t n) { used_ += n; }

    void Flush();
    // Flushes and closes; a failure of either raises. Calling it twice is harmless.
    void Close();
    const std::string& Path() const { return path_; }
    int Descriptor() const { return fd_; }

    // In memory: how many written bytes wait, and up to n of them taken out into dst.
    std::size_t Held() const { return used_ - drained_; }
    std::size_t Drain(char* dst, std::size_t n);

private:
    void MakeSpace(std::size_t n);
    // Writes the buffered bytes up to the last block boundary they reach, and keeps the rest.
    void WriteWholeBlocks();

    std::string path_;
    int fd_ = -1;
    bool inMemory_ = false;
    std::size_t block_ = 1;
    BufferBytes buffer_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;  // bytes written to the file so far
    std::size_t drained_ = 0;  // in memory: the bytes before it are taken out
};

// A file that takes the place of `target` only when it is complete.
//
// Before anything is written, a target that exists must be a regular file that the user may write:
// a file the user may not write is refused ("Unable to write to"), whatever its folder allows, and
// so is a folder, a pipe or a device. The new bytes go to a file with no name in the target's
// folder (O_TMPFILE), made with the permission bits every new file gets; Commit() gives it those
// of the target it replaces and, where allowed, the target's owner and group, each only where
// they differ, links it under a unique hidden name and renames that over the target. A target
// that does not exist is linked into place at once, with no hidden name. So no other program
// sees a half-written page, and a process that is killed leaves nothing behind. Where the file
// system has no unnamed files, the new file has a unique hidden name from the start, held locked
// while it is written; hidden files of that pattern that no one holds locked are leftovers of runs
// that were killed, and the first ReplacingFile of a process in a folder removes them. When the
// object dies without Commit(), after an error for instance, the new file is gone and the target is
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
    // Links the new file under the target's name; false when a file of that name has come.
    bool LinkNewPage(int fd);

    std::string target_;
    std::string folder_;
    // The hidden name of the new file, once it has one (from the start where no unnamed file
    // could be made, else from the link in Commit until the rename).
    std::string fresh_;
    unsigned permissions_ = 0;
    // The owner and group of the target it replaces, if any.
    unsigned owner_ = 0;
    unsigned group_ = 0;
    bool replaces_ = false;
    // The new file had a hidden name from the start (no unnamed files here).
    bool named_ = false;
    std::optional<ByteWriter> writer_;
    bool committed_ = false;
};

// A file with no name in `folder` (empty: the current folder), open for reading and writing, for
// bytes that only this process reads back: no other program can open it, and it vanishes with its
// descriptor however the process ends. Where the file system has no unnamed files, a unique
// hidden name is made and removed at once. `label` names the file in messages.
int CreateUnnamedFile(const std::string& folder, const std::string& label);

// How the engine's file with no name in `folder` is named in messages.
std::string TemporaryFileLabel(const std::string& folder);

// A path as it may stand in a message: control characters (and C1 controls written in UTF-8) shown
// as \n, \r, \t or \xHH, so that a name cannot start a new line or send the terminal a sequence.
std::string VisibleName(std::string_view path);

// The folder part of a path: up to and including its last "/", empty when there is none.
std::string FolderOf(const std::string& path);

// Reads a whole file.
std::string ReadWholeFile(const std::string& path);

// Test hook: every write made after this call fails with "No space left on device" once `bytes`
// further bytes have reached files. std::nullopt switches the fault off.
void InjectWriteFailureAfter(std::optional<std::uint64_t> bytes);

// Test hook: acts as on a file system without unnamed files (every new file gets a hidden name).
void UseNamedFilesOnly(bool named);

// Test hook: how many files CreateUnnamedFile has made in this process.
std::uint64_t UnnamedFilesMade();

}  // namespace veil::engine
