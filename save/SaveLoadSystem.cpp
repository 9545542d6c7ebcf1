/*
 * Loads the save record when the component wakes and writes it back whole to the key-value store.
 * Save is the throttled way in, SaveData writes at once, and FlushPending writes what is pending
 * and flushes the store. While a SaveScope lives, all three only leave marks, which EndAction
 * settles when the outermost scope ends. Each write tried starts the cool-down afresh, and its end
 * calls Save again if a request came in or the write was refused.
 */
#include "save/SaveLoadSystem.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "engine/content/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Platform.h"
#include "engine/scene/World.h"

namespace skycrowd {
namespace {

engine::Ref<SaveLoadSystem> g_instance;

}  // namespace

void RequestSave() {
    if (SaveLoadSystem* s = SaveLoadSystem::Instance()) s->Save();
}

SaveLoadSystem* SaveLoadSystem::Instance() { return g_instance.get(); }

void SaveLoadSystem::Reflect(engine::Fields& f) { f.Field("saveDelay", saveDelay); }

void SaveLoadSystem::Awake() {
    // The first system created stays the registered one; a later one still loads a record of its
    // own but does not become Instance().
    if (!g_instance) g_instance = this;
    LoadFromStore();
    world().DontDestroyOnLoad(&gameObject());
}

void SaveLoadSystem::OnDestroy() {
    if (g_instance.get() == this) g_instance.reset();
}

void SaveLoadSystem::LoadFromStore() {
    data_ = std::make_unique<SaveLoadData>();
    engine::KeyValueStore* store = engine::Platform::Get().store();
    if (!store) return;
    const std::string text = store->GetString(DataKey, "");
    if (text.empty()) return;
    SaveLoadData::ReadResult r = data_->FromJson(text);
    for (const std::string& w : r.warnings) engine::Log::Warning("save document: " + w);
    if (!r.ok) {
        // Keep the unreadable text where nothing will overwrite it, then start afresh.
        const bool kept = KeepText(text);
        engine::Log::Warning("save document under \"" + std::string(DataKey) + "\" cannot be read (" +
                             r.error + "); " +
                             (kept ? "its text is kept under \"" + keptKey_ + "\""
                                   : "its text will be copied before anything replaces it") +
                             "; starting from a fresh record");
        data_ = std::make_unique<SaveLoadData>();
    } else if (!r.warnings.empty()) {
        // Readable, but the record cannot hold everything it says: the first write would lose the rest.
        const bool kept = KeepText(text);
        engine::Log::Warning("save document under \"" + std::string(DataKey) +
                             "\" holds values the game cannot use; " +
                             (kept ? "its text is kept under \"" + keptKey_ + "\""
                                   : "its text will be copied before anything replaces it"));
    }
}

bool SaveLoadSystem::KeepText(const std::string& text) {
    engine::KeyValueStore* store = engine::Platform::Get().store();
    if (!store) return false;
    std::string key = std::string(DataKey) + ".corrupt";
    // Stops at a free key or at one that already holds this very text, so loading the same bad
    // document at every start adds no further copies. If "Data.corrupt" holds another text,
    // "Data.corrupt.1" is tried next.
    for (int n = 1; store->HasKey(key) && store->GetString(key) != text; ++n)
        key = std::string(DataKey) + ".corrupt." + std::to_string(n);
    if (store->SetString(key, text)) {
        keptKey_ = key;
        // Must stay after the write: SaveData passes textToKeep_ itself as `text`, so clearing it
        // earlier would store nothing.
        textToKeep_.clear();
        return true;
    }
    textToKeep_ = text;
    return false;
}

void SaveLoadSystem::Save() {
    // Only marks the request; the end of the cool-down or of the outermost scope picks it up.
    if (delay > 0 || actionDepth_ > 0) {
        needSave = true;
        return;
    }
    SaveData();
}

void SaveLoadSystem::SaveData() {
    if (!data_) return;
    if (actionDepth_ > 0) {
        // Half an action must not reach the store: the write waits for the action's end.
        needSave = true;
        writeAtActionEnd_ = true;
        return;
    }
    const std::string doc = data_->ToJson();
    engine::KeyValueStore* store = engine::Platform::Get().store();
    // The old text goes first: a document that could not be copied yet is never replaced.
    const bool textKept = textToKeep_.empty() || KeepText(textToKeep_);
    const bool ok = store && textKept && store->SetString(DataKey, doc);
    ++writes_;
    if (!ok) {
        writeFailed_ = true;
        notSavedWhy_ = !store ? std::string("there is no save database") : store->lastError();
        // Without a database the start has already said that nothing will be saved.
        if (store && !warnedWriteFailure_) {
            // One warning per run of failures: the flag is cleared by the next write that
            // succeeds.
            warnedWriteFailure_ = true;
            engine::Log::Warning("cannot write the save document (" + notSavedWhy_ +
                                 "); playing on and trying again later");
        }
    } else {
        writeFailed_ = false;
        warnedWriteFailure_ = false;
        notSavedWhy_.clear();
    }
    engine::Trace::Emit("SaveWrite", ok, nlohmann::json{{"doc", doc}});
    // A refused write stays pending, so the end of the cool-down tries it again; a successful one
    // settles all requests made so far, since the document holds the whole record.
    needSave = writeFailed_;
    // Two cool-downs at once would both count `delay` down and end it early.
    if (coolDown_) StopRoutine(coolDown_);
    coolDown_ = gameObject().activeInHierarchy() ? StartRoutine(CoolDown()) : engine::RoutineHandle{};
}

void SaveLoadSystem::FlushPending() {
    if (actionDepth_ > 0) {
        flushAtActionEnd_ = true;
        return;
    }
    if (needSave || writeFailed_) SaveData();
    if (engine::KeyValueStore* store = engine::Platform::Get().store()) store->Flush();
}

engine::Routine SaveLoadSystem::CoolDown() {
    delay = saveDelay;
    while (delay > 0) {
        co_await engine::NextFrame();
        // With saveDelay 1 and frames of 0.4 s, delay runs 0.6, 0.2, -0.2 and the wait ends after
        // three frames. The reset to 0 below drops the overshoot.
        delay -= engine::Time::deltaTime();
    }
    delay = 0;
    // Cleared before Save, because SaveData stops whatever coolDown_ refers to, and that would be
    // this very routine.
    coolDown_ = {};
    // Inside an action the request stays pending and the action's end writes it.
    if (needSave) Save();
}

void SaveLoadSystem::EndAction() {
    // Inner scopes only count down. Three values changed in a scope set needSave three times and
    // lead to one write here.
    if (--actionDepth_ > 0) return;
    // Both marks are taken and cleared before anything is written, so neither leaks into the next
    // action. A flush covers an immediate write too, since SaveData also set needSave when it was
    // put off. A plain request is written here only when no cool-down runs; otherwise CoolDown
    // writes it.
    const bool flush = std::exchange(flushAtActionEnd_, false);
    const bool now = std::exchange(writeAtActionEnd_, false);
    if (flush) FlushPending();
    else if (now) SaveData();
    else if (needSave && delay <= 0) SaveData();
}

// The scope holds on to the system it began on, so the destructor lowers the same counter that was
// raised here, whatever Instance() returns by then.
SaveScope::SaveScope() : system_(SaveLoadSystem::Instance()) {
    if (SaveLoadSystem* s = system_.get()) s->BeginAction();
}

SaveScope::~SaveScope() {
    if (SaveLoadSystem* s = system_.get()) s->EndAction();
}

void RegisterSaveComponents() { engine::ComponentRegistry::Get().Register<SaveLoadSystem>("SaveLoadSystem"); }

}  // namespace skycrowd
