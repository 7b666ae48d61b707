#pragma once

#include "match/BaseGame.h"

class AITabs;
class CenterMenu;
class MMContainer;

namespace eng {
class Scene;
}  // namespace eng

// The main menu: the hub between the intro and the matches. Two players get a side each
// (MMContainer) and the game carousel between them; a single player gets the bottom side and
// the computer-challenge tabs. The background cycles through three colours under scrolling
// clouds.
//
// It builds itself over its first frames, one piece per frame, and stays black until the
// sides are in, so entering it never stalls on one long frame: the sheets on frame 10, the
// clouds on 11, the carousel or tabs on 12, the sides on 13 (then it shows), the first-run
// speech bubbles on 30, the music on 40. The stage counter then runs on between 50 and 100,
// so no stage runs twice however long the menu stays.
//
// Every third entry (a setting, "UD_IntersCount_MainMenu") asks for an interstitial. The back
// key leads to the intro in both modes.
class HelloWorld : public BaseGame {
public:
    bool init() override;
    // The games' pictures (also what the unlock windows show), and the sides' pictures.
    static constexpr const char* kSheet = "mainmenu/sprite.pv.plist";
    static constexpr const char* kSideSheet = "mainmenu/side.pv.plist";
    static constexpr const char* kCloudPicture = "mainmenu/mm_bg_cloud";
    static constexpr const char* kFirstRunKey = "NotFirst";
    static constexpr const char* kIntersCountKey = "UD_IntersCount_MainMenu";
    static constexpr int kDefaultIntersCount = 2;
    static constexpr int kCarouselZOrder = 101;
    static constexpr int kTabsZOrder = 1001;
    static constexpr int kSideZOrder = 100;
    static constexpr int kCoverZOrder = 1001;
    static constexpr float kColourSeconds = 6;
    static constexpr float kSingleModeDrop = 120;
    static constexpr float kBackFadeSeconds = 0.1f;
    // Stages of the build-up, by frame.
    static constexpr int kSheetStage = 10, kCloudStage = 11, kCentreStage = 12, kSideStage = 13,
                         kBubbleStage = 30, kMusicStage = 40;
    static constexpr int kStageWrapAbove = 100, kStageWrapTo = 50;

    static eng::Scene* createScene();
    static HelloWorld* create();

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    // The back key: to the intro.
    void onKeyReleased(int keyCode) override;
    // "game": a game was unlocked; "role": a role was unlocked; "clear": the record was wiped.
    void gameOrRoleChanged(eng::Ref* object);

    int getStage() const { return stage; }
    CenterMenu* getCarousel() const { return carousel; }
    AITabs* getTabs() const { return tabs; }
    MMContainer* getBottomContainer() const { return bottomContainer; }
    MMContainer* getTopContainer() const { return topContainer; }
    int getColourIndex() const { return colourIndex; }
    // How many times each stage ran (tests).
    int timesRan(int stageNumber) const;

protected:
    HelloWorld() = default;
    ~HelloWorld() override;

private:
    void runStage(int number);
    void addCentre();
    void addCarousel();
    void addTabs();
    void addSides();
    void showFirstRunBubbles();
    void cycleColour(float dt);
    void onGameUnlocked();
    void onRoleUnlocked(int roleId);
    void onRecordCleared();

    int stage = 0;
    MMContainer* bottomContainer = nullptr;
    MMContainer* topContainer = nullptr;
    int colourIndex = 0;
    CenterMenu* carousel = nullptr;
    AITabs* tabs = nullptr;
    float colourTimer = 0;
    int stageRuns_[6] = {};
};
