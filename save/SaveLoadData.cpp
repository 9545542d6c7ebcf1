/*
 * Turns the save record into one JSON document and back. Writing wraps each value as {"Value": x}
 * and keeps the order in which keys are added. Reading overwrites a record that already holds its
 * defaults, value by value, so one unusable value costs only itself and adds a warning to the
 * result. Values enter through Load, so reading a document neither requests a save nor raises a
 * callback.
 */
#include "save/SaveLoadData.h"

#include <climits>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"

namespace skycrowd {
namespace {

using ordered = nlohmann::ordered_json;

// Uses the order-keeping JSON type, since the default one sorts its keys; the document keeps the
// order in which ToJson adds them.
template <class T>
ordered Stored(const StoredValue<T>& v) {
    ordered o;
    o["Value"] = v.Value();
    return o;
}

// A JSON number as a stored integer: integers inside the 32-bit range only. A wider one would wrap (and
// an unsigned 2^64 - 1 would read as -1), so it is refused and the field keeps its default.
enum class IntRead { Ok, WrongType, OutOfRange };
// Writes `out` only when it returns Ok, so a caller's preset survives a refusal. A number written
// with a fraction or exponent, such as 3.0, is a float to the parser and counts as WrongType.
IntRead ToInt(const nlohmann::json& v, int& out) {
    if (!v.is_number_integer()) return IntRead::WrongType;
    // The parser stores non-negative integers as unsigned, so they are compared as 64-bit unsigned
    // before any narrowing: 2147483647 passes, 2147483648 is OutOfRange.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(INT_MAX)) return IntRead::OutOfRange;
        out = int(u);
        return IntRead::Ok;
    }
    // Only signed values, in practice the negative ones, get here; -2147483648 still fits and
    // -2147483649 does not.
    const auto i = v.get<std::int64_t>();
    if (i < INT_MIN || i > INT_MAX) return IntRead::OutOfRange;
    out = int(i);
    return IntRead::Ok;
}

std::string Shown(const nlohmann::json& v) {
    return engine::ShortText(engine::JsonText(v));
}

// Call it only after ToInt has refused a value: everything except WrongType is reported as out of
// range, Ok included. `outcome` tells the reader of the log what the record holds instead.
void WarnInt(IntRead how, const nlohmann::json& v, const std::string& field, SaveLoadData::ReadResult& r,
             const char* outcome = "default kept") {
    if (how == IntRead::WrongType)
        r.warnings.push_back(field + ": expected an integer, found " + Shown(v) + " (" + outcome + ")");
    else
        r.warnings.push_back(field + ": " + Shown(v) + " is outside the 32-bit integer range (" + outcome +
                             ")");
}

// Reads {"Value": x} into a stored value when present and of the right type.
template <class T>
void ReadStored(const nlohmann::json& parent, const char* key, StoredValue<T>& target,
                const std::string& where, SaveLoadData::ReadResult& r) {
    auto it = parent.find(key);
    // A missing key and a null are both silent and leave the target as it was; only a value of the
    // wrong shape earns a warning.
    if (it == parent.end() || it->is_null()) return;
    const std::string field = where + "." + key;
    if (!it->is_object()) {
        r.warnings.push_back(field + ": expected an object with \"Value\" (default kept)");
        return;
    }
    auto v = it->find("Value");
    if (v == it->end() || v->is_null()) return;
    // The branches are chosen at compile time because each one calls Load with a different type
    // and would not compile for the others. The last branch serves the integer lists.
    if constexpr (std::is_same_v<T, bool>) {
        if (v->is_boolean())
            target.Load(v->get<bool>());
        else
            r.warnings.push_back(field + ".Value: expected true or false, found " + Shown(*v) +
                                 " (default kept)");
    } else if constexpr (std::is_same_v<T, int>) {
        int n = 0;
        const IntRead how = ToInt(*v, n);
        if (how == IntRead::Ok)
            target.Load(n);
        else
            WarnInt(how, *v, field + ".Value", r);
    } else {
        if (!v->is_array()) {
            r.warnings.push_back(field + ".Value: expected a list of integers, found " + Shown(*v) +
                                 " (default kept)");
            return;
        }
        // The list is built aside and replaces the old one whole. Refused elements are dropped and
        // the rest close up: [1, "x", 3] loads as 1, 3 with one warning naming index 1.
        std::vector<int> list;
        for (std::size_t i = 0; i < v->size(); ++i) {
            int n = 0;
            const IntRead how = ToInt((*v)[i], n);
            if (how == IntRead::Ok)
                list.push_back(n);
            else
                WarnInt(how, (*v)[i], field + ".Value[" + std::to_string(i) + "]", r, "left out");
        }
        target.Load(std::move(list));
    }
}

}  // namespace

MergeSaveData::MergeSaveData() {
    // The cells sit behind pointers because a StoredValue can be neither copied nor moved, which a
    // growing vector would need. -1 marks an empty plate.
    for (int i = 0; i < 9; ++i) SkinsIndexes.push_back(std::make_unique<StoredValue<int>>(-1));
}

