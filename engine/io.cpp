#include "engine/io.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine/error.h"

namespace veil::engine {

namespace {

std::optional<std::uint64_t> g_writeBudget;
bool g_namedFilesOnly = false;
std::uint64_t g_unnamedFilesMade = 0;

constexpr const char* kNotRegular = "it is not a regular file";

[[noreturn]] void FailWith(const char* what, const std::string& path, const char* reason) {
    throw EngineError(std::string(what) + " " + VisibleName(path) + ": " + reason);
}

[[noreturn]] void Fail(const char* what, const std::string& path, int err) {
    FailWith(what, path, std::strerror(err));
}

// Writes all n bytes or raises: at the file's position, or at *at (moved on) when given.
void WriteAll(int fd, const std::string& path, const char* data, std::size_t n,
              std::uint64_t* at = nullptr) {
    while (n > 0) {
        std::size_t chunk = n;
        if (g_writeBudget) {
            if (*g_writeBudget == 0) {
                Fail("Unable to write to", path, ENOSPC);
            }
            chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, *g_writeBudget));
        }
        const ssize_t written = at == nullptr ? ::write(fd, data, chunk)
                                              : ::pwrite(fd, data, chunk, static_cast<off_t>(*at));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("Unable to write to", path, errno);
        }
        if (g_writeBudget) {
            *g_writeBudget -= static_cast<std::uint64_t>(written);
        }
        if (at != nullptr) {
            *at += static_cast<std::uint64_t>(written);
        }
        data += written;
        n -= static_cast<std::size_t>(written);
    }
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// ---- files with no name, and hidden ones where there are none ----

// The hidden names of new files beside their targets: the prefix and six letters or digits.
constexpr std::string_view kHiddenPrefix = ".~veil-";
constexpr std::size_t kHiddenSuffix = 6;

bool IsHiddenName(std::string_view name) {
    if (name.size() != kHiddenPrefix.size() + kHiddenSuffix ||
        name.substr(0, kHiddenPrefix.size()) != kHiddenPrefix) {
        return false;
    }
    return std::all_of(
        name.begin() + static_cast<std::ptrdiff_t>(kHiddenPrefix.size()), name.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        });
}

// A name taken by another run only makes the link fail and another name be tried, so the names
// need not be secret: one random start per process, then a mixing sequence from it. The page's
// own generator must not be drawn from: its draws are part of the page.
std::string RandomSuffix() {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mutex mutex;
    static std::uint64_t state = 0;
    static bool seeded = false;
    std::uint64_t mix = 0;
    {
        std::lock_guard lock(mutex);
        if (!seeded) {
            static const bool forks = [] {
                // A child of fork starts a sequence of its own.
                return ::pthread_atfork(nullptr, nullptr, [] { seeded = false; }) == 0;
            }();
            (void)forks;
            seeded = true;
            if (::getrandom(&state, sizeof state, 0) != static_cast<ssize_t>(sizeof state)) {
                state ^= static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u ^
                         reinterpret_cast<std::uintptr_t>(&mix);
            }
        }
        state += 0x9E3779B97F4A7C15u;
        mix = state;
    }
    mix = (mix ^ (mix >> 30)) * 0xBF58476D1CE4E5B9u;
    mix = (mix ^ (mix >> 27)) * 0x94D049BB133111EBu;
    mix ^= mix >> 31;
    std::string suffix;
    for (std::size_t i = 0; i < kHiddenSuffix; ++i) {
        suffix.push_back(kLetters[(mix >> (8 * i)) % kLetters.size()]);
    }
    return suffix;
}

