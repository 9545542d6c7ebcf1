#pragma once
// The save record: everything the player keeps between runs, stored as one JSON document.
#include <memory>
#include <string>
#include <vector>

#include "save/StoredValue.h"

namespace skycrowd {

struct GameData {
    StoredValue<int> Level{0};
    StoredValue<int> Coins{0};
    StoredValue<int> StickmansBought{1};
    StoredValue<bool> TutorialShown{false};
    StoredValue<bool> SecondStickmanBought{false};
};

struct SettingsData {
    StoredValue<bool> SoundEnabled{true};
    StoredValue<bool> VibrationEnabled{true};
};

struct TutorialData {
    StoredValue<std::vector<int>> Passed;
};

struct MergeSaveData {
    MergeSaveData();
    /// One cell per merge plate: the merge level of its unit, -1 when empty. Nine in a new record; a
    /// document read from storage may hold another count (the board copes with it).
    std::vector<std::unique_ptr<StoredValue<int>>> SkinsIndexes;
};

struct SaveLoadData {
    ::skycrowd::GameData Game;
    ::skycrowd::SettingsData Settings;
    ::skycrowd::TutorialData TutorialData;
    ::skycrowd::MergeSaveData MergeData;

    /// The document: no whitespace, records and fields in declaration order.
    std::string ToJson() const;

    struct ReadResult {
        bool ok = true;     // false: the text is not a JSON object; the record keeps its defaults
        std::string error;  // why it could not be read
        /// Values of the wrong type or out of range, each naming its field and what was read instead. Any
        /// warning means the document says something the record cannot hold: its text is worth keeping.
        std::vector<std::string> warnings;
    };
    /// Overwrites what the document holds: missing keys keep their defaults, unknown keys are ignored,
    /// `SkinsIndexes` takes as many cells as the document has. Raises nothing and requests no save.
    ReadResult FromJson(const std::string& text);
};

}  // namespace skycrowd
