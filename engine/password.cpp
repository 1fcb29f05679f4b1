#include "engine/password.h"

#include <cstddef>

#include "engine/entities.h"
#include "engine/error.h"
#include "engine/io.h"
#include "engine/maker.h"
#include "engine/random.h"

namespace veil::engine {

namespace {

// The pieces of the page around the maker's web host, as the page's readers have always got them.
constexpr std::string_view kLead = "<!-- Protected by Quorvane Veilmark Pro. ";
constexpr std::string_view kAfterHost = " --><html>";
constexpr std::size_t kBlankCount = 218;
constexpr std::string_view kHead =
    "<head><script language='JavaScript'>function qvmpdcr(){page=\"%s\";ipwd=%d;"
    "err='Invalid password! Try again.';res=%d;add=%d;pq1=qvmpf.pwd.value;pl=pq1.length;"
    "if(!pl){alert(err);return;}for(i=0; i<pl; i++){if(i%%2 == 0) res = res^pq1.charCodeAt(i);"
    "else res = res^(pq1.charCodeAt(i)<<8);add+=pq1.charCodeAt(i);}res+=add;res+=pq1.length;"
    "if(res!=ipwd){alert(err);return;}s='';pl2=Math.round(pl/2-0.1);pq1=pq1+pq1;"
    "for(i=0; i<page.length; i++)s+=String.fromCharCode((page.charCodeAt(i))^"
    "(pq1.charCodeAt((i%%pl) + (i%%pl2))));document.write(s);}</script></head>";
constexpr std::string_view kBody =
    "<body><center><form name=qvmpf action='javaScript:qvmpdcr();'><br>Password:<br>"
    "<input type=password name=pwd> <input type=submit value=' OK '></form>%s</center>"
    "<script>document.qvmpf.pwd.focus()</script></body></html>";

std::size_t EscapedLength(unsigned char byte) {
    if (byte == '\\') {
        return 2;
    }
    return byte >= 64 && byte <= 127 ? 1 : 4;
}

// Calls emit with every byte of the mapped page text of `content`, in order.
template <typename Emit>
void ForEachMappedByte(std::string_view content, Emit&& emit) {
    for (const char ch : content) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < kFirstEntityByte) {
            emit(byte);
        } else {
            for (const char e : EntityName(byte)) {
                emit(static_cast<unsigned char>(e));
            }
        }
    }
}

// Combines the page-text bytes fed to it with the key, as the page's script undoes it: the byte at
// position j takes the key byte at (j modulo the half length) + (j modulo the length) of the
// password written twice.
class KeyStream {
  public:
    explicit KeyStream(std::string_view password)
        : password_(password), length_(password.size()), half_(password.size() / 2) {}

    unsigned char Combine(unsigned char byte) {
        std::size_t at = byHalf_ + byLength_;
        if (at >= length_) {
            at -= length_;  // the second copy of the password
        }
        // The two remainders of the position, kept as counters rather than divided out.
        if (++byHalf_ == half_) {
            byHalf_ = 0;
        }
        if (++byLength_ == length_) {
            byLength_ = 0;
        }
        return static_cast<unsigned char>(byte ^ static_cast<unsigned char>(password_[at]));
    }

  private:
    std::string_view password_;
    std::size_t length_;
    std::size_t half_;
    std::size_t byHalf_ = 0;    // position modulo half_
    std::size_t byLength_ = 0;  // position modulo length_
};

// The size of the encoded form of the page text that `feed` produces, so that the page can be
// built at its exact size.
template <typename Feed>
std::size_t EncodedSize(std::string_view password, Feed&& feed) {
    std::size_t size = 0;
    KeyStream key(password);
    feed([&](unsigned char byte) { size += EscapedLength(key.Combine(byte)); });
    return size;
}

// Where a page goes: a text in memory, or a file through its buffer.
struct StringSink {
    std::string& out;
    void Put(unsigned char byte) { out.push_back(static_cast<char>(byte)); }
    void Write(std::string_view text) { out.append(text); }
};

// Writes the encoded form of the page text that `feed` produces.
template <typename Sink, typename Feed>
void WriteEncoded(Sink& sink, std::string_view password, Feed&& feed) {
    constexpr std::size_t kChunk = 64 * 1024;
    KeyStream key(password);
    std::string chunk;
    chunk.reserve(kChunk + 4);
    feed([&](unsigned char byte) {
        AppendScriptEscaped(chunk, key.Combine(byte));
        if (chunk.size() >= kChunk) {
            sink.Write(chunk);
            chunk.clear();
        }
    });
    sink.Write(chunk);
}