// Errors of an O_TMPFILE open that mean the file system (or the kernel) has no unnamed files.
bool NoUnnamedFiles(int err) {
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

// An unnamed file is linked into place through /proc, which an ordinary user may do.
bool CanLinkUnnamedFiles() {
    static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
    return procFds;
}

bool SameFile(int fd, const std::string& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Removes the hidden files in folder that no run holds locked: what killed runs left. A run holds
// its file locked from before it could be mistaken for a leftover (see CreateHiddenFile). Each
// folder is swept once per process, so that a site of many pages in one folder is not read again
// for every page.
void RemoveLeftovers(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        std::lock_guard lock(mutex);
        if (!swept.insert(folder).second) {
            return;
        }
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsHiddenName(entry->d_name)) {
            continue;
        }
        const std::string path = folder + entry->d_name;
        const int fd =
            ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            SameFile(fd, path)) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// A new file of a unique hidden name in folder (which ends with "/"), locked; its name in `name`.
int CreateHiddenFile(const std::string& folder, const std::string& label, std::string& name) {
    RemoveLeftovers(folder);
    for (;;) {
        std::string pattern = folder + std::string(kHiddenPrefix) + std::string(kHiddenSuffix, 'X');
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            Fail("Unable to create", label, errno);
        }
        // A sweep of another run may have taken the file for a leftover before the lock; then the
        // name is gone and another is made. Where there are no locks, no sweep removes anything.
        if (::flock(fd, LOCK_EX) != 0 || SameFile(fd, pattern)) {
            name = std::move(pattern);
            return fd;
        }
        ::close(fd);
    }
}

std::string FolderOrCurrent(const std::string& folder) {
    return folder.empty() ? std::string("./") : folder;
}

// A stream's buffer holds one byte at least.
std::size_t BufferSize(std::size_t asked) { return asked == 0 ? 1 : asked; }

}  // namespace

void InjectWriteFailureAfter(std::optional<std::uint64_t> bytes) {
    g_writeBudget = bytes;
}

void UseNamedFilesOnly(bool named) {
    g_namedFilesOnly = named;
}

std::uint64_t UnnamedFilesMade() {
    return g_unnamedFilesMade;
}

std::string VisibleName(std::string_view path) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(path.size());
    const auto escape = [&shown](unsigned char c) {
        shown += "\\x";
        shown.push_back(kHex[c >> 4]);
        shown.push_back(kHex[c & 15]);
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            escape(c);
        } else if (c == 0xC2 && i + 1 < path.size() &&
                   (static_cast<unsigned char>(path[i + 1]) & 0xE0) == 0x80) {
            // A C1 control (U+0080 to U+009F) in UTF-8, which a terminal may obey as ESC [ and so
            // on.
            escape(c);
            escape(static_cast<unsigned char>(path[++i]));
        } else {
            shown.push_back(static_cast<char>(c));
        }
    }
    return shown;
}

int CreateUnnamedFile(const std::string& folder, const std::string& label) {
    const std::string dir = FolderOrCurrent(folder);
    ++g_unnamedFilesMade;
    if (!g_namedFilesOnly) {
        const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            return fd;
        }
        if (!NoUnnamedFiles(errno)) {
            Fail("Unable to create", label, errno);
        }
    }
    std::string name;
    const int fd = CreateHiddenFile(dir, label, name);
    ::unlink(name.c_str());
    return fd;
}

std::string TemporaryFileLabel(const std::string& folder) {
    return "the temporary file in " + FolderOrCurrent(folder);
}

// ---- buffers ----

void BufferBytes::resize(std::size_t size) {
    auto bytes = Allocate(size);
    std::memcpy(Aligned(bytes.get()), data(), std::min(size, size_));
    bytes_ = std::move(bytes);
    size_ = size;
}

// ---- HeldBytes ----

HeldBytes::HeldBytes(std::size_t memoryLimit, std::string folder, std::string label)
    : memoryLimit_(memoryLimit), folder_(std::move(folder)), label_(std::move(label)) {}

HeldBytes::~HeldBytes() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void HeldBytes::Append(const char* bytes, std::size_t n) {
    if (fileEnd_ == fileFirst_) {
        if (memoryFirst_ > 0 && memory_.size() + n > memoryLimit_) {
            memory_.erase(0, memoryFirst_);
            memoryFirst_ = 0;
        }
        if (memory_.size() + n <= memoryLimit_) {
            memory_.append(bytes, n);
            return;
        }
    }
    // Past the bound (or behind bytes already there), the rest goes to the file, in order.
    if (fd_ < 0) {
        fd_ = CreateUnnamedFile(folder_, label_);
    }
    WriteAll(fd_, label_, bytes, n, &fileEnd_);
}

