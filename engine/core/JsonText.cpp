#include "engine/core/JsonText.h"

namespace engine {
namespace {

// Bytes a character takes by its lead byte; 0 for a byte that cannot lead one.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool Continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

template <class J>
std::string Text(const J& value, int indent, bool ascii) {
    try {
        return value.dump(indent, ' ', ascii, J::error_handler_t::replace);
    } catch (const std::exception&) {
        // Only allocation can fail once bytes are replaced; the writer still gets valid JSON.
        return "null";
    }
}

}  // namespace

std::string JsonText(const nlohmann::json& value, int indent, bool ascii) {
    return Text(value, indent, ascii);
}
std::string JsonText(const nlohmann::ordered_json& value, int indent, bool ascii) {
    return Text(value, indent, ascii);
}

std::size_t CharacterPrefix(std::string_view text, std::size_t max) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t want = SequenceLength(static_cast<unsigned char>(text[at]));
        std::size_t n = 1;  // a stray byte stands alone
        if (want > 1 && at + want <= text.size()) {
            n = want;
            for (std::size_t k = 1; k < want; ++k)
                if (!Continuation(static_cast<unsigned char>(text[at + k]))) n = 1;
        }
        if (at + n > max) break;
        at += n;
    }
    return at;
}

std::string ShortText(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    const std::size_t keep = limit > 3 ? CharacterPrefix(text, limit - 3) : 0;
    return std::string(text.substr(0, keep)) + "...";
}

}  // namespace engine
