#pragma once
// StartGameUI: the start panel in the persistent scene, serving the merge board of whichever level is
// loaded. The buy button buys one unit for StickmansBought × costPerStickman coins; the start button fades
// the panel out and starts the run.
//
// States: Preparing (OnLevelStart, then the board's InitLevel: alpha 1, both buttons active, the buy button
// interactable iff coins >= price and a plate is free) -> Starting (StartGame: both buttons not
// interactable, fading to 0 in 0.4 s) -> Hidden (end of the fade: both buttons inactive). The next
// OnLevelStart returns to Preparing, even in the middle of the fade.
//
// Instance: the last panel created.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

namespace engine {
class Button;
class CanvasGroup;
class Text;
}  // namespace engine

namespace skycrowd {

class MergeManager;

class StartGameUI : public engine::Component {
  public:
    ENGINE_COMPONENT(StartGameUI)

    static StartGameUI* Instance();

    /// Scene: buys a unit; its click calls BuyUnit().
    engine::Ref<engine::Button> ButtonBuyUnit;
    /// Scene: starts the run; its click calls StartGame().
    engine::Ref<engine::Button> ButtonStartGame;
    /// Scene: the buy button's group; alpha 1 when the button can be used, 0.5 when not.
    engine::Ref<engine::CanvasGroup> ButtonCanvasGroup;
    /// Scene: the price of the next unit, in decimal digits.
    engine::Ref<engine::Text> CostText;
    /// Scene: the whole panel, faded out at the start of the run.
    engine::Ref<engine::CanvasGroup> canvasGroup;

    /// The panel's running fade-out (inert when none runs).
    engine::Tween hidingTween;
    /// The board of the loaded level, set by InitLevel.
    engine::Ref<MergeManager> currentManager;

    /// GameC's coinRewardPerLevel: the price step per unit bought (0 without a game controller).
    int costPerStickman() const;

    /// Called by the board on its first frame.
    void InitLevel(MergeManager* newPlate);
    /// Makes the buy button usable (alpha to 1 in 0.1 s) when the coins reach the price and a plate is
    /// free; otherwise fades it (alpha to 0.5 in 0.1 s) and makes it not interactable.
    void CheckMergePlates();
    /// No purchase can be made and none can become possible before the run: fewer coins than the price,
    /// or every plate of the loaded board taken. Nothing may wait on a purchase then.
    bool PurchaseImpossible() const;
    /// Shows the price of the next unit.
    void UpdateCost();
    /// The buy button's click: takes the price, counts the purchase, places the unit.
    void BuyUnit();
    /// The start button's click: both buttons off, the panel fades out in 0.4 s, and the run starts at once.
    void StartGame();
    /// On GameC::OnLevelStart: back to Preparing.
    void LevelStarted(int level);

    void Reflect(engine::Fields& f) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    int Price() const;
    void FadeBuyButton(float to);
    bool subscribed_ = false;
};

}  // namespace skycrowd