std::size_t HeldBytes::CopyOut(std::uint64_t at, char* dst, std::size_t n) {
    std::size_t done = 0;
    const std::size_t inMemory = memory_.size() - memoryFirst_;
    if (at < inMemory) {
        done = std::min(n, inMemory - static_cast<std::size_t>(at));
        std::memcpy(dst, memory_.data() + memoryFirst_ + at, done);
    }
    if (done < n && fileEnd_ > fileFirst_) {
        const std::uint64_t from = fileFirst_ + (at + done - inMemory);
        if (from < fileEnd_) {
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(n - done, fileEnd_ - from));
            const std::size_t got = ReadAtMost(fd_, label_, from, dst + done, want);
            if (got < want) {
                Fail("Unable to read", label_, EIO);
            }
            done += got;
        }
    }
    return done;
}

void HeldBytes::Drop(std::uint64_t n) {
    const auto fromMemory =
        static_cast<std::size_t>(std::min<std::uint64_t>(n, memory_.size() - memoryFirst_));
    memoryFirst_ += fromMemory;
    fileFirst_ += n - fromMemory;
    if (memoryFirst_ == memory_.size()) {
        memory_.clear();
        memoryFirst_ = 0;
    }
    if (fileFirst_ >= fileEnd_) {
        fileFirst_ = 0;
        fileEnd_ = 0;
    }
}

void HeldBytes::ForEachFilePiece(const std::function<void(std::string_view)>& put) {
    std::vector<char> piece(kDefaultBufferSize);
    for (std::uint64_t at = fileFirst_; at < fileEnd_;) {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), fileEnd_ - at));
        if (ReadAtMost(fd_, label_, at, piece.data(), n) < n) {
            Fail("Unable to read", label_, EIO);
        }
        put(std::string_view(piece.data(), n));
        at += n;
    }
}

// ---- ByteReader ----

ByteReader::ByteReader(const std::string& path, std::size_t bufferSize)
    : path_(path), buffer_(BufferSize(bufferSize)), chunk_(buffer_.size()) {
    // Without O_NONBLOCK the open of a pipe would wait for a writer. A regular file reads the same
    // with it (ReadMore clears it should a file system say otherwise).
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        Fail("Unable to open", path, errno);
    }
    struct stat st {};
    const int err = ::fstat(fd_, &st) != 0 ? errno : 0;
    if (err != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        if (err != 0) {
            Fail("Unable to open", path, err);
        }
        if (S_ISDIR(st.st_mode)) {
            Fail("Unable to open", path, EISDIR);
        }
        FailWith("Unable to open", path, kNotRegular);
    }
    sizeAtOpen_ = static_cast<std::uint64_t>(st.st_size);
}

ByteReader::ByteReader(ByteSource& source, std::string label, std::size_t bufferSize,
                       std::string spillFolder)
    : path_(std::move(label)),
      source_(&source),
      spillFolder_(std::move(spillFolder)),
      buffer_(BufferSize(bufferSize)),
      chunk_(buffer_.size()) {}

ByteReader::~ByteReader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool ByteReader::ReadMore() {
    if (eof_) {
        return false;
    }
    const std::size_t got =
        ReadOnce(buffer_.data() + end_, std::min(chunk_, buffer_.size() - end_));
    end_ += got;
    return got > 0;
}

std::size_t ByteReader::ReadOnce(char* dst, std::size_t n) {
    if (eof_) {
        return 0;
    }
    std::size_t got = 0;
    if (source_ == nullptr) {
        got = ReadFile(dst, n);
    } else if (ahead_ && ahead_->Size() > 0) {
        got = ahead_->CopyOut(0, dst, n);
        ahead_->Drop(got);
    } else if (!sourceEnded_) {
        got = source_->Pull(dst, n);
        sourceEnded_ = got == 0;
    }
    if (got == 0) {
        eof_ = true;
    }
    fileOffset_ += got;
    return got;
}

