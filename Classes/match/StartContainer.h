#pragma once

#include <vector>

#include "engine/input/EventDispatcher.h"
#include "match/KeyControls.h"
#include "match/SideContainer.h"

namespace eng {
class FiniteTimeAction;
class Sprite;
}  // namespace eng

// One half of the start screen, clipped to its own half: a how-to-play panel slides through,
// then the game's tutorial slides in and waits for a tap; the tap flashes the half white and
// brings up the ready picture with the side's cat. Until the game's data is loaded a loading
// picture covers the half. There is no countdown here.
class StartContainer : public SideContainer {
public:
    static constexpr int kStageZOrder = 20;
    static constexpr int kLoadingZOrder = 101;
    static constexpr int kFlashZOrder = 1001;

    static StartContainer* create(bool isTop);

    // How to play: slides in, waits, slides out, then onHowtoPlay.
    void enterHowtoPlay();
    void onHowtoPlay();
    // The tutorial slides in, then onEnterTapReady.
    void enterTapReady();
    // Waits for a tap from here on (the computer's side goes on at once); also skips the
    // slides when the player taps early.
    void onEnterTapReady();
    // The tutorial's arrow, animation and text on a fresh stage, off to the left.
    void addGameContent();
    // The white flash, once per side; ready at its end.
    void enterGotReady();
    // Under the flash: the ready picture replaces the tutorial.
    void onGotReadyFadeIn();
    void onEnterGotReady();
    void removeLoading();
    // Keys or controller buttons beside the tutorial for a player who plays with them, each
    // with what it does in this game; nothing for touch. Follows the tutorial's content.
    void showKeyHints(eng::InputKind kind);
    // What the hints say, read from the game's control table: a player's buttons by the
    // strings key of what they do.
    const std::vector<ControlHint>& getKeyHints();
    // The hints on the stage, or null while none show.
    eng::Node* getKeyHintsNode() const { return keyHints_; }

    static constexpr int kKeyHintsZOrder = 30;

    eng::Node* getStage() const { return stage; }
    eng::Sprite* getLoadingSprite() const { return loadingSprite; }

    bool isTapReady = false;       // the tutorial shows and waits for a tap
    bool isGotReady = false;       // the side is ready
    bool gotReadyStarted = false;  // the flash has begun

protected:
    explicit StartContainer(bool isTop);

private:
    // Empties the stage and puts it at x.
    void clearStage(float x);
    void slideStageIn(eng::FiniteTimeAction* then);
    eng::Node* addCatFrame();
    float fitInsideWindowSides(eng::Node* figure) const;

    void addKeyHints();

    eng::Node* stage = nullptr;            // child
    eng::Sprite* loadingSprite = nullptr;  // child until removed
    eng::InputKind hintsFor_ = eng::InputKind::Touch;
    bool showsTutorial_ = false;      // the stage holds the game's tutorial
    eng::Node* keyHints_ = nullptr;   // on the stage, while hints show
    std::vector<ControlHint> hints_;  // read once
    bool hintsRead_ = false;
};
