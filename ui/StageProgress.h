#pragma once
// StageProgress: a row of stage pictures, each inactive, in progress or done.
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class Image;
}

namespace skycrowd {

class StageProgress : public engine::Component {
  public:
    ENGINE_COMPONENT(StageProgress)

    /// One stage picture and its three sprites (a plain record of the scene).
    struct Stage {
        engine::Ref<engine::Image> image;
        std::string inactiveSprite;
        std::string inProgressSprite;
        std::string doneSprite;

        void Inactive();
        void InProgress();
        void Done();
        void Reflect(engine::Fields& fields);
    };

    /// Scene: the stages, in order.
    std::vector<Stage> stages;

    /// Every stage inactive, then stage 0 in progress.
    void Reset();
    /// `stage` counts finished stages from 1: stage − 1 (0-based) done, then stage `stage` in progress.
    /// Indices outside the list are skipped (after the last stage there is none to start).
    void EndStage(int stage);

    void Reflect(engine::Fields& fields) override;
};

}  // namespace skycrowd