std::size_t ByteReader::ReadFile(char* dst, std::size_t n) {
    // A file opened by path ends where it ended then: once that many bytes are read, no read is
    // needed to find the end (a file that reports no size is read until a read finds nothing).
    if (sizeAtOpen_ > 0 && fileOffset_ >= sizeAtOpen_) {
        return 0;
    }
    for (;;) {
        const ssize_t got = ::read(fd_, dst, n);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN &&
                ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK) == 0) {
                continue;
            }
            Fail("Unable to read", path_, errno);
        }
        return static_cast<std::size_t>(got);
    }
}

std::size_t ByteReader::ReadSome(char* dst, std::size_t n) {
    if (pos_ < end_) {
        const std::size_t take = std::min(n, end_ - pos_);
        std::memcpy(dst, buffer_.data() + pos_, take);
        pos_ += take;
        return take;
    }
    const std::size_t got = ReadOnce(dst, std::min(n, chunk_));
    if (got == 0) {
        exhausted_ = true;
    }
    return got;
}

std::size_t ByteReader::PeekAt(std::uint64_t offset, char* dst, std::size_t n) {
    if (source_ == nullptr) {
        return ReadAtMost(fd_, path_, offset, dst, n);
    }
    std::size_t done = 0;
    if (offset < fileOffset_) {
        // Among the buffered bytes, which end with the last one that came in.
        const std::uint64_t back = fileOffset_ - offset;
        if (back > end_ - pos_) {
            throw std::logic_error("ByteReader::PeekAt: the offset lies before the unread bytes");
        }
        done = static_cast<std::size_t>(std::min<std::uint64_t>(n, back));
        std::memcpy(dst, buffer_.data() + end_ - back, done);
    }
    std::uint64_t at = offset + done - fileOffset_;  // in the bytes held ahead
    while (done < n) {
        if (!ahead_) {
            ahead_.emplace(kLookAheadMemoryLimit, spillFolder_, path_);
        }
        if (ahead_->Size() <= at) {
            if (sourceEnded_) {
                break;
            }
            std::array<char, 4096> part;
            const std::size_t got = source_->Pull(part.data(), std::min(chunk_, part.size()));
            if (got == 0) {
                sourceEnded_ = true;
                break;
            }
            ahead_->Append(part.data(), got);
            continue;
        }
        const std::size_t got = ahead_->CopyOut(at, dst + done, n - done);
        done += got;
        at += got;
    }
    return done;
}

bool ByteReader::Fill() {
    pos_ = 0;
    end_ = 0;
    return ReadMore();
}

std::size_t ByteReader::EnsureSlow(std::size_t n) {
    const std::size_t held = end_ - pos_;
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, held);
        pos_ = 0;
        end_ = held;
    }
    if (buffer_.size() < n) {
        buffer_.resize(n);
    }
    while (end_ < n && ReadMore()) {
    }
    return end_;
}

void ByteReader::PutBack(const char* bytes, std::size_t n) {
    if (pos_ < n) {
        const std::size_t held = end_ - pos_;
        if (buffer_.size() < held + n) {
            buffer_.resize(held + n);
        }
        std::memmove(buffer_.data() + n, buffer_.data() + pos_, held);
        pos_ = n;
        end_ = held + n;
    }
    pos_ -= n;
    std::memcpy(buffer_.data() + pos_, bytes, n);
}

std::size_t ByteReader::Read(char* dst, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        if (pos_ == end_ && !Fill()) {
            exhausted_ = true;
            break;
        }
        const std::size_t take = std::min(n - done, end_ - pos_);
        std::memcpy(dst + done, buffer_.data() + pos_, take);
        pos_ += take;
        done += take;
    }
    return done;
}

std::size_t ReadAtMost(int fd, const std::string& path, std::uint64_t offset, char* dst,
                       std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, dst + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("Unable to read", path, errno);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void ByteReader::Close() {
    if (fd_ >= 0) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            Fail("Unable to read", path_, errno);
        }
    }
}

// ---- ByteWriter ----

