#pragma once

#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Layer.h"

class CSNode;
class MenuAdvance;

namespace eng {
class LayerGradient;
class Scene;
class Sprite;
class Touch;
}  // namespace eng

// The title scene: a short story of about twelve seconds. A night sky scrolls into day with a
// flying saucer carrying a cat (the opening), clouds with five cats come after 5 s, a train of
// cats after 9.6 s, the ground with a jumping cat after 11.3 s (flying in for 2.4 s); 1.4 s
// later the logo rises on balloons and boards with the computer's cats start crossing, and 2 s
// after that the story has settled: a white flash, a blinking "tap", rising balloons. A tap
// then shows three buttons: single player, two players, about.
//
// Each stage is built once, however long the scene stays. A player who has been to the main
// menu before may tap at any moment to skip to the settled story; a skip cancels the stages it
// overtakes. On a first run taps before the settled story do nothing. The story waits for the
// start-up loading before it begins.
//
// Everything the intro shows is in its own sheet ("intro/sprite.pv.plist") and animation
// files, so it never depends on another screen's sheet. The back key warns once; pressed again
// within 3 s it ends the program.
class IntroScene : public eng::Layer {
public:
    bool init() override;
    static constexpr const char* kSheet = "intro/sprite.pv.plist";
    static constexpr float kSheetDelay = 0.4f;
    static constexpr float kCloudsAt = 5;
    static constexpr float kTrainAt = 9.6f;
    static constexpr float kGroundAt = 11.3f;
    static constexpr float kGroundFlySeconds = 2.4f;
    static constexpr float kGroundSettleSeconds = 1.4f;
    static constexpr float kSettleSeconds = 2;
    static constexpr float kExitArmedSeconds = 3;
    static constexpr float kExitToastSeconds = 4;
    static constexpr int kTapSignTag = 100;
    static constexpr int kStartMenuTag = 300;
    static constexpr int kBoardCount = 3;
    static constexpr int kBoardActionTag = 101;
    static constexpr int kAboutDialog = 12;

    static eng::Scene* scene();
    static IntroScene* create();

    void update(float dt) override;

    void singleCB();
    void multiCB();
    void infoCB();
    void goToMainMenu(bool single);
    void skip();
    void addCSNode_train();
    void addCSNode_ground(bool animated);
    void addCSNode_ballon();
    void boardsEnterARound();
    void onGroundInPosition();
    void onBallonOver();
    void canStartSch();
    void ballonSch();
    void jumpForever(eng::Node* node);
    void trainMoveForever(eng::Node* node);
    void exitSch();

    bool onTouchBegan(eng::Touch* touch);
    void onKeyReleased(int keyCode);

    // --- what tests look at ---------------------------------------------------------------------
    bool isStarted() const { return started; }
    bool isSettled() const { return settled_; }
    bool getCanStart() const { return canStart; }
    bool isExitArmed() const { return exitArmed; }
    bool hasSkipSign() const { return skipSign != nullptr; }
    float getStoryTime() const { return storyTime; }
    eng::Node* getStoryHolder() const { return storyHolder; }
    MenuAdvance* getStartMenu() const;
    // How many times each stage was built (clouds, train, ground, balloons).
    int cloudsBuilt() const { return cloudsBuilt_; }
    int trainsBuilt() const { return trainsBuilt_; }
    int groundsBuilt() const { return groundsBuilt_; }
    int balloonsBuilt() const { return balloonsBuilt_; }

protected:
    IntroScene() = default;
    ~IntroScene() override;

private:
    void beginStory();
    void addBoards();
    void addSaucer();
    void addClouds();
    void scrollStrip_(float dt);
    void showStartMenu();
    CSNode* takeRole(bool flip);

    bool exitArmed = false;
    bool canStart = false;
    eng::Node* storyHolder = nullptr;
    bool started = false;
    bool skyAdded = false;
    bool trainAdded = false;
    bool groundAdded = false;
    eng::LayerGradient* skyGradient = nullptr;
    eng::Sprite* skipSign = nullptr;
    eng::Node* trainNode = nullptr;
    eng::Node* scrollStrip = nullptr;
    CSNode* balloons = nullptr;
    float storyTime = 0;
    std::vector<CSNode*> boards;
    int nextBoard = 0;

    bool settled_ = false;
    bool leaving_ = false;
    int cloudsBuilt_ = 0, trainsBuilt_ = 0, groundsBuilt_ = 0, balloonsBuilt_ = 0;
    eng::RefPtr<eng::TouchOneByOneListener> touches_;
    eng::RefPtr<eng::KeyboardListener> keys_;
};
