#pragma once
// ProgressBar: a filled image and a label showing a progress. Reached through scene bindings only.
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace skycrowd {

class ProgressBar : public engine::Component {
  public:
    ENGINE_COMPONENT(ProgressBar)

    /// Scene: its fill amount (0..1) shows the progress.
    engine::Ref<engine::Image> bar;
    engine::Ref<engine::Text> text;
    /// Scene: {0} is the percentage (or the current count), {1} the count.
    std::string format = "{0} %";

    /// Fill = progress; text = format with progress × 100, unrounded.
    void SetProgress(float progress);
    /// Fill = current / count (floating point); text = format with current and count.
    void SetProgress(int current, int count);
    /// SetProgress(0).
    void Reset();

    void Reflect(engine::Fields& fields) override;
};

}  // namespace skycrowd
