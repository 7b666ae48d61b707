#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/NotificationNames.h"
#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/render/TextRenderer.h"
#include "services/tAdsPara.h"

class CSNode;

namespace eng {
struct HttpResponse;
class Action;
class ActionInterval;
class Label;
class LabelAtlas;
class ParticleSystem;
class Scene;
class TransitionScene;
}  // namespace eng

// One finished two-player match, as the main menu counts wins from it.
struct MatchRecord {
    int16_t topScore = 0;
    int16_t bottomScore = 0;
    int32_t gameMacro = -1;
};
static_assert(sizeof(MatchRecord) == 8);

// The state of play for the whole run: which game is played, at which computer level, the two
// scores, the history of two-player matches, the role figures of both sides and a few
// counters. It also switches the scenes between menu, start screen, game and end screen, and
// runs the loading at start-up.
//
// Side flags: false is the bottom side (player 1), true the top side (player 2 or the
// computer). Made on first use, on the main thread, and kept until the process ends.
class Global : public eng::Ref {
public:
    // --- registry ---------------------------------------------------------------------------
    static constexpr int kGameCount = 13;    // macros 0..12, the games of games/GameList
    static constexpr int kRandomMacro = 13;  // a carousel entry, not a game
    static constexpr const char* kDataFolder = "pawtumble";

    static Global* GetInstance();
    // Without making one: things that die after the instance (at the program's end) ask.
    static bool hasInstance();
    // Lets go of the figures and timers and forgets the instance; the next GetInstance starts
    // from scratch. For tests and the program's exit; call it while the director still exists.
    static void destroyInstance();

    // "stick", "baseball", ...; macro 13 is "random"; anything else the empty text.
    static std::string chooseGameNameByGameMacro(int macro);
    // The macro of a game's name (0..12), or -1.
    static int getGameMacroByName(const std::string& name);
    std::string getCurGameName() const;
    // The current game's own data folder, e.g. "pawtumble/mole".
    std::string getGameSpecFolder() const;
    // The game's unlock flag in the progress store; 2 for anything outside 0..12.
    static int getGDIndexByGameMacro(int macro);
    // A new scene of the current game, or null when there is none.
    eng::Scene* genGameScene() const;

    void clearCurGamePara();
    // Two-player mode only: the current scores and game go into the match history.
    void pushCurGamePara();
    // Adds to a progress value; never stores less than 0.
    void addValueToSecureData(int id, int delta);

    // --- scene switching --------------------------------------------------------------------
    // A new game opens its start screen; the same game again (the start screen is done, or a
    // replay) opens the game itself, with a short blank scene between when fading.
    void startGame(int macro, int level, bool withFade);
    void startCurGame();
    // Back to the main menu; the game's sheets and data folder go.
    void endGame(bool withFade);
    // The end screen, 0.2 s from now.
    void gotoEndLayer();
    // A dialog over the running scene at z-order kind + 100.
    void showInGameLayer(int kind, int value, bool side, const std::string& title,
                         const std::string& text);

    // --- role figures -----------------------------------------------------------------------
    static constexpr int kMaxRoleChoice = 4;
    static constexpr int kAiSkinBase = 100;
    static constexpr size_t kDepotSize = 6;
    static constexpr int kIdleJumpActionTag = 101;
    static constexpr int kBodyTag = 200;
    static constexpr int kCloakTag = 201;
    static constexpr int kHairTag = 202;

    // Skin folder number: bottom 1, 3, .., 9; top 2, 4, .., 10; the computer 100 + level.
    int getPlayerIndex(bool side);
    // A figure from "roles/anim_<pose>.csb" drawn in the skin folder "<index>p".
    CSNode* genPlayer_index(int index, const std::string& pose, const std::string& animation,
                            bool loop);
    CSNode* genPlayer(bool side, const std::string& pose, const std::string& animation, bool loop);
    // Puts a losing figure in the old one's place; null (and nothing changes) when the figure
    // has no parent.
    CSNode* changePlayer_lost(CSNode* figure);
    CSNode* addARoleToDepot(bool side);
    // Rebuilds a side's depot when it is empty or was made for another skin.
    void refreshRoleDepot();
    // A ready idle figure without a parent, reset to a plain state.
    CSNode* getARole(bool side);
    const std::vector<eng::RefPtr<CSNode>>& getRoleDepot(bool side) const;

    // --- loading, strings, sounds -----------------------------------------------------------
    // Start-up loading: one step every 0.1 s, done on the fifth.
    void preLoadRes();
    void loadStrings();
    // The text for a key, or the key itself.
    std::string getString(const std::string& key) const;
    void loadSounds();
    // Per match, while the start screen shows: the game's data folder and sheets.
    void loadRes();
    static const std::vector<std::string>& getSoundList();
    // The sheet pictures' key as the texture loader takes it.
    static std::array<uint32_t, 4> getTextureKeyParts();

