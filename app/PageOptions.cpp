/*
 * Splits an address's query at '&', decodes the name and value of a pair, and looks the name up in
 * kPageOptions to build the matching command-line argument. Names absent from that table are
 * refused, and the first bad pair ends the parse with a message. Values are checked only for being
 * present or absent; their meaning is left to the command line's parser.
 */
#include "app/PageOptions.h"

#include <algorithm>

namespace skycrowd::app {

// Both the list of accepted names and, through Names(), the text of the error message; a new row
// opens that option to addresses.
const std::vector<PageOption> kPageOptions = {
    {"bot", "--bot", false},
    {"levels", "--levels", true},
    {"seed", "--seed", true},
    {"skill", "--bot-skill", true},
    {"bot-merge", "--bot-merge", false},
    {"max-seconds", "--max-seconds", true},
};

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text of a percent-encoded part ('+' is a space, as forms write it); false on a broken escape.
bool Decode(std::string_view in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '+') {
            out += ' ';
        } else if (in[i] == '%') {
            // Both digits must lie inside the input: "%4" fails, while "%41" passes with 0 + 2 <
            // 3.
            if (i + 2 >= in.size()) return false;
            const int hi = HexDigit(in[i + 1]), lo = HexDigit(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            // "%41" gives 4 * 16 + 1 = 65, the letter A.
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += in[i];
        }
    }
    return true;
}

std::string Names() {
    std::string names;
    for (const PageOption& o : kPageOptions) names += (names.empty() ? "" : ", ") + std::string(o.name);
    return names;
}

}  // namespace

bool PageArguments(std::string_view query, std::vector<std::string>& args, std::string& error) {
    // After a failure `args` still holds the pairs accepted before the bad one, so a caller must
    // not use it then.
    args.clear();
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    while (!query.empty()) {
        // Splitting comes before decoding, so an encoded "%26" stays part of its value and does
        // not start a new pair.
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        // Only the first '=' splits: "seed=1=2" has the value "1=2".
        const std::size_t eq = pair.find('=');
        std::string name, value;
        if (!Decode(pair.substr(0, eq), name) ||
            (eq != std::string_view::npos && !Decode(pair.substr(eq + 1), value))) {
            error = "'" + std::string(pair) + "' has a broken %-escape";
            return false;
        }
        const auto it = std::find_if(kPageOptions.begin(), kPageOptions.end(),
                                     [&](const PageOption& o) { return name == o.name; });
        if (it == kPageOptions.end()) {
            error = "'" + name + "' is not an option of the page; it takes " + Names();
            return false;
        }
        // Both "seed" and "seed=" end here.
        if (it->takesValue && (eq == std::string_view::npos || value.empty())) {
            error = name + ": needs a value (" + name + "=...)";
            return false;
        }
        // The '=' alone is enough to refuse, so "bot=" fails like "bot=1".
        if (!it->takesValue && eq != std::string_view::npos) {
            error = name + ": takes no value (write just '" + name + "')";
            return false;
        }
        // One argument "--name=value": a value that reads as an option ("--dev") stays the value.
        args.push_back(it->takesValue ? std::string(it->option) + "=" + value : std::string(it->option));
    }
    return true;
}

}  // namespace skycrowd::app
