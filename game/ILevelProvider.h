#pragma once
#include <string>

#include "engine/core/Callback.h"

namespace skycrowd {

/// Knows where levels come from and loads one on request; raises OnLevelLoaded when it is ready.
class ILevelProvider {
  public:
    virtual ~ILevelProvider() = default;
    /// Subscribe and unsubscribe through the returned event.
    virtual engine::Callback<>& OnLevelLoaded() = 0;
    /// Raised instead of OnLevelLoaded when a load fails, with why (naming the file); nothing of the
    /// level is in play then.
    virtual engine::Callback<std::string>& OnLevelLoadFailed() = 0;
    virtual int LevelsCount() const = 0;
    virtual void LoadLevel(int number) = 0;
    virtual void Reload() = 0;
};

}  // namespace skycrowd
