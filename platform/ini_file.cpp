#include "platform/ini_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/str_to_int.h"

namespace veil::platform {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

std::string TrimRight(std::string s) {
    while (!s.empty() && IsBlank(s.back()))
        s.pop_back();
    return s;
}

std::string Fold(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// At most kMaxValueLength bytes, never half a character.
std::string Cut(std::string s) {
    return CutToWholeCharacters(std::move(s), IniFile::kMaxValueLength);
}

// One line of the file, classified once.
struct Line {
    enum class Kind { other, section, entry };
    std::string text;  // as in the file, without its line end
    Kind kind = Kind::other;
    std::string name;   // section name or key, trimmed, as spelled
    std::string value;  // entries: the value (blanks and one pair of quotes taken off), uncut
};

Line Classify(std::string text) {
    Line line;
    line.text = std::move(text);
    const std::string t = Trim(line.text);
    if (t.empty() || t[0] == ';')
        return line;
    if (t[0] == '[') {
        const std::size_t close = t.find(']');
        if (close != std::string::npos) {
            line.kind = Line::Kind::section;
            line.name = Trim(t.substr(1, close - 1));
        }
        return line;
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos)
        return line;
    line.kind = Line::Kind::entry;
    line.name = Trim(t.substr(0, eq));
    std::string value = Trim(t.substr(eq + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
        value = value.substr(1, value.size() - 2);
    }
    line.value = std::move(value);
    return line;
}

bool IsEmptyLine(const Line& line) {
    return Trim(line.text).empty();
}

// A section header and the lines up to the next header.
struct Section {
    Line header;
    std::vector<Line> body;
    bool counts = true;  // false for a repeated header: the first one is read
    std::unordered_map<std::string, std::size_t> keys;  // folded key -> body line (first one)
    std::vector<std::size_t> order;                     // entry lines in file order

    void Index() {
        keys.clear();
        order.clear();
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (body[i].kind == Line::Kind::entry && keys.emplace(Fold(body[i].name), i).second) {
                order.push_back(i);
            }
        }
    }

    // Where a new key goes: after the last line of the section that is not blank.
    std::size_t InsertionPoint() const {
        std::size_t end = body.size();
        while (end > 0 && IsEmptyLine(body[end - 1]))
            --end;
        return end;
    }
};

}  // namespace

struct IniFile::Document {
    bool bom = false;
    std::vector<Line> preamble;  // lines before the first header: read by no one, kept as they are
    std::vector<Section> sections;
    std::unordered_map<std::string, std::size_t> byName;  // folded name -> first section

    void Index() {
        byName.clear();
        for (std::size_t i = 0; i < sections.size(); ++i) {
            sections[i].counts = byName.emplace(Fold(sections[i].header.name), i).second;
            sections[i].Index();
        }
    }

    const Section* Find(const std::string& section) const {
        const auto it = byName.find(Fold(section));
        return it == byName.end() ? nullptr : &sections[it->second];
    }

    const Line* FindEntry(const std::string& section, const std::string& key) const {
        const Section* s = Find(section);
        if (s == nullptr)
            return nullptr;
        const auto it = s->keys.find(Fold(key));
        return it == s->keys.end() ? nullptr : &s->body[it->second];
    }

    void Add(Line line) {
        if (line.kind == Line::Kind::section) {
            sections.push_back(Section{std::move(line), {}, true, {}, {}});
        } else if (sections.empty()) {
            preamble.push_back(std::move(line));
        } else {
            sections.back().body.push_back(std::move(line));
        }
    }

    void Set(const std::string& section, const std::string& key, const std::string& value) {
        const auto found = byName.find(Fold(section));
        if (found == byName.end()) {
            byName.emplace(Fold(section), sections.size());
            Add(Classify("[" + section + "]"));
            Add(Classify(key + "=" + value));
            sections.back().Index();
            return;
        }
        Section& s = sections[found->second];
        const auto it = s.keys.find(Fold(key));
        if (it != s.keys.end()) {
            Line& line = s.body[it->second];
            line = Classify(line.name + "=" + value);
            return;
        }
        const std::size_t at = s.InsertionPoint();
        s.body.insert(s.body.begin() + static_cast<std::ptrdiff_t>(at),
                      Classify(key + "=" + value));
        if (at + 1 == s.body.size()) {
            s.keys.emplace(Fold(key), at);
            s.order.push_back(at);
        } else {
            s.Index();
        }
    }

