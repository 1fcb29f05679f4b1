#include "engine/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/error.h"

namespace veil::engine {

namespace {

std::optional<std::uint64_t> g_writeBudget;

[[noreturn]] void Fail(const char* what, const std::string& path, int err) {
    throw EngineError(std::string(what) + " " + path + ": " + std::strerror(err));
}

// Writes all n bytes or raises.
void WriteAll(int fd, const std::string& path, const char* data, std::size_t n) {
    while (n > 0) {
        std::size_t chunk = n;
        if (g_writeBudget) {
            if (*g_writeBudget == 0) {
                Fail("Unable to write to", path, ENOSPC);
            }
            chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, *g_writeBudget));
        }
        const ssize_t written = ::write(fd, data, chunk);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("Unable to write to", path, errno);
        }
        if (g_writeBudget) {
            *g_writeBudget -= static_cast<std::uint64_t>(written);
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

}  // namespace

void InjectWriteFailureAfter(std::optional<std::uint64_t> bytes) {
    g_writeBudget = bytes;
}

// ---- ByteReader ----

ByteReader::ByteReader(const std::string& path, std::size_t bufferSize)
    : path_(path), buffer_(bufferSize == 0 ? 1 : bufferSize), chunk_(buffer_.size()) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        Fail("Unable to open", path, errno);
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        Fail("Unable to open", path, EISDIR);
    }
}

ByteReader::~ByteReader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool ByteReader::ReadMore() {
    if (eof_) {
        return false;
    }
    const std::size_t room = std::min(chunk_, buffer_.size() - end_);
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data() + end_, room);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("Unable to read", path_, errno);
        }
        if (got == 0) {
            eof_ = true;
            return false;
        }
        end_ += static_cast<std::size_t>(got);
        fileOffset_ += static_cast<std::uint64_t>(got);
        return true;
    }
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

void ReadRange(int fd, const std::string& path, std::uint64_t offset, char* dst, std::size_t n) {
    while (n > 0) {
        const ssize_t got = ::pread(fd, dst, n, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("Unable to read", path, errno);
        }
        if (got == 0) {
            Fail("Unable to read", path, EIO);
        }
        dst += got;
        n -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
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

ByteWriter::ByteWriter(int fd, std::string path, std::size_t bufferSize)
    : path_(std::move(path)), fd_(fd), buffer_(bufferSize == 0 ? 1 : bufferSize) {}

ByteWriter::ByteWriter(const std::string& path, std::size_t bufferSize)
    : path_(path), buffer_(bufferSize == 0 ? 1 : bufferSize) {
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
    if (n >= buffer_.size()) {
        Flush();
        WriteAll(fd_, path_, data, n);
        return;
    }
    if (buffer_.size() - used_ < n) {
        Flush();
    }
    std::memcpy(buffer_.data() + used_, data, n);
    used_ += n;
}

void ByteWriter::MakeSpace(std::size_t n) {
    Flush();
    if (buffer_.size() < n) {
        buffer_.resize(n);
    }
}

void ByteWriter::Flush() {
    if (used_ > 0) {
        const std::size_t n = used_;
        used_ = 0;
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
    : target_(std::move(target)) {
    std::string pattern = FolderOf(target_) + ".~veil-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        Fail("Unable to create", target_, errno);
    }
    fresh_ = name.data();
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    writer_.emplace(fd, target_, bufferSize);
}

ReplacingFile::~ReplacingFile() {
    if (!committed_) {
        writer_.reset();
        ::unlink(fresh_.c_str());
    }
}

void ReplacingFile::Commit() {
    // The replacement keeps the permission bits of the file it replaces; a new file gets the
    // usual ones rather than mkstemp's private 0600.
    struct stat st {};
    mode_t mode = 0;
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            Fail("Unable to create", target_, EISDIR);
        }
        mode = st.st_mode & 07777;
    } else {
        mode = 0666 & ~CurrentUmask();
    }
    if (::fchmod(writer_->Descriptor(), mode) != 0) {
        Fail("Unable to write to", target_, errno);
    }
    writer_->Close();
    if (::rename(fresh_.c_str(), target_.c_str()) != 0) {
        Fail("Unable to create", target_, errno);
    }
    committed_ = true;
}

// ---- helpers ----

RemoveOnExit::~RemoveOnExit() {
    ::unlink(path_.c_str());
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ReadWholeFile(const std::string& path) {
    ByteReader in(path);
    std::string content;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && st.st_size > 0) {
        content.reserve(static_cast<std::size_t>(st.st_size));  // one allocation, not a doubling
    }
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
