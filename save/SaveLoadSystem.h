#pragma once
// SaveLoadSystem: keeps the save record and writes it to the key-value store under "Data".
//
// The record is read when the component is created, so every other component can use it from its first
// frame on. Writes are throttled: the first change is written at once and starts a cool-down of
// `saveDelay` seconds; changes during the cool-down are written together when it ends.
//
// A document that cannot be parsed is not thrown away: its text is kept under "Data.corrupt" (or
// "Data.corrupt.N" when that key is taken), a warning is logged and play starts from a fresh record.
// A document that reads but holds values the record cannot (wrong type, out of range) is kept the same
// way, so the first write loses none of it; while that copy cannot be made, no write replaces it.
// A write the store refuses (full disk, read-only folder) warns once, keeps the change pending and is
// tried again after the next cool-down; what was stored before stays as it was.
//
// One action, one write: an action that changes several values (a purchase: coins, count and board cell; a
// merge or a move: two cells; a level end: the reward and the tutorials passed) holds a SaveScope while it
// makes them, so the store never holds some of its changes without the others. The throttle is kept for
// everything else: a scope only moves the write to its end.
#include <memory>
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/scene/Component.h"
#include "save/SaveLoadData.h"

namespace skycrowd {

class SaveLoadSystem : public engine::Component {
  public:
    ENGINE_COMPONENT(SaveLoadSystem)
    static constexpr const char* DataKey = "Data";

    static SaveLoadSystem* Instance();

    /// Absent until loading at creation has finished.
    SaveLoadData* Data() const { return data_.get(); }

    /// Throttled save request; every stored value calls it on a change.
    void Save();
    /// Immediate write (and a new cool-down).
    void SaveData();
    /// Writes a pending change now and flushes the store (the app is closing, going to the background or
    /// stopped by a signal). Called inside a SaveScope, it happens when the outermost scope ends.
    void FlushPending();
    bool pendingSave() const { return needSave || writeFailed_; }
    /// Why the last write did not reach the store; empty when it did or none was tried.
    const std::string& notSavedWhy() const { return notSavedWhy_; }
    /// Writes tried so far, refused ones included.
    int writes() const { return writes_; }

    float saveDelay = 1.0f;

    void Reflect(engine::Fields& f) override;
    void Awake() override;
    void OnDestroy() override;

  private:
    friend class SaveScope;
    void BeginAction() { ++actionDepth_; }
    void EndAction();
    engine::Routine CoolDown();
    void LoadFromStore();
    /// Copies a document's text under "Data.corrupt[.N]"; false (and remembered for the next write) when
    /// the store refuses it.
    bool KeepText(const std::string& text);

    std::unique_ptr<SaveLoadData> data_;
    float delay = 0.0f;
    bool needSave = false;
    bool writeFailed_ = false;
    bool warnedWriteFailure_ = false;
    int writes_ = 0;
    int actionDepth_ = 0;            // SaveScopes alive
    bool writeAtActionEnd_ = false;  // an immediate write was asked for inside a scope
    bool flushAtActionEnd_ = false;  // FlushPending was called inside a scope
    std::string notSavedWhy_;
    std::string textToKeep_;
    std::string keptKey_;
    engine::RoutineHandle coolDown_;
};

/// Groups the changes one action makes into one write. While a scope lives, save requests (throttled,
/// immediate and FlushPending) only mark the record as pending, and the cool-down's end writes nothing;
/// when the outermost scope ends, what was asked for happens once: an immediate write or flush at once, a
/// throttled request at once when no cool-down runs, else when it ends. Scopes nest; one may outlive a
/// frame (held across a co_await, it keeps every write back until it ends). Without a save system it does
/// nothing.
class SaveScope {
  public:
    SaveScope();
    ~SaveScope();
    SaveScope(const SaveScope&) = delete;
    SaveScope& operator=(const SaveScope&) = delete;

  private:
    engine::Ref<SaveLoadSystem> system_;
};

/// Shortcuts to the save record.
struct SLS {
    static SaveLoadData* Data() {
        return SaveLoadSystem::Instance() ? SaveLoadSystem::Instance()->Data() : nullptr;
    }
    static void Save() {
        if (SaveLoadSystem::Instance()) SaveLoadSystem::Instance()->SaveData();
    }
};

void RegisterSaveComponents();

}  // namespace skycrowd
