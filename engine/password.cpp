#include "engine/password.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

#include "engine/entities.h"
#include "engine/error.h"
#include "engine/instruction_set.h"
#include "engine/io.h"
#include "engine/maker.h"
#include "engine/password_kernels.h"
#include "engine/random.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Where a page goes: a text in memory, or a file through its buffer (ByteWriter, which has the
// same members).
struct StringSink {
    std::string& out;
    std::size_t placed = 0;
    void Put(unsigned char byte) { out.push_back(static_cast<char>(byte)); }
    void Write(std::string_view text) { out.append(text); }
    char* Space(std::size_t n) {
        placed = out.size();
        out.resize(placed + n);
        return out.data() + placed;
    }
    void Commit(std::size_t n) { out.resize(placed + n); }
};

// One combined byte's form at out; returns its end.
char* PlaceScriptEscaped(unsigned char byte, char* out) {
    if (byte == '\\') {
        out[0] = '\\';
        out[1] = '\\';
        return out + 2;
    }
    if (byte >= 64 && byte <= 127) {
        out[0] = static_cast<char>(byte);
        return out + 1;
    }
    out[0] = '\\';
    out[1] = static_cast<char>('0' + (byte >> 6));
    out[2] = static_cast<char>('0' + ((byte >> 3) & 7));
    out[3] = static_cast<char>('0' + (byte & 7));
    return out + 4;
}

// ---- The vector forms ----

// Page-text bytes mixed per step: their escaped forms (at most four bytes each) fit in a file
// buffer's free room without growing it.
constexpr std::size_t kStep = 8 * 1024;
// A key that repeats within this many bytes is kept as one table; a longer one is made afresh
// for each step.
constexpr std::size_t kMaxKeyPeriod = 64 * 1024;

using MixForm = std::size_t (*)(const unsigned char*, const unsigned char*, std::size_t, char*);

// The vector form of the instruction set in use, or none for the scalar one.
MixForm VectorMixForm() {
    switch (ActiveInstructionSet()) {
#if defined(__x86_64__) || defined(__i386__)
        case InstructionSet::kAvx2:
            return password_detail::MixAndEscapeAvx2;
#endif
        case InstructionSet::kSse2:
            return password_detail::MixAndEscapeSse2;
        default:
            return nullptr;
    }
}

// Copies to dst the bytes at src, from the first on, that are below 160 (their own page text), at
// most n, and returns how many. Whole blocks are stored as they are searched: the bytes stored
// past the run lie within the n at dst and are written over by what follows.
std::size_t CopyPlainRun(const unsigned char* src, std::size_t n, unsigned char* dst) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Unsigned src[i] >= 160 is signed (src[i] ^ 0x80) > 31.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i below = _mm_set1_epi8(static_cast<char>(kFirstEntityByte - 0x80 - 1));
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), bytes);
        const auto hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpgt_epi8(_mm_xor_si128(bytes, flip), below)));
        if (hits != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(hits));
        }
    }
#endif
    for (; i < n && src[i] < kFirstEntityByte; ++i) {
        dst[i] = src[i];
    }
    return i;
}

// The length of the longest entity reference (8, "&frac14;" and others): no byte of the content
// maps to more.
std::size_t LongestEntity() {
    static const std::size_t longest =
        std::ranges::max(EntityNames, {}, &std::string_view::size).size();
    return longest;
}

// Maps the content from `at` on into dst, at most `room` (at least LongestEntity()) bytes and
// never half an entity reference; moves `at` past the bytes taken and returns the length written.
std::size_t MapStep(std::string_view content, std::size_t& at, unsigned char* dst,
                    std::size_t room) {
    const auto* p = reinterpret_cast<const unsigned char*>(content.data());
    std::size_t written = 0;
    while (at < content.size()) {
        const std::size_t span = std::min(content.size() - at, room - written);
        const std::size_t run = CopyPlainRun(p + at, span, dst + written);
        written += run;
        at += run;
        if (run == span) {
            break;
        }
        const std::string_view name = EntityName(p[at]);
        if (room - written < name.size()) {
            break;
        }
        std::memcpy(dst + written, name.data(), name.size());
        written += name.size();
        ++at;
    }
    return written;
}

// The key of consecutive steps, each as bytes that lie together. The key repeats every
// lcm(n, n / 2) bytes (n for an even length, n (n - 1) / 2 for an odd one); when that is short,
// one table of a period and a step more serves every step, else each step's bytes are made.
class KeyWindows {
  public:
    KeyWindows(std::string_view password, std::size_t window) : stream_(password) {
        const std::size_t n = password.size();
        if (n / 2 == 0) {
            return;  // no page text to key (CheckPagePassword)
        }
        if (n <= kMaxKeyPeriod) {
            period_ = std::lcm(n, n / 2);
            period_ = period_ <= kMaxKeyPeriod ? period_ : 0;
        }
        bytes_.resize(period_ + window);
        if (period_ != 0) {
            for (unsigned char& byte : bytes_) {
                byte = stream_.Combine(0);
            }
        }
    }

