#pragma once

// Pages protected in memory, for checks that run many protections of one page: the transformer
// reads and writes through the same buffered streams as for files, and no file is opened. Used by
// the engine's tests and by its fuzz target.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/io.h"
#include "engine/protect.h"

namespace veil::engine::testing {

// The bytes of a text, handed out as reads of a file that holds them would give them.
class TextSource final : public ByteSource {
public:
    explicit TextSource(std::string_view text) : text_(text) {}
    std::size_t Pull(char* dst, std::size_t n) override {
        const std::size_t take = std::min(n, text_.size());
        std::memcpy(dst, text_.data(), take);
        text_.remove_prefix(take);
        return take;
    }

private:
    std::string_view text_;
};

enum class Form { kFast, kReference };

// What ProtectHtmlFile (or, with Form::kReference, ProtectHtmlFileReference) writes for a file
// that holds `page`, with streams buffered by bufferSize bytes. What outgrows memory goes to
// files with no name in spillFolder (empty: the current folder).
inline std::string ProtectInMemory(std::string_view page, const ProtectionOptions& options,
                                   std::size_t bufferSize = kDefaultBufferSize,
                                   Form form = Form::kFast, const std::string& spillFolder = {}) {
    TextSource source(page);
    ByteReader input(source, "the page in memory", bufferSize, spillFolder);
    ByteWriter output(ByteWriter::InMemory{}, bufferSize);
    if (form == Form::kFast) {
        ProtectHtmlStream(input, output, options, bufferSize, spillFolder);
    } else {
        ProtectHtmlStreamReference(input, output, options, bufferSize, spillFolder);
    }
    std::string bytes(output.Held(), '\0');
    output.Drain(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace veil::engine::testing
