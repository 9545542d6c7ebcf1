// A scene or template file as it comes from disk: any bytes, against the shipped content folder (its
// layers and templates), with every component type of the game registered.
//
// Each input that parses as JSON is (1) checked as `skycrowd --validate` checks a file (a scratch world,
// nothing wakes, every component's Validate hook runs) and (2) loaded into a live world as the game loads
// a level (components wake when the load succeeds). Neither may crash, hang or leak; a load that fails
// must say why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "app/Validate.h"
#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"

namespace {

engine::Content* g_content = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetStderr(false);
    skycrowd::app::RegisterAllComponents();
    const char* dir = std::getenv("SKYCROWD_CONTENT");
    g_content = new engine::Content();
    std::string error;
    if (!g_content->Open(dir ? dir : SKYCROWD_CONTENT, error)) {
        std::fprintf(stderr, "scene fuzz: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const nlohmann::json document =
        nlohmann::json::parse(data, data + size, /*cb=*/nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return 0;

    std::vector<std::string> faults;
    skycrowd::app::ValidateDocument(*g_content, "scenes/fuzz.json", document, /*level=*/true, faults);

    engine::World world;
    g_content->Attach(world);
    engine::Scene* scene = world.scenes().CreateScene("fuzz");
    std::vector<std::string> errors;
    const bool loaded = g_content->LoadSceneJson(*scene, document, "scenes/fuzz.json", errors);
    if (!loaded && errors.empty()) {
        std::fprintf(stderr, "scene fuzz: a load failed without a message\n");
        std::abort();
    }
    return 0;
}
