/*
 * Turns the text of an inspector row into a field's value, and floats back into text.
 * ApplyFieldText passes a visitor to the component's Reflect; the visitor keeps the path of the
 * records it is inside, and the field whose full name equals the target is parsed and written. The
 * field callbacks return nothing, so a refusal is kept as a message in the visitor and read after
 * the visit. Parsing goes through a temporary value first, which is how a refused text leaves the
 * field unchanged.
 */
#include "app/editor/FieldText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/scene/Component.h"

namespace skycrowd::app {

namespace {

std::string Trim(const std::string& s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    // Text of blanks alone gives an empty string, since b has then reached e and the length is
    // zero.
    return s.substr(b, e - b);
}

bool ParseIntText(const std::string& text, int& out) {
    std::string t = Trim(text);
    // from_chars accepts a minus sign but no plus, so a leading plus is dropped here. A lone "+"
    // becomes empty and is refused by the next line.
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    if (t.empty()) return false;
    int v = 0;  // from_chars stores a leading number even when text follows it
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Both tests are needed: "12abc" reads 12 without an error but stops at 'a', and "99999999999"
    // reaches the end but is out of range.
    if (ec != std::errc() || end != t.data() + t.size()) return false;
    out = v;
    return true;
}

// Blank- or comma-separated finite numbers, brackets allowed: "1 2", "[1.5, -2, 3]".
bool ParseNumbersText(const std::string& text, std::vector<float>& out) {
    std::string t = text;
    for (char& c : t)
        if (c == '[' || c == ']' || c == ',') c = ' ';
    // Filled while reading, so after a failure it may hold the numbers before the bad one: "1 x"
    // leaves {1}. Callers must go by the return value.
    out.clear();
    const char* p = t.c_str();
    while (true) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
        // Reaching the end is success even when no number was read: "[]" gives an empty list.
        // Callers that need a count test the size themselves.
        if (!*p) return true;
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // end == p means that no number starts here. strtof also reads "inf" and "nan", and
        // returns infinity for "1e99", so the value is tested too.
        if (end == p || !std::isfinite(v)) return false;
        out.push_back(v);
        p = end;
    }
}

bool ParseFloat(const std::string& text, float& out) {
    std::vector<float> v;
    // The list parser would take "[1.5]" and "1.5," as one number, so brackets and commas are
    // looked for separately: a single float may not have them.
    if (!ParseNumbersText(text, v) || v.size() != 1 || Trim(text).find_first_of("[],") != std::string::npos)
        return false;
    out = v[0];
    return true;
}

std::string FloatTextOf(float v) {
    char buf[32];
    // Nine significant digits are enough for a finite float to read back as the same value; 0.1f
    // therefore shows as 0.100000001.
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}

std::string NumbersTextOf(const float* v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + FloatTextOf(v[i]);
    return s;
}

// Visits a component's fields and sets the one whose inspector name is `target`. Names are built the
// way FieldListing builds them, so that a row of Inspect() names exactly one field here.
class TextApplier final : public engine::Fields {
  public:
    TextApplier(const std::string& target, const std::string& text) : target_(target), text_(text) {}

    bool found() const { return found_; }
    const std::string& error() const { return error_; }

    // Apply, as a copy's playback: components that keep invariants over their fields (a slider's
    // range) restore them after the visit.
    Mode mode() const override { return Mode::Apply; }

    void Field(const char* n, bool& v) override {
        if (!Match(n)) return;
        const std::string t = Trim(text_);
        // The match is exact after trimming, so "True" is refused, and v is then not touched.
        if (t == "true" || t == "1")
            v = true;
        else if (t == "false" || t == "0")
            v = false;
        else
            Fail("a bool is true or false");
    }
    void Field(const char* n, int& v) override {
        if (!Match(n)) return;
        if (!ParseIntText(text_, v)) Fail("not a whole number");
    }
    void Field(const char* n, float& v) override {
        if (!Match(n)) return;
        if (!ParseFloat(text_, v)) Fail("not a finite number");
    }
    void Field(const char* n, std::string& v) override {
        // Taken untrimmed, since blanks may belong to the string; no text is refused here.
        if (Match(n)) v = text_;
    }
    // The numbers are written through a pointer to x, which relies on the other components
    // following it directly in memory.
    void Field(const char* n, engine::Vec2& v) override { Vector(n, &v.x, 2); }
    void Field(const char* n, engine::Vec3& v) override { Vector(n, &v.x, 3); }
    void Field(const char* n, engine::Vec4& v) override { Vector(n, &v.x, 4); }
    // Kinds without a text form still go through Match, so that the user is told the field cannot
    // be edited rather than that it does not exist.
    void Field(const char* n, engine::AnimationCurve&) override { ReadOnly(n, "curve"); }
    void Field(const char* n, engine::LayerMask&) override { ReadOnly(n, "layers"); }
    void Field(const char* n, std::vector<int>&) override { ReadOnly(n, "ints"); }
    void Field(const char* n, std::vector<float>&) override { ReadOnly(n, "floats"); }
    void Field(const char* n, std::vector<engine::Vec3>&) override { ReadOnly(n, "vec3s"); }
    void Field(const char* n, std::vector<std::string>&) override { ReadOnly(n, "strings"); }
    void Field(const char* n, engine::MethodBinding&) override { ReadOnly(n, "method"); }
    void Field(const char* n, std::vector<engine::MethodBinding>&) override { ReadOnly(n, "methods"); }
    using Fields::Field;