    // The key of positions [at, at + n), n at most the window; asked for in order.
    const unsigned char* At(std::uint64_t at, std::size_t n) {
        if (period_ != 0) {
            return bytes_.data() + at % period_;
        }
        for (std::size_t k = 0; k < n; ++k) {
            bytes_[k] = stream_.Combine(0);
        }
        return bytes_.data();
    }

  private:
    KeyStream stream_;
    std::size_t period_ = 0;
    std::vector<unsigned char> bytes_;
};

// Bytes of the byte-by-byte form gathered before they go to the sink.
constexpr std::size_t kChunk = 64 * 1024;

// Writes the encoded form of page text handed to it in pieces, as of one text: the key runs on
// from piece to piece. The byte-by-byte form in the scalar set; else the page text in steps (each
// mapped from the content first when `map`), combined with its key window and escaped straight
// into the sink's room.
template <typename Sink>
class TextEncoder {
  public:
    // `window`: the most page-text bytes of a step, at least LongestEntity() when mapping.
    TextEncoder(Sink& sink, std::string_view password, bool map, std::size_t window)
        : sink_(sink), map_(map), mix_(VectorMixForm()), window_(window), stream_(password) {
        if (mix_ != nullptr) {
            key_.emplace(password, window);
        } else {
            chunk_.resize(kChunk + 4);
        }
    }

    void Add(std::string_view text) {
        if (mix_ != nullptr) {
            AddInSteps(text);
        } else if (map_) {
            AddByteByByte([&](auto&& emit) { ForEachMappedByte(text, emit); });
        } else {
            AddByteByByte([&](auto&& emit) {
                for (const char ch : text) {
                    emit(static_cast<unsigned char>(ch));
                }
            });
        }
    }

    // Writes what the byte-by-byte form still holds.
    void Finish() {
        if (held_ != 0) {
            sink_.Write(std::string_view(chunk_.data(), held_));
        }
    }

  private:
    template <typename Feed>
    void AddByteByByte(Feed&& feed) {
        char* const start = chunk_.data();
        char* end = start + held_;
        feed([&](unsigned char byte) {
            end = PlaceScriptEscaped(stream_.Combine(byte), end);
            if (end - start >= static_cast<std::ptrdiff_t>(kChunk)) {
                sink_.Write(std::string_view(start, static_cast<std::size_t>(end - start)));
                end = start;
            }
        });
        held_ = static_cast<std::size_t>(end - start);
    }

    void AddInSteps(std::string_view text) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        std::size_t at = 0;
        while (at < text.size()) {
            const unsigned char* step = mapped_.data();
            std::size_t n = 0;
            if (map_) {
                n = MapStep(text, at, mapped_.data(), window_);
            } else {
                step = bytes + at;
                n = std::min(window_, text.size() - at);
                at += n;
            }
            char* const out = sink_.Space(4 * n + password_detail::kOutSlack);
            sink_.Commit(mix_(step, key_->At(position_, n), n, out));
            position_ += n;
        }
    }

    Sink& sink_;
    bool map_;
    MixForm mix_;
    std::size_t window_;
    // The vector forms' key, position and mapped step.
    std::optional<KeyWindows> key_;
    std::uint64_t position_ = 0;
    std::array<unsigned char, kStep> mapped_;
    // The byte-by-byte form's key and the escaped bytes it holds.
    KeyStream stream_;
    std::vector<char> chunk_;
    std::size_t held_ = 0;
};

// The encoded form of the page text (mapped from `text` first when `map`), in the instruction set
// in use.
template <typename Sink>
void WriteEncodedText(Sink& sink, std::string_view text, std::string_view password, bool map) {
    const std::size_t window = std::min(kStep, map ? LongestEntity() * text.size() : text.size());
    if (window == 0) {
        return;
    }
    TextEncoder<Sink> encoder(sink, password, map, window);
    encoder.Add(text);
    encoder.Finish();
}

// The template with its slots filled; the encoded text goes straight to the sink, so a page
// written to a file is never held in memory.
// `writeText()` writes the encoded text.
template <typename Sink, typename WriteText>
void WritePage(Sink& sink, std::int32_t checkValue, const PasswordPageStarts& starts,
               WriteText&& writeText) {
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
                writeText();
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
    WritePage(sink, PasswordCheckValue(password, starts.xorStart, starts.sumStart), starts,
              [&] { WriteEncodedText(sink, kept, password, /*map=*/true); });
}

