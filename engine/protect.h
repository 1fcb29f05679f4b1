#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The page transformer: one HTML file into its protected form.
//
// (The contract of ProtectHtmlFile, its passes, state and bounds is stated where it is built.)
namespace veil::engine {

// What pass 2 encodes. Stored as the integer CrType; any value other than 1 and 2 acts as
// ctEmailLinks, so the type keeps whatever integer it was given.
enum class CryptType : std::int32_t {
    ctEmailLinks = 0,
    ctAllLinks = 1,
    ctWholePage = 2,
};

// One row of tags to skip: fixed 20-byte fields, at most 19 characters and a zero byte each.
struct TagPair {
    static constexpr std::size_t kFieldSize = 20;
    std::array<char, kFieldSize> openTag{};
    std::array<char, kFieldSize> closeTag{};

    std::string_view Open() const { return openTag.data(); }
    std::string_view Close() const { return closeTag.data(); }
    // Stores both tags, each cut to 19 characters.
    void Set(std::string_view open, std::string_view close);
};

inline constexpr std::size_t kTagPairRows = 20;
using TagPairTable = std::array<TagPair, kTagPairRows>;

// The end tag of row 0 that ordinary pages never contain.
inline constexpr std::string_view kNoCloseTag = "</~N0>";

// The start of the signature comment at the top of every protected page.
inline constexpr std::string_view kProtectedMarker = "<!-- Powered by Quorvane Veilmark Pro";

// The 20 options of one transformation, in their fixed order. A text option that is switched off
// is std::nullopt; an empty text still writes its addition.
struct ProtectionOptions {
    std::optional<std::string> copyText;
    bool disCache = false;
    bool expired = false;
    bool disRobots = false;
    bool revisit = false;
    bool killFrames = false;
    bool sign = false;
    std::optional<std::string> rMouseText;
    std::optional<std::string> disOffUrl;
    CryptType crType = CryptType::ctEmailLinks;
    bool crHead = false;
    bool skip128 = false;
    bool ie6ImageToolbar = false;
    bool disSelect = false;
    std::optional<std::string> emptyLinesText;
    TagPairTable tagPairs{};
    std::optional<std::string> stBarText;
    std::int32_t stBarWidth = 0;
    std::int32_t stBarSpeed = 0;
    bool disPrint = false;
};

// Rows 0 and 1 as every caller fills them ("</body" / NoCloseTag, "<a " / ">"), the rest empty.
TagPairTable DefaultTagPairTable();

// Rewrites the page at inputPath into its protected form at outputPath (which may name the
// input). Raises EngineError, naming the file and the reason, when a file cannot be opened, read,
// written or closed; the target is then left as it was.
void ProtectHtmlFile(const std::string& inputPath, const std::string& outputPath,
                     const ProtectionOptions& options);

}  // namespace veil::engine