namespace {

std::size_t WithSlack(std::size_t block) { return block + block / 8; }

}  // namespace

ByteWriter::ByteWriter(int fd, std::string path, std::size_t bufferSize)
    : path_(std::move(path)),
      fd_(fd),
      block_(BufferSize(bufferSize)),
      buffer_(WithSlack(block_)) {}

ByteWriter::ByteWriter(InMemory, std::size_t bufferSize)
    : inMemory_(true), buffer_(BufferSize(bufferSize)) {}

ByteWriter::ByteWriter(const std::string& path, std::size_t bufferSize)
    : path_(path), block_(BufferSize(bufferSize)), buffer_(WithSlack(block_)) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        Fail("Unable to create", path, errno);
    }
}

ByteWriter::~ByteWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void ByteWriter::Write(const char* data, std::size_t n) {
    if (inMemory_) {
        std::memcpy(Space(n), data, n);
        used_ += n;
        return;
    }
    // Through the buffer whatever the length, so that the file still gets whole blocks.
    while (buffer_.size() - used_ < n) {
        const std::size_t part = buffer_.size() - used_;
        std::memcpy(buffer_.data() + used_, data, part);
        used_ += part;
        data += part;
        n -= part;
        WriteWholeBlocks();
        if (used_ == buffer_.size()) {
            Flush();  // no boundary within reach, after a Flush that ended between two
        }
    }
    std::memcpy(buffer_.data() + used_, data, n);
    used_ += n;
}

void ByteWriter::WriteWholeBlocks() {
    const std::uint64_t end = written_ + used_;
    const std::uint64_t boundary = end - end % block_;
    if (boundary <= written_) {
        return;
    }
    const auto n = static_cast<std::size_t>(boundary - written_);
    WriteAll(fd_, path_, buffer_.data(), n);
    written_ += n;
    used_ -= n;
    std::memmove(buffer_.data(), buffer_.data() + n, used_);
}

void ByteWriter::MakeSpace(std::size_t n) {
    if (inMemory_) {
        // The bytes taken out make room first; the buffer grows only for more than it holds.
        if (drained_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + drained_, used_ - drained_);
            used_ -= drained_;
            drained_ = 0;
        }
        if (buffer_.size() - used_ < n) {
            buffer_.resize(std::max(buffer_.size() * 2, used_ + n));
        }
        return;
    }
    WriteWholeBlocks();
    if (buffer_.size() - used_ < n) {
        // Room for such a request after a block's worth, so that it never cuts a block short.
        buffer_.resize(std::max(used_, block_) + n);
    }
}

std::size_t ByteWriter::Drain(char* dst, std::size_t n) {
    const std::size_t take = std::min(n, used_ - drained_);
    std::memcpy(dst, buffer_.data() + drained_, take);
    drained_ += take;
    if (drained_ == used_) {
        drained_ = 0;
        used_ = 0;
    }
    return take;
}

void ByteWriter::Flush() {
    if (inMemory_) {
        return;
    }
    if (used_ > 0) {
        const std::size_t n = used_;
        used_ = 0;
        written_ += n;
        WriteAll(fd_, path_, buffer_.data(), n);
    }
}

void ByteWriter::Close() {
    if (fd_ < 0) {
        return;
    }
    Flush();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        Fail("Unable to write to", path_, errno);
    }
}

// ---- ReplacingFile ----

ReplacingFile::ReplacingFile(std::string target, std::size_t bufferSize)
    : target_(std::move(target)), folder_(FolderOrCurrent(FolderOf(target_))) {
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            Fail("Unable to create", target_, EISDIR);
        }
        if (!S_ISREG(st.st_mode)) {
            FailWith("Unable to create", target_, kNotRegular);
        }
        // Renaming over the file would need only the folder's permission; the file's own counts.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
            Fail("Unable to write to", target_, errno);
        }
        permissions_ = st.st_mode & 07777;
        owner_ = st.st_uid;
        group_ = st.st_gid;
        replaces_ = true;
    }
    int fd = -1;
    if (!g_namedFilesOnly && CanLinkUnnamedFiles()) {
        // Made as any new file is (the umask, or the folder's default access list, applies), so
        // that a page written anew needs no change of its permissions.
        fd = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && !NoUnnamedFiles(errno)) {
            Fail("Unable to create", target_, errno);
        }
    }
    if (fd < 0) {
        fd = CreateHiddenFile(folder_, target_, fresh_);
        named_ = true;
        if (!replaces_) {
            permissions_ = 0666 & ~CurrentUmask();
        }
    }
    writer_.emplace(fd, target_, bufferSize);
}

