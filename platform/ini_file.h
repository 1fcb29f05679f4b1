#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veil::platform {

class IniSnapshot;

// Raises the error of a settings or project file that cannot be written: "Unable to write to "
// and the full path, then the system's text for errorNumber on a line of its own ("Permission
// denied", "No space left on device").
[[noreturn]] void RaiseWriteError(const std::string& path, int errorNumber);

// An INI text file (settings, project and language files), read and written key by key.
//
// Reading:
// - section and key names match without regard to letter case;
// - blanks (spaces and tabs) around keys and values are ignored, and one pair of enclosing double
//   or single quotes is removed from a value;
// - at most kMaxValueLength bytes of a value are returned, cut at the last whole character of the
//   screen's codeset within them (code_page.h);
// - a missing file, section or key gives the default without its trailing blanks; a key with
//   nothing after "=" gives the empty text;
// - lines may end in CR LF or LF; blank lines, a leading UTF-8 byte-order mark, comment lines
//   (first non-blank ";") and lines that are neither a section header nor key=value are ignored;
//   where a section or key occurs twice, the first one counts.
// Every read of an IniFile reads the file afresh, so it sees the file as it is on disk at that
// moment; nothing is kept between reads. A caller that reads many keys at once (a project load,
// the settings read at start-up) takes an IniSnapshot instead and reads from it.
//
// Writing:
// - each Write goes to the file at once; the file is replaced as a whole (new file beside it,
//   then rename), so a write that fails leaves the old file exactly as it was and raises Error
//   "Unable to write to <full path>" with the system's reason on a line of its own
//   (RaiseWriteError);
// - a write is refused so when the file may not be written by the user (read-only, whatever its
//   folder allows), when something other than a regular file stands in its place (a folder, a
//   FIFO, a device: such a file also reads as missing, and is never opened in a way that blocks),
//   or when its folder is missing or may not be written;
// - a symbolic link stays a link: the file at the end of its chain is replaced, or created when
//   the link is broken; a chain of links that loops is refused;
// - each write holds the lock file "." + name + ".lock" beside the file (QLockFile; in the
//   temporary folder when the path is no text of the locale) from its read to its replace, so
//   that two programs writing one file at once lose no key; the lock of a program that has ended
//   is taken over;
// - the names made beside the file (the new file ".<name>.<pid>.<n>.tmp", the lock) stay within
//   the longest name its folder takes: for a long name they hold it cut, and the lock its hash;
// - an existing key keeps its line (and its spelling) and takes the new value; a new key goes to
//   the end of its section (after its last line that is not blank), a new section to the end of
//   the file; a section header keeps the spelling of the write that created it; every other line
//   stays as it was;
// - lines are written ending in CR LF; a text is written unchanged, a bool as "1" or "0", an
//   integer in decimal. What cannot be stored on one line so that it reads back as written (CR or
//   LF anywhere, "=" in a key, "]" in a section name, blanks around either, an empty key, a key
//   that begins with ";" or "[") is refused with the same error ("Invalid argument"), leaving the
//   file unchanged.
class IniFile {
  public:
    static constexpr std::size_t kMaxValueLength = 2047;

    // The file need not exist; the first write creates it (its folder is never created).
    explicit IniFile(std::string path);
    // A copy made during a batch holds a batch of its own with the same writes.
    IniFile(const IniFile& other);
    IniFile& operator=(const IniFile& other);
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) noexcept;
    ~IniFile();

    // The path as given; messages use the absolute form.
    const std::string& FileName() const { return path_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    // Read through the whole-number conversion (str_to_int.h); a value that does not convert, or
    // a missing key, gives the default.
    std::int32_t ReadInteger(const std::string& section, const std::string& key,
                             std::int32_t def) const;
    // Read as an integer (default 1 or 0): true when it is not 0.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // Section names in file order, as spelled in the file.
    std::vector<std::string> ReadSections() const;
    // Key names of one section in file order, as spelled in the file.
    std::vector<std::string> ReadSection(const std::string& section) const;

    // The file as it is now (during a batch: the batch's content), read once for many reads.
    IniSnapshot Snapshot() const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    // One operation that writes many keys (a project of thousands of files) may gather them:
    // between BeginBatch and CommitBatch the writes are kept in memory (reads through this object
    // see them) and CommitBatch replaces the file once, with the same lock and failure rules as
    // one write. The commit makes the batch's writes on the file as it is then, so keys that
    // another program wrote meanwhile stay (unless the batch started empty).
    // DiscardBatch, or destroying the object before the commit, leaves the file as it was.
    // StartEmpty makes the batch begin from an empty file instead of the file's content.
    void BeginBatch(bool startEmpty = false);
    void CommitBatch();
    void DiscardBatch();
    bool InBatch() const { return pending_ != nullptr; }

    struct Document;

  private:
    struct Batch;
    IniSnapshot Reader() const;

    std::string path_;
    std::shared_ptr<Batch> pending_;
};

// An INI file as it stood when it was read: the file is read and parsed once, and every read
// below answers from that copy under the same reading rules as IniFile's reads. Meant for one
// caller's batch of reads that belong together (a project load, the settings read at start-up):
// thousands of keys cost one reading of the file, and all of them come from the same state of the
// file. It never sees later changes; take a new one for that. It is a value: copies share the
// parsed content, which nothing changes.
class IniSnapshot {
  public:
    // Reads the file now; a file that is missing or cannot be read gives an empty snapshot.
    explicit IniSnapshot(const std::string& path);

    const std::string& FileName() const { return path_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    std::int32_t ReadInteger(const std::string& section, const std::string& key,
                             std::int32_t def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const;

  private:
    friend class IniFile;
    IniSnapshot(std::string path, std::shared_ptr<const IniFile::Document> doc);

    std::string path_;
    std::shared_ptr<const IniFile::Document> doc_;
};

}  // namespace veil::platform
