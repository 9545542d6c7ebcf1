#pragma once
// CanvasGroupUI: a screen that fades its canvas group's alpha in and out.
//
// hidden (object inactive) → fading in → shown (alpha 1) → fading out → hidden. Show and Hide interrupt
// each other at any point; each fade starts from the alpha reached. Only the alpha changes: the group's
// interactivity stays as the scene sets it.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class CanvasGroup;
}

namespace skycrowd {

class CanvasGroupUI : public engine::Component {
  public:
    ENGINE_COMPONENT(CanvasGroupUI)

    /// Scene: seconds of the fade in and of the fade out, >= 0.
    float fadeTime = 0.2f;
    /// The canvas group on the same object, taken on creation.
    engine::Ref<engine::CanvasGroup> canvasGroup;

    /// Activates the object and fades the alpha up to 1 over fadeTime.
    virtual void Show();
    /// Fades the alpha down to 0 over fadeTime, then deactivates the object.
    virtual void Hide();

    void Reflect(engine::Fields& fields) override;
    void Awake() override;

  protected:
    float Alpha() const;
    void SetAlpha(float alpha);
};

}  // namespace skycrowd