// The template with its slots filled; the encoded text goes straight to the sink, so a page
// written to a file is never held in memory.
template <typename Sink, typename Feed>
void WritePage(Sink& sink, std::string_view password, std::int32_t checkValue,
               const PasswordPageStarts& starts, Feed&& feed) {
    const std::string& text = PasswordPageTemplate();
    const std::int32_t numbers[] = {checkValue, starts.xorStart, starts.sumStart};
    std::size_t nextNumber = 0;
    std::size_t nextText = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 == text.size()) {
            sink.Put(static_cast<unsigned char>(text[i]));
            continue;
        }
        const char slot = text[++i];
        if (slot == 's') {
            if (nextText++ == 0) {
                WriteEncoded(sink, password, feed);
            }
        } else if (slot == 'd') {
            sink.Write(std::to_string(numbers[nextNumber++]));
        } else {
            sink.Put(static_cast<unsigned char>(slot));  // "%%"
        }
    }
}

// Checks the password, then writes the page of `content` to the sink.
template <typename Sink>
void WritePasswordPage(Sink& sink, std::string_view content, std::string_view password,
                       const PasswordPageStarts& starts) {
    const std::string_view kept = TrimPageContent(content);
    CheckPagePassword(password, !kept.empty());
    const auto feed = [&](auto&& emit) { ForEachMappedByte(kept, emit); };
    WritePage(sink, password, PasswordCheckValue(password, starts.xorStart, starts.sumStart),
              starts, feed);
}

}  // namespace

const std::string& PasswordPageTemplate() {
    static const std::string text = std::string(kLead) + kMakerWebHost + std::string(kAfterHost) +
                                    std::string(kBlankCount, ' ') + std::string(kHead) +
                                    std::string(kBody);
    return text;
}

PasswordPageStarts DrawPasswordPageStarts() {
    SeedFromClock();
    PasswordPageStarts starts;
    starts.sumStart = 5000 + Rng().Next() % 5000;
    starts.xorStart = 300000 + Rng().Next() % 200000;
    return starts;
}

std::int32_t PasswordCheckValue(std::string_view password, std::int32_t xorStart,
                                std::int32_t sumStart) {
    // Unsigned arithmetic wraps as the 32-bit signed sums of the page format do, without overflow.
    auto x = static_cast<std::uint32_t>(xorStart);
    auto s = static_cast<std::uint32_t>(sumStart);
    for (std::size_t i = 0; i < password.size(); ++i) {
        const auto c = static_cast<std::uint32_t>(
            static_cast<std::int32_t>(static_cast<signed char>(password[i])));
        x ^= i % 2 == 0 ? c : c << 8;
        s += c;
    }
    return static_cast<std::int32_t>(x + s + static_cast<std::uint32_t>(password.size()));
}

std::string_view TrimPageContent(std::string_view content) {
    while (!content.empty() && static_cast<unsigned char>(content.back()) < 32) {
        content.remove_suffix(1);
    }
    return content;
}

std::string MapPageText(std::string_view content) {
    std::string text;
    ForEachMappedByte(content,
                      [&](unsigned char byte) { text.push_back(static_cast<char>(byte)); });
    return text;
}

void AppendScriptEscaped(std::string& out, unsigned char byte) {
    if (byte == '\\') {
        out += "\\\\";
    } else if (byte >= 64 && byte <= 127) {
        out.push_back(static_cast<char>(byte));
    } else {
        out.push_back('\\');
        out.push_back(static_cast<char>('0' + (byte >> 6)));
        out.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
        out.push_back(static_cast<char>('0' + (byte & 7)));
    }
}

void CheckPagePassword(std::string_view password, bool hasPageText) {
    for (const char ch : password) {
        if (static_cast<unsigned char>(ch) >= 128) {
            throw EngineError(std::string(kPasswordNotAsciiMessage));
        }
    }
    if (hasPageText && password.size() < 2) {
        throw EngineError(std::string(kPasswordTooShortMessage));
    }
}

std::string EncodePageText(std::string_view pageText, std::string_view password) {
    CheckPagePassword(password, !pageText.empty());
    const auto feed = [&](auto&& emit) {
        for (const char ch : pageText) {
            emit(static_cast<unsigned char>(ch));
        }
    };
    std::string encoded;
    encoded.reserve(EncodedSize(password, feed));
    StringSink sink{encoded};
    WriteEncoded(sink, password, feed);
    return encoded;
}

std::string BuildPasswordPage(std::string_view content, std::string_view password,
                              const PasswordPageStarts& starts) {
    std::string page;
    StringSink sink{page};
    WritePasswordPage(sink, content, password, starts);
    return page;
}

void PasswordProtectHtmlFile(const std::string& inputPath, const std::string& outputPath,
                             const std::string& password) {
    const PasswordPageStarts starts = DrawPasswordPageStarts();
    const std::string content = ReadWholeFile(inputPath);
    CheckPagePassword(password, !TrimPageContent(content).empty());
    // The target changes only at Commit, so a refused password, a failed write or a full disk
    // leaves an existing page (the input itself, when rewritten in place) as it was. Only the
    // input is held in memory; the page streams out through the file's buffer.
    ReplacingFile target(outputPath);
    WritePasswordPage(target.Out(), content, password, starts);
    target.Commit();
}

}  // namespace veil::engine
