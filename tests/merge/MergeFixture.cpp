/*
 * Builds the merge game's objects in code and drives them with pointer events and stepped frames.
 * SetUp registers component types and level builders, and BootGame then adds the templates and UI
 * to the persistent scene. Loading a level runs BuildLevel, which fills board and camera. The
 * board and screen helpers read those two references, so they need PlayLoadedLevel to have
 * succeeded first. Save helpers work on the stored record instead and are usable right after
 * BootGame.
 */
#include "tests/merge/MergeFixture.h"

#include "crowd/RegisterCrowdComponents.h"
#include "crowd/Stickman.h"
#include "engine/anim/AnimComponents.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraComponents.h"
#include "engine/content/Methods.h"
#include "engine/input/PointerSystem.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "game/GameC.h"
#include "merge/MergeData.h"
#include "merge/MergeManager.h"
#include "merge/MergePlate.h"
#include "merge/MergeTutorial.h"
#include "merge/RegisterMergeComponents.h"
#include "merge/StartGameUI.h"
#include "merge/StickmanMergeController.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd::test {

using engine::Vec3;

void MergeFixture::SetUp() {
    GameFixture::SetUp();
    engine::RegisterPhysicsComponents();
    engine::RegisterNavComponents();
    engine::RegisterAnimComponents();
    engine::RegisterUiComponents();
    engine::RegisterCameraComponents();
    RegisterCrowdComponents();
    RegisterMergeComponents();
    // Levels 1 to levelCount share one builder. The lambda captures this fixture, so board and
    // camera are replaced when a level is built.
    for (int i = 1; i <= levelCount; ++i)
        levelBuilders[i] = [this](engine::World& w, engine::Scene& s) { BuildLevel(w, s); };
}

void MergeFixture::BootGame() {
    Boot();
    BuildPersistentExtras();
    GameC::Instance()->coinRewardPerLevel = reward;
    // Written after Boot, when the save record exists, and before any frame, so the first price
    // check already sees these coins.
    SLS::Data()->Game.Coins.Value(coins);
}

void MergeFixture::PlayLoadedLevel() {
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    // The board's first frame.
    Step(2);
    ASSERT_TRUE(board);
}

void MergeFixture::StartGame() {
    BootGame();
    PlayLoadedLevel();
}

// Unlike BootGame it leaves the coins alone, so the stored balance and purchases carry over. The
// reward is set again because it lives on the GameC instance, not in the save.
void MergeFixture::RestartGame() {
    Reboot();
    BuildPersistentExtras();
    GameC::Instance()->coinRewardPerLevel = reward;
    PlayLoadedLevel();
}

void MergeFixture::NextLevel() {
    GameC::Instance()->NextLevel();
    // The flag must have dropped here; otherwise StepUntil in PlayLoadedLevel would be satisfied
    // at once by the level just left.
    ASSERT_FALSE(GameC::isGameActive);
    PlayLoadedLevel();
}

