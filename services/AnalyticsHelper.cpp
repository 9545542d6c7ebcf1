/*
 * Reports the app's start and the progress through levels to the analytics service, the social
 * service and the on-screen log. StartLevel opens an attempt by setting _levelWasStarted, and
 * CompleteLevel or FailLevel closes it, so an end without a start is ignored. The level name comes
 * from a stored counter that moves on after a completion. Each service may be absent, in which
 * case its step is skipped.
 */
#include "services/AnalyticsHelper.h"

#include "engine/platform/Analytics.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/LogWindow.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Social.h"
#include "save/Saturating.h"

namespace skycrowd {
namespace {

const engine::Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};

void LogLine(const std::string& key, const std::string& value) {
    if (engine::LogWindow* w = engine::Platform::Get().logWindow()) w->Add(key, value, "Analytics", kGreen);
}

void Send(engine::ProgressionStatus status, const std::string& levelName) {
    if (engine::AnalyticsService* a = engine::Platform::Get().analytics()) a->ProgressionEvent(status, "Game", levelName);
}

void ActivateApp() {
    if (engine::SocialService* s = engine::Platform::Get().social()) s->ActivateApp();
}

}  // namespace

bool AnalyticsHelper::_levelWasStarted = false;

void AnalyticsHelper::ResetForTests() { _levelWasStarted = false; }

// If the social service is not initialised yet, ActivateApp is handed to Initialize as its
// callback instead of being called here.
void AnalyticsHelper::Init() {
    engine::Platform& p = engine::Platform::Get();
    if (p.analytics()) p.analytics()->Initialize();
    if (engine::SocialService* s = p.social()) {
        if (s->IsInitialized()) s->ActivateApp();
        else s->Initialize(&ActivateApp);
    }
    LogLine("Init", "");
}

void AnalyticsHelper::StartLevel() {
    _levelWasStarted = true;
    const std::string name = GetCurrentLevelName();
    LogLine("StartLevel", name);
    Send(engine::ProgressionStatus::Start, name);
}

void AnalyticsHelper::CompleteLevel() {
    if (!_levelWasStarted) return;
    // The name is read before the counter moves, so start and completion match: with 3 stored,
    // both report "Level_3", and the next start reports "Level_4".
    const std::string name = GetCurrentLevelName();
    LogLine("CompleteLevel", name);
    Send(engine::ProgressionStatus::Complete, name);
    IncrementLevel();
    _levelWasStarted = false;
}

// Leaves the counter alone, so another try at the level is reported under the same name.
void AnalyticsHelper::FailLevel() {
    if (!_levelWasStarted) return;
    const std::string name = GetCurrentLevelName();
    LogLine("FailLevel", name);
    Send(engine::ProgressionStatus::Fail, name);
    _levelWasStarted = false;
}

// Counts from 1 when there is no store or no stored value yet. Without a store IncrementLevel does
// nothing either, so the name stays "Level_1".
int AnalyticsHelper::GetCurrentLevelIndex() {
    engine::KeyValueStore* store = engine::Platform::Get().store();
    return store ? store->GetInt(LevelKey, 1) : 1;
}

std::string AnalyticsHelper::GetCurrentLevelName() { return "Level_" + std::to_string(GetCurrentLevelIndex()); }

void AnalyticsHelper::IncrementLevel() {
    engine::KeyValueStore* store = engine::Platform::Get().store();
    if (!store) return;
    // Anyone who can edit the file can store the end of int: the counter stays there.
    store->SetInt(LevelKey, SaturatingAdd(GetCurrentLevelIndex(), 1));
    store->Flush();
}

}  // namespace skycrowd
