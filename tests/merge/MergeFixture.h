#pragma once
// The headless game with a merge board in every level scene and the start panel and merge tutorial in the
// persistent scene. The board lies flat at kBoard (off the origin, so that board-relative mistakes show):
// 3 × 3 plates 2 units apart (row by row, x then z),
// a drag surface under them, and a main camera looking straight down from above, so a world point on the
// board maps to one screen point. Unit templates per merge level live under an inactive container.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "tests/support/GameFixture.h"

namespace engine {
class Button;
class Camera;
class Canvas;
class CanvasGroup;
class ParticleEffect;
class Text;
}  // namespace engine

namespace skycrowd {
class MergeData;
class MergeManager;
class MergePlate;
class MergeTutorial;
class StartGameUI;
class StickmanMergeController;
}  // namespace skycrowd

namespace skycrowd::test {

class MergeFixture : public GameFixture {
  public:
    static constexpr int kPlateLayer = 8;
    static constexpr int kDragLayer = 9;
    static constexpr float kPlateStep = 2.0f;
    static inline const engine::Vec3 kBoard{2.0f, 1.0f, 30.0f};

    void SetUp() override;

    /// Merge levels of the unit templates (their count is MergeData.Levels' length).
    int levels = 5;
    /// Save values set right after boot, before the first frame.
    int coins = 0;
    int reward = 10;

    /// Boots (with the panel, the tutorial and the unit templates) and steps until level play begins
    /// and the board has had its first frame.
    void StartGame();
    /// Boots without stepping: the save record can be edited before the first frame.
    void BootGame();
    /// Steps until the loaded level is played and its board has had its first frame.
    void PlayLoadedLevel();
    /// Quits and starts the game again on the same store.
    void RestartGame();
    /// GameC::NextLevel, then plays the new level.
    void NextLevel();

    MergeManager& Board() const;
    MergePlate& Plate(int i) const;
    /// The unit on plate i, or null.
    StickmanMergeController* UnitOn(int i) const;
    /// The merge level on each plate, -1 when empty.
    std::vector<int> BoardLevels() const;
    /// The save record's cells.
    std::vector<int> Cells() const;
    /// Replaces the save record's cells (any count), as a document read from storage would.
    void SetCells(const std::vector<int>& cells);
    /// Units of merge boards in the loaded level scene.
    int UnitsInLevel() const;
    /// Screen point of a world point.
    engine::Vec2 Screen(engine::Vec3 world) const;
    engine::Vec2 PlateScreen(int i) const;

    void Press(engine::Vec2 screen);
    void MoveTo(engine::Vec2 screen);
    void ReleaseAt(engine::Vec2 screen);
    /// Press on plate `from`, move to `to` and hold for a few frames, release there.
    void Drag(int from, engine::Vec2 to);
    void DragToPlate(int from, int to) { Drag(from, PlateScreen(to)); }
    /// Steps until every unit glide is over.
    void Settle() { Step(12); }

    // Persistent objects, rebuilt at every boot.
    engine::Ref<MergeData> mergeData;
    std::vector<engine::Ref<StickmanMergeController>> prototypes;
    engine::Ref<engine::ParticleEffect> particlePrototype;
    engine::Ref<StartGameUI> ui;
    engine::Ref<engine::Button> buyButton;
    engine::Ref<engine::Button> startButton;
    engine::Ref<engine::CanvasGroup> buyGroup;
    engine::Ref<engine::CanvasGroup> panelGroup;
    engine::Ref<engine::Text> costText;
    engine::Ref<MergeTutorial> tutorial;
    engine::Ref<engine::Canvas> buttonCanvas;
    engine::Ref<engine::GameObject> tutorialObjects;
    engine::Ref<engine::GameObject> blackBG;

    // Objects of the loaded level.
    engine::Ref<MergeManager> board;
    engine::Ref<engine::Camera> camera;

  private:
    void BuildPersistentExtras();
    void BuildLevel(engine::World& w, engine::Scene& s);
};

}  // namespace skycrowd::test