// Runs at every boot and restart. It must finish before a level is built, because BuildLevel hands
// particlePrototype to the new manager.
void MergeFixture::BuildPersistentExtras() {
    engine::World& w = *world;
    engine::Scene* persistent = w.scenes().GetSceneAt(0);
    w.BeginBatch();

    engine::GameObject* container = w.CreateObject("Templates", persistent);
    container->SetActive(false);
    mergeData = container->AddComponent<MergeData>();
    // Drops the references from the previous boot. Without this, one restart with five levels
    // would leave ten entries, the first five from the old world.
    prototypes.clear();
    for (int k = 0; k < levels; ++k) {
        engine::GameObject* unit = w.CreateChild("Unit " + std::to_string(k), container->transform());
        unit->transform().SetLocalScale(Vec3(1.0f + 0.15f * float(k)));
        unit->AddComponent<engine::NavAgent>()->SetEnabled(false);
        auto* stickman = unit->AddComponent<Stickman>();
        auto* controller = unit->AddComponent<StickmanMergeController>();
        // Index must match the unit's position in Levels, so both come from k.
        controller->Index = k;
        controller->stickman = stickman;
        prototypes.emplace_back(controller);
        mergeData->Levels.emplace_back(controller);
    }
    particlePrototype =
        w.CreateChild("MergeFx", container->transform())->AddComponent<engine::ParticleEffect>();
    GameC::Instance()->MergeData = mergeData.get();

    engine::GameObject* canvas = w.CreateObject("Canvas", persistent);
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* panel = w.CreateChild("StartPanel", canvas->transform());
    panelGroup = panel->AddComponent<engine::CanvasGroup>();
    ui = panel->AddComponent<StartGameUI>();
    // Small buttons at the bottom edge, clear of the board in the middle of the screen.
    const auto corner = [](engine::GameObject* go, float x) {
        auto* rect = go->AddComponent<engine::RectTransform>();
        // Both anchors are the same point, so sizeDelta gives the whole size. Buy sits at 0.2 of
        // the width and start at 0.8.
        rect->anchorMin = rect->anchorMax = {x, 0.05f};
        rect->sizeDelta = {200.0f, 100.0f};
    };
    engine::GameObject* buy = w.CreateChild("BuyButton", panel->transform());
    corner(buy, 0.2f);
    // The button has a canvas of its own so that the tutorial can switch overrideSorting for it
    // alone.
    buttonCanvas = buy->AddComponent<engine::Canvas>();
    buyGroup = buy->AddComponent<engine::CanvasGroup>();
    buyButton = buy->AddComponent<engine::Button>();
    // The click finds its target by component id and method name. Renaming the method breaks this
    // at run time, not at compile time.
    buyButton->onClickBindings.push_back({ui->id(), "BuyUnit"});
    costText = w.CreateChild("Cost", buy->transform())->AddComponent<engine::Text>();
    engine::GameObject* start = w.CreateChild("StartButton", panel->transform());
    corner(start, 0.8f);
    startButton = start->AddComponent<engine::Button>();
    startButton->onClickBindings.push_back({ui->id(), "StartGame"});
    ui->ButtonBuyUnit = buyButton;
    ui->ButtonStartGame = startButton;
    ui->ButtonCanvasGroup = buyGroup;
    ui->CostText = costText;
    ui->canvasGroup = panelGroup;

    engine::GameObject* tut = w.CreateChild("MergeTutorial", canvas->transform());
    tutorial = tut->AddComponent<MergeTutorial>();
    blackBG = w.CreateChild("BlackBG", tut->transform());
    // Both tutorial objects start hidden, so a test that finds one active knows the tutorial
    // turned it on.
    blackBG->SetActive(false);
    tutorialObjects = w.CreateChild("TutorialObjects", tut->transform());
    tutorialObjects->SetActive(false);
    tutorial->ButtonCanvas = buttonCanvas;
    tutorial->BlackBG = blackBG;
    tutorial->TutorialObjects = tutorialObjects;

    w.EndBatch();
    engine::PointerSystem::Of(w);
}

void MergeFixture::BuildLevel(engine::World& w, engine::Scene& s) {
    engine::GameObject* cam = w.CreateObject("Main Camera", &s);
    cam->SetTag("MainCamera");
    // With kBoard at (2, 1, 30) the camera stands at (2, 16, 30), and the 90 degree pitch below
    // points it straight down.
    cam->transform().SetPosition(kBoard + Vec3(0.0f, 15.0f, 0.0f));
    cam->transform().SetEulerAngles({90.0f, 0.0f, 0.0f});
    camera = cam->AddComponent<engine::Camera>();

    engine::GameObject* root = w.CreateObject("Board", &s);
    root->transform().SetPosition(kBoard);
    auto* manager = root->AddComponent<MergeManager>();
    // The masks are bit sets built from the layers given to the plates and the drag surface below:
    // layer 8 gives 256, layer 9 gives 512. Mask and layer must change together.
    manager->mergePlateLayerMask.value = 1u << kPlateLayer;
    manager->holdMask.value = 1u << kDragLayer;
    manager->peopleUpCoef = 1.5f;
    manager->Sensetivity = 3.0f;
    manager->peopleMoveClampValue = {3.0f, 3.0f};
    manager->MergeParticleTemplate = particlePrototype;
    for (int i = 0; i < 9; ++i) {
        engine::GameObject* go = w.CreateChild("Plate " + std::to_string(i), root->transform());
        go->SetLayer(kPlateLayer);
        // The remainder picks the column and the quotient the row, both shifted to -1..1. Plate 5
        // gives column 1 and row 0, so local (2, 0, 0) and world (4, 1, 30).
        go->transform().SetLocalPosition(
            {kPlateStep * float(i % 3 - 1), 0.0f, kPlateStep * float(i / 3 - 1)});
        // Boxes 1.8 wide on a step of 2 leave gaps of 0.2, so neighbouring plates do not overlap.
        go->AddComponent<engine::BoxCollider>()->size = {1.8f, 0.2f, 1.8f};
        // Creation order is the plate index that Plate, UnitOn and the saved cells use.
        manager->plates.emplace_back(go->AddComponent<MergePlate>());
    }
    engine::GameObject* surface = w.CreateChild("DragSurface", root->transform());
    surface->SetLayer(kDragLayer);
    // The surface's top lies at -0.45, below the plates' underside at -0.1. It reaches 20 units to
    // each side, so a drag can leave the plates and still be over it.
    surface->transform().SetLocalPosition({0.0f, -0.5f, 0.0f});
    surface->AddComponent<engine::BoxCollider>()->size = {40.0f, 0.1f, 40.0f};
    board = manager;
}

