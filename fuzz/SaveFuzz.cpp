// The save document as it comes out of storage: any bytes under "Data".
//
// Besides not crashing, hanging or leaking:
//   - whatever FromJson makes of the bytes writes a document that reads back cleanly and writes the same;
//   - SaveLoadSystem starts with a record, and an unreadable document is kept, byte for byte, under
//     "Data.corrupt" (nothing saved is lost), also after the fresh record has been written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "save/SaveLoadSystem.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "save fuzz: %s\n", what);
    std::abort();
}

void RoundTrip(const std::string& text) {
    skycrowd::SaveLoadData first;
    const skycrowd::SaveLoadData::ReadResult r = first.FromJson(text);
    const std::string written = first.ToJson();
    skycrowd::SaveLoadData second;
    const skycrowd::SaveLoadData::ReadResult again = second.FromJson(written);
    Check(again.ok && again.warnings.empty(), "a written document does not read back cleanly");
    Check(second.ToJson() == written, "a written document reads back as another record");
    if (!r.ok)
        Check(written == skycrowd::SaveLoadData().ToJson(), "an unreadable document left values behind");
}

void ThroughTheSystem(const std::string& text) {
    auto store = engine::KeyValueStore::OpenInMemory();
    Check(store->SetString(skycrowd::SaveLoadSystem::DataKey, text), "the store refused a document");
    const std::string stored = store->GetString(skycrowd::SaveLoadSystem::DataKey);
    engine::Platform::Get().SetStore(store.get());
    {
        engine::World world;
        engine::Scene* scene = world.scenes().CreateScene("fuzz");
        engine::GameObject* go = world.CreateObject("Save", scene);
        auto* sls = go->AddComponent<skycrowd::SaveLoadSystem>();
        Check(sls->Data() != nullptr, "no record after loading");
        const bool readable = skycrowd::SaveLoadData().FromJson(stored).ok;
        if (!stored.empty() && !readable)
            Check(store->GetString("Data.corrupt") == stored, "an unreadable document was not kept");
        sls->Data()->Game.Coins.Value(sls->Data()->Game.Coins.Value() + 1);
        sls->FlushPending();
        Check(skycrowd::SaveLoadData().FromJson(store->GetString(skycrowd::SaveLoadSystem::DataKey)).ok,
              "the written document does not read");
        if (!stored.empty() && !readable)
            Check(store->GetString("Data.corrupt") == stored, "the kept document was overwritten");
    }
    engine::Platform::Get().SetStore(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    RoundTrip(text);
    ThroughTheSystem(text);
    return 0;
}
