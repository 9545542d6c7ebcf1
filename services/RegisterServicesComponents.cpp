/*
 * Gathers the services' start-up registration in one call, tying the type and method names to the
 * C++ classes behind them.
 */
#include "services/RegisterServicesComponents.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Methods.h"
#include "services/FPSCounter.h"
#include "services/GameServices.h"
#include "services/GameSounds.h"
#include "services/QAConsole.h"

namespace skycrowd {

void RegisterServicesComponents() {
    auto& r = engine::ComponentRegistry::Get();
    r.Register<QAConsole>("QAConsole");
    r.Register<FPSCounter>("FPSCounter");
    RegisterGameSoundsComponents();
    GameServices::Install();

    using engine::Methods;
    // OpenConsole and LoadLevel are private; QAConsole declares this function a friend, which is
    // what lets their addresses be taken here.
    Methods::Register<QAConsole>("QAConsole", "OpenConsole", &QAConsole::OpenConsole);
    Methods::Register<QAConsole>("QAConsole", "LoadLevel", &QAConsole::LoadLevel);
}

}  // namespace skycrowd