// Writes the encoded page text of the file `in` reads, piece by piece, so that the content is
// never held whole. Control bytes are held back until a later byte shows they are not the
// content's end.
void StreamEncodedText(ByteReader& in, ByteWriter& out, std::string_view password,
                       std::size_t bufferSize) {
    TextEncoder<ByteWriter> encoder(out, password, /*map=*/true, kStep);
    BufferBytes piece(bufferSize);
    std::string held;
    for (;;) {
        const std::size_t got = in.ReadSome(piece.data(), piece.size());
        if (got == 0) {
            break;
        }
        const std::string_view bytes(piece.data(), got);
        const std::size_t kept = TrimPageContent(bytes).size();
        if (kept == 0) {
            held.append(bytes);
            continue;
        }
        if (!held.empty()) {
            encoder.Add(held);
            held.clear();
        }
        encoder.Add(bytes.substr(0, kept));
        held.assign(bytes.substr(kept));
    }
    encoder.Finish();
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
    char form[4];
    out.append(form, static_cast<std::size_t>(PlaceScriptEscaped(byte, form) - form));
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
    std::string encoded;
    StringSink sink{encoded};
    WriteEncodedText(sink, pageText, password, /*map=*/false);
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
                             const std::string& password, std::size_t bufferSize) {
    const PasswordPageStarts starts = DrawPasswordPageStarts();
    // The target changes only at Commit, so a refused password, a failed read or write or a full
    // disk leaves an existing page (the input itself, when rewritten in place) as it was.
    if (password.size() < 2) {
        // Refused unless the page has no text, which only its whole content shows.
        const std::string content = ReadWholeFile(inputPath);
        CheckPagePassword(password, !TrimPageContent(content).empty());
        ReplacingFile target(outputPath, bufferSize);
        WritePasswordPage(target.Out(), content, password, starts);
        target.Commit();
        return;
    }
    // The content streams from the input through the encoding into the file's buffer.
    ByteReader in(inputPath, bufferSize);
    CheckPagePassword(password, /*hasPageText=*/false);  // the length is enough for any text
    ReplacingFile target(outputPath, bufferSize);
    ByteWriter& out = target.Out();
    WritePage(out, PasswordCheckValue(password, starts.xorStart, starts.sumStart), starts,
              [&] { StreamEncodedText(in, out, password, bufferSize); });
    in.Close();
    target.Commit();
}

namespace password_detail {

std::size_t MixAndEscapeSse2(const unsigned char* text, const unsigned char* key, std::size_t n,
                             char* out) {
    char* dst = out;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i topTwo = _mm_set1_epi8(static_cast<char>(0xc0));
    const __m128i plainTop = _mm_set1_epi8(0x40);
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i seven = _mm_set1_epi8(7);
    const __m128i three = _mm_set1_epi8(3);
    const __m128i digitZero = _mm_set1_epi8('0');
    const auto select = [](__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i c = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + i)));
        const __m128i isBackslash = _mm_cmpeq_epi8(c, backslash);
        const __m128i plain =
            _mm_andnot_si128(isBackslash, _mm_cmpeq_epi8(_mm_and_si128(c, topTwo), plainTop));
        const auto plainBits = static_cast<unsigned>(_mm_movemask_epi8(plain));
        if (plainBits == 0xffffu) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), c);
            dst += 16;
            continue;
        }
        const auto backslashBits = static_cast<unsigned>(_mm_movemask_epi8(isBackslash));
        // 16-bit shifts bring the next byte's bits into the top of each byte; the masks drop them.
        const __m128i low = _mm_add_epi8(_mm_and_si128(c, seven), digitZero);
        const __m128i middle = _mm_add_epi8(_mm_and_si128(_mm_srli_epi16(c, 3), seven), digitZero);
        const __m128i high = _mm_add_epi8(_mm_and_si128(_mm_srli_epi16(c, 6), three), digitZero);
        const __m128i first = select(plain, c, backslash);
        const __m128i second = select(isBackslash, backslash, high);
        // Each byte's word: the byte or a backslash, then the second backslash or the first
        // digit, then the other two digits; words[4 k + j] is byte 4 k + j's.
        const __m128i firstPairs = _mm_unpacklo_epi8(first, second);
        const __m128i firstPairsHigh = _mm_unpackhi_epi8(first, second);
        const __m128i digitPairs = _mm_unpacklo_epi8(middle, low);
        const __m128i digitPairsHigh = _mm_unpackhi_epi8(middle, low);
        alignas(16) std::uint32_t words[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(words),
                        _mm_unpacklo_epi16(firstPairs, digitPairs));
        _mm_store_si128(reinterpret_cast<__m128i*>(words + 4),
                        _mm_unpackhi_epi16(firstPairs, digitPairs));
        _mm_store_si128(reinterpret_cast<__m128i*>(words + 8),
                        _mm_unpacklo_epi16(firstPairsHigh, digitPairsHigh));
        _mm_store_si128(reinterpret_cast<__m128i*>(words + 12),
                        _mm_unpackhi_epi16(firstPairsHigh, digitPairsHigh));
        if ((plainBits | backslashBits) == 0) {
            std::memcpy(dst, words, sizeof words);
            dst += sizeof words;
            continue;
        }
        for (unsigned j = 0; j < 16; ++j) {
            std::memcpy(dst, &words[j], 4);  // only its first 1, 2 or 4 bytes are kept
            dst += 4 - 3 * (plainBits >> j & 1u) - 2 * (backslashBits >> j & 1u);
        }
    }
#endif
    for (; i < n; ++i) {
        dst = PlaceScriptEscaped(static_cast<unsigned char>(text[i] ^ key[i]), dst);
    }
    return static_cast<std::size_t>(dst - out);
}

}  // namespace password_detail

}  // namespace veil::engine
