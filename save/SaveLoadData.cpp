#include "save/SaveLoadData.h"

#include <nlohmann/json.hpp>

namespace skycrowd {
namespace {

using ordered = nlohmann::ordered_json;

template <class T>
ordered Stored(const StoredValue<T>& v) {
    ordered o;
    o["Value"] = v.Value();
    return o;
}

// Reads {"Value": x} into a stored value when present and of the right type.
template <class T>
void ReadStored(const nlohmann::json& parent, const char* key, StoredValue<T>& target, const std::string& where,
                SaveLoadData::ReadResult& r) {
    auto it = parent.find(key);
    if (it == parent.end() || it->is_null()) return;
    if (!it->is_object()) {
        r.warnings.push_back(where + "." + key + ": expected an object with \"Value\"");
        return;
    }
    auto v = it->find("Value");
    if (v == it->end() || v->is_null()) return;
    if constexpr (std::is_same_v<T, bool>) {
        if (v->is_boolean()) target.Load(v->get<bool>());
        else r.warnings.push_back(where + "." + key + ".Value: expected true or false");
    } else if constexpr (std::is_same_v<T, int>) {
        if (v->is_number_integer()) target.Load(int(v->get<long long>()));
        else r.warnings.push_back(where + "." + key + ".Value: expected an integer");
    } else {
        if (!v->is_array()) {
            r.warnings.push_back(where + "." + key + ".Value: expected a list of integers");
            return;
        }
        std::vector<int> list;
        for (auto& e : *v)
            if (e.is_number_integer()) list.push_back(int(e.get<long long>()));
        target.Load(std::move(list));
    }
}

}  // namespace

MergeSaveData::MergeSaveData() {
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
    for (auto& c : MergeData.SkinsIndexes) cells.push_back(Stored(*c));
    doc["MergeData"]["SkinsIndexes"] = std::move(cells);
    return doc.dump();
}

SaveLoadData::ReadResult SaveLoadData::FromJson(const std::string& text) {
    ReadResult r;
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
        r.ok = false;
        r.error = doc.is_discarded() ? "the document is not valid JSON" : "the document is not a JSON object";
        return r;
    }
    auto record = [&](const char* key) -> const nlohmann::json* {
        auto it = doc.find(key);
        if (it == doc.end() || it->is_null()) return nullptr;
        if (!it->is_object()) {
            r.warnings.push_back(std::string(key) + ": expected an object");
            return nullptr;
        }
        return &*it;
    };
    if (auto* g = record("Game")) {
        ReadStored(*g, "Level", Game.Level, "Game", r);
        ReadStored(*g, "Coins", Game.Coins, "Game", r);
        ReadStored(*g, "StickmansBought", Game.StickmansBought, "Game", r);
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
                r.warnings.push_back("MergeData.SkinsIndexes: expected a list");
            } else {
                MergeData.SkinsIndexes.clear();
                for (std::size_t i = 0; i < it->size(); ++i) {
                    auto cell = std::make_unique<StoredValue<int>>(0);
                    const auto& e = (*it)[i];
                    if (e.is_object()) {
                        auto v = e.find("Value");
                        if (v != e.end() && v->is_number_integer()) cell->Load(int(v->get<long long>()));
                        else if (v != e.end() && !v->is_null())
                            r.warnings.push_back("MergeData.SkinsIndexes[" + std::to_string(i) + "].Value: expected an integer");
                    }
                    MergeData.SkinsIndexes.push_back(std::move(cell));
                }
            }
        }
    }
    return r;
}

}  // namespace skycrowd