    std::string Serialise() const {
        std::string out;
        if (bom)
            out = "\xEF\xBB\xBF";
        const auto put = [&out](const Line& line) {
            out += line.text;
            out += "\r\n";
        };
        for (const Line& line : preamble)
            put(line);
        for (const Section& s : sections) {
            put(s.header);
            for (const Line& line : s.body)
                put(line);
        }
        return out;
    }
};

namespace {

using Document = IniFile::Document;

Document Parse(const std::string& bytes) {
    Document doc;
    std::size_t pos = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        doc.bom = true;
        pos = 3;
    }
    while (pos < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            doc.Add(Classify(bytes.substr(pos)));
            break;
        }
        doc.Add(Classify(bytes.substr(pos, end - pos)));
        pos = end + 1;
        if (bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n')
            ++pos;
    }
    doc.Index();
    return doc;
}

enum class Found { file, nothing, unreadable };

// The error number for something other than a regular file in a file's place.
int NotARegularFile(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

// The whole file. It is opened without blocking, so that a FIFO or a device in the file's place
// never holds the program up, and only a regular file is read. *err tells why it was unreadable.
Found ReadAll(const std::string& path, std::string& out, int* err = nullptr) {
    out.clear();
    const auto unreadable = [err](int e) {
        if (err != nullptr)
            *err = e;
        return Found::unreadable;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Found::nothing : unreadable(errno);
    struct stat st {};
    int failure = 0;
    if (::fstat(fd, &st) != 0)
        failure = errno;
    else if (!S_ISREG(st.st_mode))
        failure = NotARegularFile(st.st_mode);
    char buffer[65536];
    while (failure == 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failure = errno;
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return failure == 0 ? Found::file : unreadable(failure);
}

std::shared_ptr<const Document> Empty() {
    static const auto empty = std::make_shared<const Document>();
    return empty;
}

// The file as it is now; a file that is missing or cannot be read (a folder, a FIFO, a device in
// its place) reads like an empty one. *found tells which it was.
std::shared_ptr<const Document> Load(const std::string& path, Found* found = nullptr,
                                     int* err = nullptr) {
    std::string bytes;
    const Found f = ReadAll(path, bytes, err);
    if (found != nullptr)
        *found = f;
    if (f != Found::file)
        return Empty();
    return std::make_shared<const Document>(Parse(bytes));
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const auto abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.string();
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the bytes go: the path itself, or, when it is a symbolic link, the file at the end of its
// chain of links, so that the link stays a link; a broken link thus gets its file. Nothing for a
// chain that loops or does not end, with the reason in err.
std::optional<std::string> WriteTarget(const std::string& path, int& err) {
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
            err = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
            return std::nullopt;
        }
        target.resize(static_cast<std::size_t>(n));
        at = target[0] == '/' ? target : FolderOf(at) + target;
    }
    err = ELOOP;
    return std::nullopt;
}

// Why the file at target may not be replaced, or 0. Nothing there yet (the write creates the
// file) or a regular file that the user may write, whatever the folder allows, may be replaced.
int ReplaceRefusal(const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISREG(st.st_mode))
        return NotARegularFile(st.st_mode);
    return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// 0, or the error number of the write that failed.
int WriteFully(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// The longest name a file may have in folder, in bytes.
std::size_t NameLimit(const std::string& folder) {
    struct statvfs fs {};
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &fs) == 0 && fs.f_namemax > 0)
        return static_cast<std::size_t>(fs.f_namemax);
    return NAME_MAX;
}

// A name made beside the file called name: "." + name + tail, with name cut at a whole character
// where the whole would pass limit, so that a file of the longest name the system takes still
// gets its temporary file and its lock.
std::string NameBeside(const std::string& name, const std::string& tail, std::size_t limit) {
    const std::size_t room = limit > tail.size() + 1 ? limit - tail.size() - 1 : 0;
    return "." + CutToWholeCharacters(name, room) + tail;
}

std::uint64_t Fnv1a(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Replaces the file at target (no link) by bytes: a new file beside it, then rename. 0, or the
// error number of the step that failed, with the old file untouched and no new file left behind.
int ReplaceFile(const std::string& target, const std::string& bytes) {
    const std::string folder = FolderOf(target);
    const std::string name = NameOf(target);

    struct stat old {};
    const bool hadFile = ::stat(target.c_str(), &old) == 0;
    if (hadFile && !S_ISREG(old.st_mode))
        return NotARegularFile(old.st_mode);
    // Renaming over the file would need only the folder's permission; the file's own counts.
    if (hadFile && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;

    static unsigned counter = 0;
    const std::size_t limit = NameLimit(folder);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + NameBeside(name,
                                   "." + std::to_string(::getpid()) + "." +
                                       std::to_string(++counter) + ".tmp",
                                   limit);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;

    int failure = WriteFully(fd, bytes);
    if (failure == 0 && hadFile) {
        // The new file takes the old one's rights, and its owner where that is allowed.
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            failure = errno;
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    }
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        failure = errno;
    if (failure != 0)
        ::unlink(temp.c_str());
    return failure;
}

bool HoldsLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

[[noreturn]] void RaiseWriteError(const std::string& path, int errorNumber) {
    throw Error("Unable to write to " + VisibleName(AbsolutePath(path)) + "\n" +
                std::generic_category().message(errorNumber));
}

// The writes of a batch, kept in order so that the commit makes them again on the file as it is
// then, and the content they give, which reads during the batch see.
struct IniFile::Batch {
    struct Write {
        std::string section, key, value;
    };
    Document doc;
    std::vector<Write> writes;
    bool startEmpty = false;
};

namespace {

// A second program (the main window and an instance started with "-e", both at their close) may
// write the same file at the same moment. Each write holds the lock file beside the file for its
// read, change and replace, so that no write of either is lost. A lock whose program has ended
// (killed, crashed) is taken over at once; one older than kStaleLockMs counts as abandoned too.
// A write waits kLockWaitMs at most for a live holder and then fails like any other write.
constexpr int kStaleLockMs = 30000;
constexpr int kLockWaitMs = 20000;

// QLockFile takes over a lock whose program has ended under a second lock, named as the first
// with this added, which must fit too.
constexpr std::size_t kStaleLockTail = sizeof(".rmlock") - 1;

// The lock file's name beside the file called name: "." + name + ".lock", or, where that and the
// second lock would pass the limit, the name cut and its hash, which keeps two long names that
// begin alike from sharing a lock.
std::string LockNameOf(const std::string& name, std::size_t limit) {
    const std::size_t room = limit > kStaleLockTail ? limit - kStaleLockTail : 0;
    std::string plain = "." + name + ".lock";
    if (plain.size() <= room)
        return plain;
    char hash[24];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(Fnv1a(name)));
    return NameBeside(name, std::string(hash) + ".lock", room);
}

// The lock file beside the target. Qt names files by text, so where the target's path is no text
// of the locale (a folder named under another code page) the lock goes into the temporary folder
// under a name made from the path's bytes and the user.
QString LockPathOf(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string beside = folder + LockNameOf(NameOf(target), NameLimit(folder));
    const QByteArray bytes(beside.data(), static_cast<qsizetype>(beside.size()));
    const QString name = QFile::decodeName(bytes);
    if (QFile::encodeName(name) == bytes)
        return name;
    return QDir::tempPath() + QStringLiteral("/veilmark-%1-%2.lock")
                                  .arg(::geteuid())
                                  .arg(Fnv1a(AbsolutePath(target)), 16, 16, QLatin1Char('0'));
}

// Why the lock could not be taken. QLockFile does not tell the system's reason, so the lock
// file is made once more here to learn it; a live program that held it all the wait long, or a
// file that could be made after all, is a lock to try again later.
int LockFailure(const QLockFile& lock, const QString& lockPath) {
    if (lock.error() == QLockFile::LockFailedError)
        return EAGAIN;
    const QByteArray bytes = QFile::encodeName(lockPath);
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? EAGAIN : errno;
    // A full disk still makes an empty file; the lock file's content is where it fails, and a
    // block holds more than that content.
    int failure = WriteFully(fd, std::string(4096, '0'));
    ::close(fd);
    ::unlink(bytes.constData());
    return failure != 0 ? failure : EAGAIN;
}

// Reads the file, lets change alter its content and replaces it, all under the file's lock.
template <class Change>
void Update(const std::string& path, Change change) {
    int err = 0;
    const std::optional<std::string> target = WriteTarget(path, err);
    if (!target)
        RaiseWriteError(path, err);
    const QString lockPath = LockPathOf(*target);
    QLockFile lock(lockPath);
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.tryLock(kLockWaitMs))
        RaiseWriteError(path, LockFailure(lock, lockPath));
    if (const int refused = ReplaceRefusal(*target))
        RaiseWriteError(path, refused);
    Found found = Found::nothing;
    const auto current = Load(*target, &found, &err);
    if (found == Found::unreadable)
        RaiseWriteError(path, err);
    Document doc = *current;
    change(doc);
    if (const int failed = ReplaceFile(*target, doc.Serialise()))
        RaiseWriteError(path, failed);
}

// What cannot be stored on one line so that it reads back as written.
bool Unwritable(const std::string& section, const std::string& key, const std::string& value) {
    // A line break would end the line early and could make a value read as a key or a section;
    // a key that begins with ";" reads as a comment, one that begins with "[" as a section.
    return HoldsLineBreak(section) || HoldsLineBreak(key) || HoldsLineBreak(value) ||
           section.find(']') != std::string::npos || key.find('=') != std::string::npos ||
           Trim(key).empty() || Trim(key) != key || Trim(section) != section || key[0] == ';' ||
           key[0] == '[';
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

IniFile::IniFile(const IniFile& other)
    : path_(other.path_),
      pending_(other.pending_ ? std::make_shared<Batch>(*other.pending_) : nullptr) {}

IniFile& IniFile::operator=(const IniFile& other) {
    if (this != &other)
        *this = IniFile(other);
    return *this;
}

IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;
IniFile::~IniFile() = default;

IniSnapshot IniFile::Snapshot() const {
    if (pending_)
        return IniSnapshot(path_, std::make_shared<const Document>(pending_->doc));
    return IniSnapshot(path_);
}

// A plain read: the batch's content, or the file read afresh; nothing is copied or kept.
IniSnapshot IniFile::Reader() const {
    if (pending_)
        return IniSnapshot(path_, std::shared_ptr<const Document>(pending_, &pending_->doc));
    return IniSnapshot(path_);
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
    return Reader().ReadString(section, key, def);
}

std::int32_t IniFile::ReadInteger(const std::string& section, const std::string& key,
                                  std::int32_t def) const {
    return Reader().ReadInteger(section, key, def);
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return Reader().ReadBool(section, key, def);
}

bool IniFile::SectionExists(const std::string& section) const {
    return Reader().SectionExists(section);
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    return Reader().ValueExists(section, key);
}

std::vector<std::string> IniFile::ReadSections() const {
    return Reader().ReadSections();
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
    return Reader().ReadSection(section);
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    if (Unwritable(section, key, value))
        RaiseWriteError(path_, EINVAL);
    if (pending_) {
        pending_->doc.Set(section, key, value);
        pending_->writes.push_back({section, key, value});
        return;
    }
    Update(path_, [&](Document& doc) { doc.Set(section, key, value); });
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::BeginBatch(bool startEmpty) {
    auto batch = std::make_shared<Batch>();
    batch->startEmpty = startEmpty;
    if (!startEmpty) {
        Found found = Found::nothing;
        int err = 0;
        const auto current = Load(path_, &found, &err);
        if (found == Found::unreadable)
            RaiseWriteError(path_, err);
        batch->doc = *current;
    }
    pending_ = std::move(batch);
}

void IniFile::CommitBatch() {
    if (!pending_)
        return;
    const auto batch = std::move(pending_);
    pending_.reset();
    // The writes are made again on the file as it is now, so that what another program wrote
    // since the batch began stays.
    Update(path_, [&](Document& doc) {
        if (batch->startEmpty) {
            doc = batch->doc;
            return;
        }
        for (const Batch::Write& w : batch->writes)
            doc.Set(w.section, w.key, w.value);
    });
}

void IniFile::DiscardBatch() {
    pending_.reset();
}

IniSnapshot::IniSnapshot(const std::string& path) : path_(path), doc_(Load(path)) {}

IniSnapshot::IniSnapshot(std::string path, std::shared_ptr<const IniFile::Document> doc)
    : path_(std::move(path)), doc_(std::move(doc)) {}

std::string IniSnapshot::ReadString(const std::string& section, const std::string& key,
                                    const std::string& def) const {
    if (const Line* entry = doc_->FindEntry(section, key))
        return Cut(entry->value);
    return Cut(TrimRight(def));
}

std::int32_t IniSnapshot::ReadInteger(const std::string& section, const std::string& key,
                                      std::int32_t def) const {
    return TryStrToInt(ReadString(section, key, "")).value_or(def);
}

bool IniSnapshot::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniSnapshot::SectionExists(const std::string& section) const {
    return doc_->Find(section) != nullptr;
}

bool IniSnapshot::ValueExists(const std::string& section, const std::string& key) const {
    return doc_->FindEntry(section, key) != nullptr;
}

std::vector<std::string> IniSnapshot::ReadSections() const {
    std::vector<std::string> names;
    for (const Section& s : doc_->sections) {
        if (s.counts)
            names.push_back(s.header.name);
    }
    return names;
}

std::vector<std::string> IniSnapshot::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    if (const Section* s = doc_->Find(section)) {
        for (std::size_t line : s->order)
            keys.push_back(s->body[line].name);
    }
    return keys;
}

}  // namespace veil::platform