  protected:
    void RefField(const char* n, engine::ObjectId&, const engine::RefType&) override { ReadOnly(n, "ref"); }
    void RefListField(const char* n, std::vector<engine::ObjectId>&, const engine::RefType&) override {
        ReadOnly(n, "refs");
    }
    void EnumField(const char* n, int& v, const std::vector<std::pair<std::string, int>>& names) override {
        if (!Match(n)) return;
        // Names are tried before numbers. With members Idle = 0 and Run = 2, both "Run" and "2"
        // store 2, while "1" is refused.
        const std::string t = Trim(text_);
        for (auto& [name, value] : names)
            if (name == t) {
                v = value;
                return;
            }
        int number = 0;
        if (!ParseIntText(t, number)) return Fail("not a member name or number of the enumeration");
        // Without a list of members there is nothing to check against, so a whole number is then
        // accepted as it is.
        if (!names.empty() &&
            std::none_of(names.begin(), names.end(), [&](auto& e) { return e.second == number; }))
            return Fail("no member of the enumeration has the number " + t);
        v = number;
    }
    bool BeginRecord(const char* n) override {
        // Each entry holds the full path so far: record "a" with record "b" inside pushes "a." and
        // then "a.b.". The last entry is thus the whole prefix, and EndRecord has only to pop it.
        prefixes_.push_back(prefix() + n + ".");
        return true;
    }
    void EndRecord() override { prefixes_.pop_back(); }
    bool BeginRecordList(const char* n, std::size_t&) override {
        // The list's own name is refused, but the visit goes on into its items, whose fields can
        // be edited. The full name is stacked for BeginRecordItem, so that lists within lists
        // work.
        ReadOnly(n, "records");
        lists_.push_back(prefix() + n);
        return true;
    }
    void BeginRecordItem(std::size_t i) override {
        // Item 2 of list "waves" in record "a" gets the prefix "a.waves[2].", so its field "count"
        // is matched as "a.waves[2].count".
        prefixes_.push_back(lists_.back() + "[" + std::to_string(i) + "].");
    }
    void EndRecordItem() override { prefixes_.pop_back(); }
    void EndRecordList() override { lists_.pop_back(); }

  private:
    std::string prefix() const { return prefixes_.empty() ? std::string() : prefixes_.back(); }
    // The first field of that name wins, as the inspector shows it first.
    bool Match(const char* n) {
        if (found_ || prefix() + n != target_) return false;
        found_ = true;
        return true;
    }
    // Match succeeds at most once in a visit, so there is at most one message to keep.
    void Fail(std::string why) { error_ = "'" + target_ + "': " + why + " ('" + text_ + "')"; }
    void ReadOnly(const char* n, const char* kind) {
        if (Match(n))
            error_ = "'" + target_ + "': a " + std::string(kind) + " field cannot be edited as text";
    }
    void Vector(const char* n, float* v, int size) {
        if (!Match(n)) return;
        // Parsed into a list of its own and copied when the count fits: "1 2" for a Vec3 changes
        // none of its three components.
        std::vector<float> values;
        if (!ParseNumbersText(text_, values) || int(values.size()) != size)
            return Fail("needs " + std::to_string(size) + " finite numbers");
        std::copy(values.begin(), values.end(), v);
    }

    // References to the caller's strings, not copies: both must outlive the applier.
    const std::string& target_;
    const std::string& text_;
    bool found_ = false;
    std::string error_;
    std::vector<std::string> prefixes_;
    std::vector<std::string> lists_;
};

}  // namespace

bool ApplyFieldText(engine::Component& component, const std::string& name, const std::string& text,
                    std::string& error) {
    TextApplier applier(name, text);
    component.Reflect(applier);
    // Tested before the message, because a message is set only after a match; an unknown name
    // would otherwise pass as success.
    if (!applier.found()) {
        error = std::string(component.TypeName()) + " has no field '" + name + "'";
        return false;
    }
    if (!applier.error().empty()) {
        error = std::string(component.TypeName()) + ": " + applier.error();
        return false;
    }
    return true;
}

bool ParseInt(const std::string& text, int& out) {
    return ParseIntText(text, out);
}
bool ParseNumbers(const std::string& text, std::vector<float>& out) {
    return ParseNumbersText(text, out);
}
std::string FloatText(float v) {
    return FloatTextOf(v);
}
std::string NumbersText(const float* v, int n) {
    return NumbersTextOf(v, n);
}

}  // namespace skycrowd::app