MergeManager& MergeFixture::Board() const {
    return *board;
}
// Does no range check: i must be 0 to 8, with a level loaded.
MergePlate& MergeFixture::Plate(int i) const {
    return *board->plates[std::size_t(i)];
}
StickmanMergeController* MergeFixture::UnitOn(int i) const {
    return Plate(i).CurrentStickman();
}

std::vector<int> MergeFixture::BoardLevels() const {
    std::vector<int> out;
    for (int i = 0; i < 9; ++i) out.push_back(UnitOn(i) ? UnitOn(i)->Index : -1);
    return out;
}

// Reads the save record, not the plates, so tests can tell what was stored from what stands on the
// board.
std::vector<int> MergeFixture::Cells() const {
    std::vector<int> out;
    for (const auto& c : SLS::Data()->MergeData.SkinsIndexes) out.push_back(c->Value());
    return out;
}

// Call it between BootGame and PlayLoadedLevel for the board to start from these cells.
void MergeFixture::SetCells(const std::vector<int>& cells) {
    auto& stored = SLS::Data()->MergeData.SkinsIndexes;
    stored.clear();
    for (int c : cells) stored.push_back(std::make_unique<StoredValue<int>>(c));
}

int MergeFixture::UnitsInLevel() const {
    int n = 0;
    world->ForEachObject([&](engine::GameObject& go) {
        // The scene test leaves out the templates, which live in the persistent scene. Units
        // already marked for destruction, such as those used up by a merge, are not counted
        // either.
        if (go.scene() == board->gameObject().scene() && !go.destroyRequested() &&
            go.GetComponent<StickmanMergeController>())
            ++n;
    });
    return n;
}

engine::Vec2 MergeFixture::Screen(Vec3 p) const {
    const Vec3 s = camera->WorldToScreenPoint(p);
    return {s.x, s.y};
}

engine::Vec2 MergeFixture::PlateScreen(int i) const {
    return Screen(Plate(i).transform().position());
}

// Queues one event and steps one frame, as MoveTo and ReleaseAt do, so press, move and release
// reach the game in separate frames.
void MergeFixture::Press(engine::Vec2 screen) {
    engine::PointerSystem::Of(*world).QueueDown(screen);
    Step();
}

void MergeFixture::MoveTo(engine::Vec2 screen) {
    engine::PointerSystem::Of(*world).QueueMove(screen);
    Step();
}

void MergeFixture::ReleaseAt(engine::Vec2 screen) {
    engine::PointerSystem::Of(*world).QueueUp(screen);
    Step();
}

// Takes eight frames: one each for press, move and release, and five of holding. It does not wait
// for units to glide into place; call Settle for that.
void MergeFixture::Drag(int from, engine::Vec2 to) {
    Press(PlateScreen(from));
    MoveTo(to);
    Step(5);
    ReleaseAt(to);
}

}  // namespace skycrowd::test