std::string SaveLoadData::ToJson() const {
    ordered doc;
    ordered& g = doc["Game"];
    g["Level"] = Stored(Game.Level);
    g["Coins"] = Stored(Game.Coins);
    g["StickmansBought"] = Stored(Game.StickmansBought);
    g["TutorialShown"] = Stored(Game.TutorialShown);
    g["SecondStickmanBought"] = Stored(Game.SecondStickmanBought);
    ordered& s = doc["Settings"];
    s["SoundEnabled"] = Stored(Settings.SoundEnabled);
    s["VibrationEnabled"] = Stored(Settings.VibrationEnabled);
    doc["TutorialData"]["Passed"] = Stored(TutorialData.Passed);
    ordered cells = ordered::array();
    // Cells are written in vector order, and reading restores them by position, so the order
    // itself says which plate a unit stands on.
    for (auto& c : MergeData.SkinsIndexes) cells.push_back(Stored(*c));
    doc["MergeData"]["SkinsIndexes"] = std::move(cells);
    return engine::JsonText(doc);
}

SaveLoadData::ReadResult SaveLoadData::FromJson(const std::string& text) {
    ReadResult r;
    // With exceptions off, bad text yields a discarded value instead of a throw. The check below
    // must come before any lookup and returns before a field has been touched.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
        r.ok = false;
        r.error = doc.is_discarded() ? "the document is not valid JSON" : "the document is not a JSON object";
        return r;
    }
    // Finds one top-level record. The pointer leads into `doc` and is valid only while `doc`
    // lives; null means there is nothing to read, with a warning only when the key holds something
    // other than an object.
    auto record = [&](const char* key) -> const nlohmann::json* {
        auto it = doc.find(key);
        if (it == doc.end() || it->is_null()) return nullptr;
        if (!it->is_object()) {
            r.warnings.push_back(std::string(key) + ": expected an object (defaults kept)");
            return nullptr;
        }
        return &*it;
    };
    if (auto* g = record("Game")) {
        ReadStored(*g, "Level", Game.Level, "Game", r);
        ReadStored(*g, "Coins", Game.Coins, "Game", r);
        ReadStored(*g, "StickmansBought", Game.StickmansBought, "Game", r);
        // The unit price is this count times the reward: below 1 a purchase would be free or pay out.
        if (Game.StickmansBought.Value() < 1) {
            r.warnings.push_back("Game.StickmansBought.Value: " +
                                 std::to_string(Game.StickmansBought.Value()) + " is below 1 (read as 1)");
            // Load rather than a set, so the correction requests no save while the document is
            // still being read. A stored 0 or -5 becomes 1; a missing count already has the
            // default 1 and passes.
            Game.StickmansBought.Load(1);
        }
        ReadStored(*g, "TutorialShown", Game.TutorialShown, "Game", r);
        ReadStored(*g, "SecondStickmanBought", Game.SecondStickmanBought, "Game", r);
    }
    if (auto* s = record("Settings")) {
        ReadStored(*s, "SoundEnabled", Settings.SoundEnabled, "Settings", r);
        ReadStored(*s, "VibrationEnabled", Settings.VibrationEnabled, "Settings", r);
    }
    if (auto* t = record("TutorialData")) ReadStored(*t, "Passed", TutorialData.Passed, "TutorialData", r);
    if (auto* m = record("MergeData")) {
        auto it = m->find("SkinsIndexes");
        if (it != m->end() && !it->is_null()) {
            if (!it->is_array()) {
                r.warnings.push_back("MergeData.SkinsIndexes: expected a list (nine empty cells kept)");
            } else {
                // The nine default cells give way to exactly what the document lists: four
                // elements leave four cells, an empty list leaves none. A missing, null or wrongly
                // typed list never gets here and keeps the nine.
                MergeData.SkinsIndexes.clear();
                for (std::size_t i = 0; i < it->size(); ++i) {
                    // The fallback here is 0, not the -1 of a new record. A null element, or an
                    // object whose "Value" is missing or null, therefore reads as 0, and without a
                    // warning.
                    auto cell = std::make_unique<StoredValue<int>>(0);
                    const auto& e = (*it)[i];
                    const std::string field = "MergeData.SkinsIndexes[" + std::to_string(i) + "]";
                    if (e.is_object()) {
                        auto v = e.find("Value");
                        int n = 0;
                        if (v != e.end() && !v->is_null()) {
                            const IntRead how = ToInt(*v, n);
                            if (how == IntRead::Ok)
                                cell->Load(n);
                            else
                                WarnInt(how, *v, field + ".Value", r, "the cell reads as 0");
                        }
                    } else if (!e.is_null()) {
                        r.warnings.push_back(field +
                                             ": expected an object with \"Value\" (the cell reads as 0)");
                    }
                    // Each element yields a cell, even an unusable one, so later cells keep their
                    // plates: values 2, "x", -1 load as 2, 0, -1. Dropping the bad one, as
                    // ReadStored does for lists, would shift the units after it.
                    MergeData.SkinsIndexes.push_back(std::move(cell));
                }
            }
        }
    }
    // `ok` stays true even when there are warnings; the caller has to look at both.
    return r;
}

}  // namespace skycrowd
