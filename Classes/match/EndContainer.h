#pragma once

#include <array>
#include <string>

#include "engine/base/Ref.h"
#include "match/SideContainer.h"

class CSNode;
class MenuAdvance;

namespace eng {
class LabelAtlas;
class Timeline;
}  // namespace eng

// One player's stage on the end screen: the lights come up, the posters drop, the scoreboard
// counts up to the side's final score, then the audience cheers the winner or boos the loser
// (and throws rubbish at them), the cat strikes its pose and the replay and main-menu buttons
// rise in front of it.
//
// The stage is "end/end_bg.csb"; its root holds the two lights (200, 201), the posters' drop
// (202), the stage that plays "win" or "lost" (203), the scoreboard (204), the winner's
// extras (205) and the poster holders (206).
class EndContainer : public SideContainer {
public:
    static constexpr const char* kBackdropFile = "end/end_bg.csb";
    static constexpr const char* kAudienceFile = "end/end_audience.csb";
    static constexpr const char* kWinBoardFile = "end/end_win.csb";
    static constexpr const char* kLostBoardFile = "end/end_lost.csb";
    static constexpr const char* kAiWinFile = "end/end_aiwin.csb";
    static constexpr const char* kMainMenuButtonFile = "ingame/ingame_btn_mainmenu.csb";
    static constexpr const char* kReplayButtonFile = "ingame/ingame_btn_replay.csb";
    static constexpr const char* kLeaderboardId = "com.torvane.dralo.leaderboard.ai";
    static constexpr const char* kIntersCountKey = "UD_IntersCount_InGame";
    static constexpr int kDefaultIntersCount = 2;

    // Children of the backdrop's root; each nested one runs its timeline under the same tag.
    static constexpr int kLightLeftTag = 200;
    static constexpr int kLightRightTag = 201;
    static constexpr int kPosterDropTag = 202;
    static constexpr int kStageTag = 203;
    static constexpr int kScoreBoardTag = 204;
    static constexpr int kWinnerExtrasTag = 205;
    static constexpr int kPosterHolderTag = 206;

    // The backdrop's frames at which the posters drop and the count begins.
    static constexpr int kPosterFrame = 40;
    static constexpr int kCountFrame = 90;
    static constexpr float kCountSeconds = 1.2f;  // the whole count, unless steps get too short
    static constexpr float kMinCountStep = 0.05f;
    static constexpr float kResultMargin = 0.02f;  // the result comes just after the last step
    static constexpr float kThrowInterval = 0.2f;

    static constexpr int kHolderTag = 1001;  // the cat and the buttons; also its z-order
    static constexpr float kHolderStartY = -800;
    static constexpr float kHolderEndY = -180;
    static constexpr float kButtonY = 500;
    static constexpr float kButtonInset = 160;
    static constexpr float kCatScale = 2;
    static constexpr int kAiWinZOrder = 101;
    static constexpr int kRubbishZOrder = 999;
    static constexpr float kAudienceY = -120;

    static EndContainer* create(bool isTop);

    void bgSch(float dt);
    void countSch(float dt);
    void winLostSch(float dt);
    void throwSch(float dt);
    void changeLight(bool on);
    void replayCB();
    void mainmenuCB();

    // This side's final score.
    int getTargetScore() const;
    // The number the scoreboard shows.
    int getShownScore() const;
    bool isResultShown() const { return resultShown_; }
    // The cat and the two buttons (null before the result).
    eng::Node* getHolder() const { return holder_; }
    CSNode* getCat() const { return cat_; }
    MenuAdvance* getButtons() const { return buttons_; }
    // The "beat the computer" banner (bottom winner of a match against the computer only).
    CSNode* getAiWinBanner() const { return aiWinBanner_; }
    // Won computer challenges over levels 0..2 and games 0..8, as the leaderboard counts them.
    static int countWonChallenges();

    const bool isWinner;
    CSNode* backdrop = nullptr;  // child; null when the file is missing
    std::array<eng::RefPtr<eng::Timeline>, 2> lightTimelines;
    eng::LabelAtlas* scoreLabel = nullptr;  // child of the scoreboard
    eng::Node* scoreBoard = nullptr;        // inside the backdrop (or a bare one without it)
    CSNode* audience = nullptr;             // child
    bool posterShown = false;
    bool countStarted = false;

protected:
    explicit EndContainer(bool isTop);

private:
    eng::Node* rootChild(int tag) const;
    int getOpeningFrame() const;
    void addPosters();
    void startCount();
    void celebrate();
    void beatTheComputer();
    void countMatchForInterstitials();
    void stagePose();
    void raiseCatAndButtons();
    float catScaleBetween(const eng::Node* button) const;

    bool resultShown_ = false;
    eng::Node* holder_ = nullptr;
    CSNode* cat_ = nullptr;
    MenuAdvance* buttons_ = nullptr;
    CSNode* aiWinBanner_ = nullptr;
};
