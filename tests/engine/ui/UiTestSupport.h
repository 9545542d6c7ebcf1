#pragma once
// Builders for small UI trees made in code, and a screen size restored after each test.
#include <string>

#include "engine/input/Screen.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace uitest {

class ScopedScreen {
  public:
    ScopedScreen(int w, int h) : w_(engine::Screen::width()), h_(engine::Screen::height()) {
        engine::Screen::SetSize(w, h);
    }
    ~ScopedScreen() { engine::Screen::SetSize(w_, h_); }

  private:
    int w_, h_;
};

struct RectLayout {
    engine::Vec2 anchorMin{0.5f, 0.5f};
    engine::Vec2 anchorMax{0.5f, 0.5f};
    engine::Vec2 pivot{0.5f, 0.5f};
    engine::Vec2 sizeDelta{100.0f, 100.0f};
    engine::Vec2 anchoredPosition{0.0f, 0.0f};
};

inline engine::GameObject* MakeCanvas(engine::World& world, const std::string& name, int order = 0) {
    engine::GameObject* go = world.CreateObject(name);
    go->AddComponent<engine::Canvas>()->sortingOrder = order;
    go->AddComponent<engine::RectTransform>();
    return go;
}

inline engine::GameObject* MakeRect(engine::World& world, engine::GameObject& parent, const std::string& name,
                                    const RectLayout& layout) {
    engine::GameObject* go = world.CreateChild(name, parent.transform());
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->anchorMin = layout.anchorMin;
    rt->anchorMax = layout.anchorMax;
    rt->pivot = layout.pivot;
    rt->sizeDelta = layout.sizeDelta;
    rt->anchoredPosition = layout.anchoredPosition;
    return go;
}

/// A rectangle at a spot given in reference pixels from the bottom-left corner (pivot at its corner).
inline RectLayout At(float x, float y, float w, float h) {
    return RectLayout{{0, 0}, {0, 0}, {0, 0}, {w, h}, {x, y}};
}

}  // namespace uitest