    // --- fonts and labels --------------------------------------------------------------------
    static eng::LabelAtlas* genFont_128(const std::string& text);
    static eng::LabelAtlas* genFont_150(const std::string& text);
    static eng::LabelAtlas* genFont_70(const std::string& text);
    // The only digit font with a "+".
    static eng::LabelAtlas* genFont_score120(const std::string& text);
    static eng::Label* genSysLabel(const std::string& text, float fontSize,
                                   const eng::Size& dimensions = {},
                                   eng::TextHAlignment hAlign = eng::TextHAlignment::Center,
                                   eng::TextVAlignment vAlign = eng::TextVAlignment::Center);

    // --- shared actions and the star burst --------------------------------------------------
    // A panel one window height below slides up into place.
    eng::ActionInterval* genAction_transition_up();
    // The panel slides down out of the window.
    eng::ActionInterval* genAction_transition_down();
    eng::Action* genFadeForeverAction(float duration);
    eng::Action* genSwayForeverAction(float distance, float duration);
    // A burst of 16 stars, placed out of sight; restart it and move it where it should go.
    eng::ParticleSystem* genParticle_star();

    // --- state (in the order the rest of the game knows it) ---------------------------------
    bool loadingDone = false;
    int loadingStep = 0;
    std::map<std::string, std::string> stringTable;
    bool dialogSide = false;  // the side of the last dialog opened
    // The current match; these three form a MatchRecord.
    int16_t topScore = 0;
    int16_t bottomScore = 0;
    int32_t curGameMacro = -1;
    std::vector<MatchRecord> matchHistory;
    bool singleMode = true;
    bool firstTurnToggle = false;  // who begins, for games that alternate
    int32_t aiLevel = -1;          // -1: two players
    bool nextRoleSide = false;
    int mainMenuVisits = 0;
    int matchEndCount = 0;
    int openDialogs = 0;

    // --- ads, reward videos and network time (services/AdMediation.cpp, NetworkTime.cpp) ---
    // An interstitial of a network the activity has one ready on, chosen by weight; AdMob when
    // it reports none.
    void showInters();
    // A reward video of a ready network, chosen by weight; nothing when none is ready.
    void showVideo();
    // After a lucky wheel prize: an interstitial when one is ready, else a reward video.
    void showIntersOrVideo();
    // A reward video may be offered now: one is ready and today's count is within the limit.
    bool hasVideo();
    // A reward video was watched to the end: the credits, the message, the news.
    void onVideoFin();
    // Asks the time server for its Date; the answer posts "Notification_NetworkTime".
    void netReq_time();
    void netOn_time(const eng::HttpResponse& response);
    // "20 Dec 2026 21:28:09" (what follows the weekday of a Date header) posted as
    // "2026-12-20 21:28:09"; anything that is not such a time posts nothing.
    void resolveNetworkTimeStr(const std::string& text);
    // A text of the strings file with its one "%d" replaced by the number. Translations are
    // data: they are never used as a printf format.
    std::string getStringWithNumber(const std::string& key, int number) const;
    static std::string fillNumber(const std::string& text, int number);

    // The configured networks, parsed on first use (see Utility::parseAds_banner).
    std::vector<tAdsPara> bannerAds;
    std::vector<tAdsPara> intersAds;
    std::vector<tAdsPara> videoAds;

private:
    Global() = default;
    ~Global() override;

    void loadingSch();
    // What loadRes added to the frames and the search path goes (endGame's part).
    void unloadRes();
    // The sheets a match draws from (the game's own and the in-game one), and its words in
    // the device language. Loading them again while they are loaded does nothing.
    static void loadGameSheets();
    // The end screen draws from the in-game sheet only.
    static void unloadGameOwnSheet();
    void gotoEndLayerSch();
    // What the director was given: the scene, or the fade that brings it in.
    eng::Scene* replaceScene(eng::Scene* scene, float fadeSeconds);
    std::vector<eng::RefPtr<CSNode>>& depotOf(bool side);
    void releaseDepot(std::vector<eng::RefPtr<CSNode>>& depot);
    void dropRoleDecor();
    void dropRoleDecorAfter(eng::TransitionScene* fade);
    int roleChoiceOf(bool side);

    std::vector<eng::RefPtr<CSNode>> topRoleDepot;
    std::vector<eng::RefPtr<CSNode>> bottomRoleDepot;
};
