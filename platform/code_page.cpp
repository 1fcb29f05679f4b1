#include "platform/code_page.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <clocale>
#include <mutex>

#include <QList>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace veil::platform {

namespace {

std::mutex& CodesetMutex() {
    static std::mutex m;
    return m;
}

std::string& ChosenCodeset() {
    static std::string codeset;
    return codeset;
}

// The codeset of the locale the user's environment names, whatever the program set for itself.
std::string LocaleCodeset() {
    std::string codeset;
    if (locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        codeset = ::nl_langinfo_l(CODESET, user);
        ::freelocale(user);
    }
    if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" ||
        codeset == "US-ASCII" || codeset == "646") {
        return "UTF-8";
    }
    return codeset;
}

bool IsUtf8(const std::string& codeset) {
    return codeset == "UTF-8" || codeset == "utf8";
}

bool IsLatin1(const std::string& codeset) {
    return codeset == "ISO-8859-1" || codeset == "ISO8859-1" || codeset == "latin1";
}

// Converts with iconv; a byte sequence that cannot be converted becomes `replacement`.
std::string Convert(const std::string& from, const std::string& to, const std::string& text,
                    const std::string& replacement, std::size_t unitSize) {
    iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out;
    std::string buffer(4096, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t r = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // An invalid or unconvertible unit (or a cut-off one at the end): replace and go on.
            out += replacement;
            const std::size_t skip = std::min(unitSize, inLeft);
            in += skip;
            inLeft -= skip;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer.data(), buffer.size() - outLeft);
    ::iconv_close(cd);
    return out;
}

}  // namespace

std::string ScreenCodeset() {
    std::lock_guard lock(CodesetMutex());
    std::string& codeset = ChosenCodeset();
    if (codeset.empty())
        codeset = LocaleCodeset();
    return codeset;
}

void SetScreenCodeset(std::string codeset) {
    std::lock_guard lock(CodesetMutex());
    ChosenCodeset() = std::move(codeset);
}

QString ToScreen(const std::string& text) {
    const std::string codeset = ScreenCodeset();
    if (IsUtf8(codeset))
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (IsLatin1(codeset)) {
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    const std::string utf8 = Convert(codeset, "UTF-8", text, "\xEF\xBF\xBD", 1);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromScreen(const QString& text) {
    const std::string codeset = ScreenCodeset();
    if (IsUtf8(codeset))
        return text.toStdString();
    // Through UTF-32, so that an unconvertible character is skipped as one unit.
    const QList<uint> units = text.toUcs4();
    std::string utf32(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(uint));
    const char* unitCode = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
    return Convert(unitCode, codeset, utf32, "?", 4);
}

}  // namespace veil::platform
