#include "save/SaveLoadSystem.h"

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
    for (const std::string& w : r.warnings) engine::Log::Warning("save document: " + w + " (default kept)");
    if (r.ok) return;
    // Keep the unreadable text where nothing will overwrite it, then start afresh.
    std::string key = std::string(DataKey) + ".corrupt";
    for (int n = 1; store->HasKey(key) && store->GetString(key) != text; ++n)
        key = std::string(DataKey) + ".corrupt." + std::to_string(n);
    const bool kept = store->SetString(key, text);
    engine::Log::Warning("save document under \"" + std::string(DataKey) + "\" cannot be read (" + r.error +
                         "); " + (kept ? "its text is kept under \"" + key + "\"" : "its text could not be copied") +
                         "; starting from a fresh record");
    data_ = std::make_unique<SaveLoadData>();
}

void SaveLoadSystem::Save() {
    if (delay > 0) {
        needSave = true;
        return;
    }
    SaveData();
}

void SaveLoadSystem::SaveData() {
    if (!data_) return;
    const std::string doc = data_->ToJson();
    engine::KeyValueStore* store = engine::Platform::Get().store();
    const bool ok = store && store->SetString(DataKey, doc);
    if (store && !ok) {
        writeFailed_ = true;
        if (!warnedWriteFailure_) {
            warnedWriteFailure_ = true;
            engine::Log::Warning("cannot write the save document (" + store->lastError() +
                                 "); playing on and trying again later");
        }
    } else if (ok) {
        writeFailed_ = false;
        warnedWriteFailure_ = false;
    }
    engine::Trace::Emit("SaveWrite", ok, nlohmann::json{{"doc", doc}});
    needSave = writeFailed_;
    if (coolDown_) StopRoutine(coolDown_);
    coolDown_ = gameObject().activeInHierarchy() ? StartRoutine(CoolDown()) : engine::RoutineHandle{};
}

void SaveLoadSystem::FlushPending() {
    if (needSave || writeFailed_) SaveData();
    if (engine::KeyValueStore* store = engine::Platform::Get().store()) store->Flush();
}

engine::Routine SaveLoadSystem::CoolDown() {
    delay = saveDelay;
    while (delay > 0) {
        co_await engine::NextFrame();
        delay -= engine::Time::deltaTime();
    }
    delay = 0;
    coolDown_ = {};
    if (needSave) SaveData();
}

void RegisterSaveComponents() { engine::ComponentRegistry::Get().Register<SaveLoadSystem>("SaveLoadSystem"); }

}  // namespace skycrowd