ReplacingFile::~ReplacingFile() {
    if (!committed_) {
        writer_.reset();
        if (!fresh_.empty()) {
            ::unlink(fresh_.c_str());
        }
    }
}

void ReplacingFile::Commit() {
    const int fd = writer_->Descriptor();
    // The page keeps its owner and group where the user may give them (root, or a group the user
    // is in); otherwise it becomes the user's, as any page the user writes anew. The owner goes
    // first, since a change of owner may clear the set-id bits of the permissions. A file made
    // with no name already has what a new page gets.
    if (named_) {
        if (replaces_) {
            [[maybe_unused]] const int kept = ::fchown(fd, owner_, group_);
        }
        if (::fchmod(fd, static_cast<mode_t>(permissions_)) != 0) {
            Fail("Unable to write to", target_, errno);
        }
    } else if (replaces_) {
        struct stat made {};
        if (::fstat(fd, &made) != 0) {
            Fail("Unable to write to", target_, errno);
        }
        const bool chowned = made.st_uid != owner_ || made.st_gid != group_;
        if (chowned) {
            [[maybe_unused]] const int kept = ::fchown(fd, owner_, group_);
        }
        if ((chowned || (made.st_mode & 07777) != permissions_) &&
            ::fchmod(fd, static_cast<mode_t>(permissions_)) != 0) {
            Fail("Unable to write to", target_, errno);
        }
    }
    writer_->Flush();
    if (!replaces_ && !named_ && LinkNewPage(fd)) {
        return;
    }
    if (fresh_.empty()) {
        // Locked before it has a name, so that no sweep takes it for a leftover (CreateHiddenFile).
        ::flock(fd, LOCK_EX);
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0;; ++attempt) {
            std::string name = folder_ + std::string(kHiddenPrefix) + RandomSuffix();
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                fresh_ = std::move(name);
                break;
            }
            if (errno != EEXIST || attempt == 100) {
                Fail("Unable to create", target_, errno);
            }
        }
    }
    // The lock lasts while a descriptor of the file is open: one is kept until the rename, so that
    // no other process's sweep takes the hidden file for a leftover in between.
    const int hold = ::dup(fd);
    try {
        writer_->Close();
    } catch (const EngineError&) {
        if (hold >= 0) {
            ::close(hold);
        }
        throw;
    }
    const int renamed = ::rename(fresh_.c_str(), target_.c_str());
    const int why = errno;
    if (hold >= 0) {
        ::close(hold);
    }
    if (renamed != 0) {
        Fail("Unable to create", target_, why);
    }
    committed_ = true;
}

bool ReplacingFile::LinkNewPage(int fd) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno == EEXIST) {
            return false;  // made meanwhile: replaced through a hidden name like any other
        }
        Fail("Unable to create", target_, errno);
    }
    committed_ = true;
    try {
        writer_->Close();
    } catch (const EngineError&) {
        // The page did not exist before and what it holds may be cut: it goes again.
        ::unlink(target_.c_str());
        throw;
    }
    return true;
}

// ---- helpers ----

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ReadWholeFile(const std::string& path) {
    ByteReader in(path);
    std::string content;
    content.reserve(static_cast<std::size_t>(in.SizeAtOpen()));  // one allocation, not a doubling
    char chunk[64 * 1024];
    for (;;) {
        const std::size_t got = in.Read(chunk, sizeof chunk);
        content.append(chunk, got);
        if (got < sizeof chunk) {
            break;
        }
    }
    in.Close();
    return content;
}

}  // namespace veil::engine
