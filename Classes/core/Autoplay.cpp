/*
 * Plays the game with synthetic touches and bots: one scheduled step looks at which layers the
 * running scene holds and acts on them. matchStep serves start screens, games and end screens;
 * tourStepBody follows it while a tour is on and works through intro, menus, dialogs and the end
 * screen. Both share one State, whose Tour carries the round, game and level from scene to scene.
 */
#include "core/Autoplay.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/scene/Scene.h"
#include "games/GameList.h"
#include "match/BaseGame.h"
#include "match/EndContainer.h"
#include "match/EndLayer.h"
#include "match/StartLayer.h"
#include "menus/AITabs.h"
#include "menus/CenterMenu.h"
#include "menus/HelloWorld.h"
#include "menus/IngameLayer.h"
#include "menus/IntroScene.h"
#include "menus/MMContainer.h"
#include "persistence/ValueSystem.h"
#include "services/SponsorBreak.h"

namespace autoplay {

namespace {

// Key and State address together identify the timer, so scheduling and unscheduling must use the
// same pair.
constexpr const char* kStepKey = "autoplay";

// Where the tour stands.
struct Tour {
    bool on = false;
    bool single = false;  // false: the two-player round, true: the computer challenges
    size_t game = 0;      // index into the round's list of games
    int level = 0;        // the single-player round's level
    int tries = 0;        // of the current challenge
    int matches = 0;
    bool inMatch = false;  // a match was started from the menu and has not come back yet
    float wait = 0;        // seconds until the next touch
    float onEndScreen = 0;
    int lastLogged = -2;  // the game last announced, so each is named once
};

// The scene pointer is only compared, never followed, since the scene it names may be gone.
struct State {
    bool enabled = false;
    const eng::Scene* scene = nullptr;  // the scene the bots were set up for
    float sinceTap = 0;
    Tour tour;
};

State& state() {
    static State s;
    return s;
}

// Searches the scene's direct children only; null when none is a T.
template <class T>
T* layerOf(eng::Scene* scene) {
    for (eng::Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<T*>(child)) return layer;
    return nullptr;
}

// The bottom side is always human; the top one is only when aiLevel is negative, so level 0
// already means a computer opponent.
bool isHuman(bool isTop) {
    return !isTop || Global::GetInstance()->aiLevel < 0;
}

// The game's record knows its bot; each human side gets one.
void attachBots(BaseGame* game) {
    const GameRecord* record = games::byMacro(Global::GetInstance()->curGameMacro);
    if (!record || !record->attachBot) return;
    for (bool isTop : {false, true})
        if (isHuman(isTop)) record->attachBot(game, isTop);
}

void tapStartScreen() {
    eng::Director* director = eng::Director::getInstance();
    const eng::Size win = director->getWinSize();
    for (bool isTop : {false, true}) {
        if (!isHuman(isTop)) continue;
        // Bottom gets finger 980 at a quarter of the height, top gets 981 at three quarters.
        const int id = kStartScreenTouchBase + (isTop ? 1 : 0);
        const eng::Vec2 at{win.width / 2, isTop ? win.height * 0.75f : win.height * 0.25f};
        director->getEventDispatcher().touchDown(id, at);
        director->getEventDispatcher().touchUp(id, at);
    }
}

// --- the tour ----------------------------------------------------------------------------------

// A finger lifted where it went down, at the middle of a node as the screen shows it.
void tap(eng::Node* node) {
    // Null is accepted, so callers can pass the result of findNamed straight in.
    if (!node) return;
    const eng::Size size = node->getContentSize();
    const eng::Vec2 at = node->convertToWorldSpace({size.width / 2, size.height / 2});
    eng::EventDispatcher& input = eng::Director::getInstance()->getEventDispatcher();
    input.touchDown(kTourTouch, at);
    input.touchUp(kTourTouch, at);
}

// Depth-first, a node before its children, so the first match in child order wins. With prefix
// set, the name need only start with the text.
eng::Node* findNamed(eng::Node* from, const std::string& name, bool prefix = false) {
    if (!from) return nullptr;
    const std::string& own = from->getName();
    if (prefix ? own.rfind(name, 0) == 0 : own == name) return from;
    for (eng::Node* child : from->getChildren())
        if (eng::Node* found = findNamed(child, name, prefix)) return found;
    return nullptr;
}

// On equal z-order the >= lets the later child win. Null when no dialog is open.
IngameLayer* topDialog(eng::Scene* scene) {
    IngameLayer* top = nullptr;
    for (eng::Node* child : scene->getChildren())
        if (auto* dialog = dynamic_cast<IngameLayer*>(child))
            if (!top || dialog->getLocalZOrder() >= top->getLocalZOrder()) top = dialog;
    return top;
}

int credits() {
    return ValueSystem::GetInstance()->getSecureData(ValueSystem::kCredits);
}

// The games of a round, in macro order: those that are built (with a computer player for
// the single-player round).
std::vector<int> roundGames(bool single) {
    // tour.game is an index into this list, and the list differs between the rounds, so the index
    // goes back to 0 whenever the round changes.
    std::vector<int> list;
    for (const GameRecord& record : games::all())
        if (record.isBuilt() && (!single || record.macro < AITabs::kGamesPerPage))
            list.push_back(record.macro);
    return list;
}

// The text sits in one static string that the next call overwrites: use the pointer at once, and
// call this only once per log line.
const char* nameOf(int macro) {
    static std::string name;
    name = Global::chooseGameNameByGameMacro(macro);
    return name.c_str();
}

// Switches from the two-player to the single-player round, or from there to a new tour. matches is
// left alone, so it counts across tours.
void finishRound(Tour& tour) {
    if (!tour.single) {
        tour.single = true;
        tour.game = 0;
        tour.level = 0;
        tour.tries = 0;
        return;
    }
    eng::log("autoplay: tour done, %d matches", tour.matches);
    // The attract mode goes round again.
    tour.lastLogged = -2;
    tour.single = false;
    tour.game = 0;
    tour.level = 0;
    tour.tries = 0;
}

// Back from a match: the two-player round goes on to the next game; a challenge that was
// lost is tried again a few times.
void afterMatch(Tour& tour) {
    tour.inMatch = false;
    if (!tour.single) {
        ++tour.game;
        return;
    }
    const std::vector<int> list = roundGames(true);
    const bool won = tour.game < list.size() && AITabs::isCupWon(tour.level, list[tour.game]);
    // A win leaves tries uncounted. With kTourRetries at 3, losses make tries 1, 2 and 3 and the
    // game is played again; the fourth gives 4 > 3 and the tour moves on.
    if (won || ++tour.tries > kTourRetries) {
        if (!won)
            eng::log("autoplay: %s at level %d lost %d times; going on", nameOf(list[tour.game]),
                     tour.level, tour.tries);
        ++tour.game;
        tour.tries = 0;
    }
}

// The windows the tour meets: it earns and spends credits as a player would, and closes
// everything else.
void answerDialog(IngameLayer* dialog, Tour& tour) {
    if (!dialog->isBuilt()) return;
    // Returns whether the button was found, which the cases below use to fall back to another one.
    const auto press = [dialog](const std::string& name, bool prefix = false) {
        eng::Node* button = findNamed(dialog, name, prefix);
        if (button) tap(button);
        return button != nullptr;
    };
    switch (dialog->getKind()) {
        case IngameLayer::kUnlockGame:
            if (credits() >= IngameLayer::kPrice) {
                eng::log("autoplay: unlock %s", nameOf(dialog->getValue()));
                press("unlock");
            } else {
                press("freecredits");
            }
            return;
        case IngameLayer::kNotEnoughCredits:
            press("mm_btn_yes.png");
            return;
        case IngameLayer::kFreeCredits:
            // The press stands last in the condition, so the button is touched only when credits
            // are short and a video is available. If it is not found, the game is given up below.
            if (credits() < IngameLayer::kPrice && Global::GetInstance()->hasVideo() &&
                press("mm_btn_watchvideo", true)) {
                eng::log("autoplay: a sponsor break for credits (%d now)", credits());
                return;
            }
            if (credits() < IngameLayer::kPrice) {
                // No way to earn more today: this game is left out of the round.
                eng::log("autoplay: no credits to be had; leaving a locked game out");
                ++tour.game;
            }
            // With enough credits the window is just closed; tour.game is unchanged, so the tour
            // returns to the same game to unlock it.
            press("mm_btn_close.png");
            return;
        case IngameLayer::kMessage:
        case IngameLayer::kCannotChallenge:
            press("mm_btn_ok.png");
            return;
        default:
            if (!press("mm_btn_close.png")) press("mm_btn_no.png");
            return;
    }
}

void tourIntro(IntroScene* intro, const Tour& tour) {
    if (!intro->isStarted()) return;
    if (MenuAdvance* menu = intro->getStartMenu()) {
        // The tour's round decides the mode here; tourMenu later checks that the menu agrees.
        tap(findNamed(menu, tour.single ? "single" : "multi"));
    } else if (intro->hasSkipSign() || intro->getCanStart()) {
        tap(intro);  // anywhere: the intro takes every touch
    }
}

// The carousel: page to the round's game, then tap it (unlocking it first when need be).
void tourCarousel(HelloWorld* menu, Tour& tour) {
    CenterMenu* carousel = menu->getCarousel();
    const std::vector<int> list = roundGames(false);
    if (tour.game >= list.size()) {
        // This flips tour.single before the back button is tapped, so the intro is then answered
        // with the other mode.
        finishRound(tour);
        tap(findNamed(menu->getBottomContainer(), "back"));
        return;
    }
    // While the carousel turns, its centre is still changing, and a tap now could hit the wrong
    // game or add a turn too many.
    if (!carousel || carousel->getQueuedTurns() > 0 ||
        carousel->getCentre()->getNumberOfRunningActions() > 0)
        return;
    const int target = list[tour.game];
    const int centre = carousel->getCentre()->getTag();
    if (centre != target) {
        const int items = Global::kRandomMacro + 1;
        // Finds the shorter way round the ring. With 20 items, from 18 to 1 is (1 - 18 + 20) % 20
        // = 3, at most 10, so next; from 1 to 18 is 17, so previous. Adding items keeps the
        // remainder from going negative.
        const int ahead = (target - centre + items) % items;
        tap(findNamed(carousel->getArrowMenu(), ahead <= items / 2 ? "next" : "previous"));
        return;
    }
    if (!CenterMenu::isUnlocked(target) && credits() < IngameLayer::kPrice) {
        tap(findNamed(menu->getBottomContainer(), "credits"));
        return;
    }
    // A locked game gets the tap below too, but no match is expected from it, so inMatch stays
    // false.
    if (CenterMenu::isUnlocked(target)) {
        if (tour.lastLogged != target) eng::log("autoplay: tour %s two players", nameOf(target));
        tour.lastLogged = target;
        tour.inMatch = true;
    }
    tap(carousel->getCentre());
}

// The challenge pages: the round's game at the tour's level.
void tourTabs(HelloWorld* menu, Tour& tour) {
    AITabs* tabs = menu->getTabs();
    const std::vector<int> list = roundGames(true);
    if (!tabs) return;
    if (tour.game >= list.size()) {
        // Only the tour's state moves on here; a later step turns the page to the new level.
        if (tour.level + 1 < AITabs::kLevels && AITabs::isLevelOpen(tour.level + 1)) {
            ++tour.level;
            tour.game = 0;
            tour.tries = 0;
            return;
        }
        if (tour.level + 1 < AITabs::kLevels)
            eng::log("autoplay: level %d stays closed until every cup of level %d is won",
                     tour.level + 1, tour.level);
        finishRound(tour);
        tap(findNamed(menu->getBottomContainer(), "back"));
        return;
    }
    // One page per touch: the comparison is made again on the next step until page and level
    // agree.
    if (tabs->getCurrentPage() != tour.level) {
        tap(tabs->getCurrentPage() < tour.level ? tabs->getNextArrow() : tabs->getPreviousArrow());
        return;
    }
    const int target = list[tour.game];
    MenuItemSpritePro* button = tabs->getGameButton(tour.level, target);
    if (!button) return;
    const std::string& what = button->getName();
    if (what == "locked" && credits() < IngameLayer::kPrice) {
        tap(findNamed(menu->getBottomContainer(), "credits"));
        return;
    }
    if (what == "cantchallenge" || what == "coming") {
        ++tour.game;
        return;
    }
    // Only this name counts as starting a match. A "locked" button with enough credits falls
    // through to the tap without setting inMatch.
    if (what == "unlock") {
        eng::log("autoplay: tour %s computer level %d%s", nameOf(target), tour.level,
                 tour.tries > 0 ? " (again)" : "");
        tour.inMatch = true;
    }
    tap(button);
}

void tourMenu(HelloWorld* menu, Tour& tour) {
    // Until the menu has passed this stage nothing is touched, and a finished match stays pending
    // in inMatch.
    if (!menu->getBottomContainer() || menu->getStage() <= HelloWorld::kMusicStage) return;
    // Comes before the page code, so that already works with the next game or the retry.
    if (tour.inMatch) afterMatch(tour);
    // The round and the menu's mode disagree: back to the intro, which asks again.
    if (Global::GetInstance()->singleMode != tour.single) {
        tap(findNamed(menu->getBottomContainer(), "back"));
        return;
    }
    if (tour.single) {
        tourTabs(menu, tour);
    } else {
        tourCarousel(menu, tour);
    }
}

void tourEndScreen(EndLayer* end, Tour& tour, float dt) {
    tour.onEndScreen += dt;
    if (tour.onEndScreen < kTourEndScreenSeconds) return;
    // Should the screen still be there after the tap, a full wait passes before the next try.
    tour.onEndScreen = 0;
    // The bottom player's main-menu button.
    std::vector<eng::Node*> pending{end->bottomSide};
    // Walks the bottom side's tree with a stack and recognises the button by its picture's file
    // name. Without a match nothing is tapped until the next wait is over.
    while (!pending.empty()) {
        eng::Node* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        if (auto* button = dynamic_cast<MenuItemSpritePro*>(node)) {
            auto* picture = dynamic_cast<CSNode*>(button->getPicture());
            if (picture && picture->getFileName() == EndContainer::kMainMenuButtonFile) {
                tap(button);
                return;
            }
        }
        for (eng::Node* child : node->getChildren())
            pending.push_back(child);
    }
}

void tourStepBody(eng::Scene* scene, float dt) {
    Tour& tour = state().tour;
    // Neither of the tour's clocks runs while a scene change is pending or a sponsor break shows.
    if (eng::Director::getInstance()->hasPendingScene() || SponsorBreak::findOnScreen()) return;
    if (auto* end = layerOf<EndLayer>(scene)) {
        tourEndScreen(end, tour, dt);
        return;
    }
    tour.onEndScreen = 0;
    if (layerOf<BaseGame>(scene) && !layerOf<HelloWorld>(scene)) {
        // A match (or its start screen): the bots play it. A match started by the tour counts
        // once it is on.
        return;
    }
    // wait starts at 0, so the first menu step acts at once; after that there is one action per
    // kTourPause, about 30 steps of 1/60 s.
    tour.wait -= dt;
    if (tour.wait > 0) return;
    tour.wait = kTourPause;
    // An open dialog is answered before the intro or menu in the same scene gets a touch.
    if (IngameLayer* dialog = topDialog(scene)) {
        answerDialog(dialog, tour);
    } else if (auto* intro = layerOf<IntroScene>(scene)) {
        tourIntro(intro, tour);
    } else if (auto* menu = layerOf<HelloWorld>(scene)) {
        tourMenu(menu, tour);
    }
}

void matchStep(eng::Scene* scene, bool fresh, float dt) {
    State& s = state();
    if (layerOf<StartLayer>(scene)) {
        s.sinceTap += dt;
        // sinceTap is cleared for each new scene, so the first tap comes one interval after the
        // start screen appears.
        if (s.sinceTap >= kStartTapInterval) {
            s.sinceTap = 0;
            tapStartScreen();
        }
    } else if (fresh) {
        // Reached only on a scene's first step, so bots are attached once and a match is counted
        // once.
        const Global* global = Global::GetInstance();
        const std::string game = Global::chooseGameNameByGameMacro(global->curGameMacro);
        if (BaseGame* layer = layerOf<BaseGame>(scene)) {
            attachBots(layer);
            if (global->aiLevel >= 0)
                eng::log("autoplay: %s, computer level %d", game.c_str(), global->aiLevel);
            else
                eng::log("autoplay: %s, two players", game.c_str());
        } else if (layerOf<EndLayer>(scene)) {
            if (s.tour.on) ++s.tour.matches;
            // What a run with --frames has to show for itself.
            eng::log("autoplay: %s over, top %d bottom %d", game.c_str(), global->topScore,
                     global->bottomScore);
        }
    }
}

void step(float dt) {
    State& s = state();
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    // s.scene is not updated during a fade, so the incoming scene still counts as fresh on the
    // first step after it.
    if (!scene || dynamic_cast<eng::TransitionScene*>(scene)) return;
    const bool fresh = scene != s.scene;
    s.scene = scene;
    if (fresh) s.sinceTap = 0;
    // Menu scenes are kept from matchStep, which would attach bots to a BaseGame layer found
    // there.
    const bool menu = layerOf<HelloWorld>(scene) || layerOf<IntroScene>(scene);
    if (!menu) matchStep(scene, fresh, dt);
    if (s.tour.on) tourStepBody(scene, dt);
}

}  // namespace

void enable() {
    State& s = state();
    s.enabled = true;
    // Forgetting the scene makes the current one fresh again, so a match already running gets its
    // bots.
    s.scene = nullptr;
    eng::Scheduler& scheduler = eng::Director::getInstance()->getScheduler();
    if (!scheduler.isScheduled(kStepKey, &s)) scheduler.schedule(kStepKey, &s, 0, step);
}

void disable() {
    State& s = state();
    // Happens even when autoplay is off, and sets the match count back to 0. Bots already attached
    // are not removed here.
    s.tour = Tour{};
    if (!s.enabled) return;
    s.enabled = false;
    eng::Director::getInstance()->getScheduler().unschedule(kStepKey, &s);
}

bool isEnabled() {
    return state().enabled;
}

void enableTour() {
    enable();
    // Calling this during a tour starts it over from the two-player round, with no matches
    // counted.
    state().tour = Tour{};
    state().tour.on = true;
    eng::log("autoplay: a tour of the menus and every game that is built");
}

bool isTouring() {
    return state().enabled && state().tour.on;
}

int getTourMatches() {
    return state().tour.matches;
}

bool isOnPauseButton(const BaseGame* game, const eng::Vec2& windowPoint) {
    constexpr float kKeepOff = 60;
    const eng::Node* menu = game ? game->getChildByTag(BaseGame::kPauseMenuTag) : nullptr;
    if (!menu) return false;
    // The buttons' boxes are in the menu's space, so the window point is brought there first.
    const eng::Vec2 at = menu->convertToNodeSpace(windowPoint);
    for (const eng::Node* button : menu->getChildren()) {
        const eng::Rect box = button->getBoundingBox();
        // Widened by 60 on every side: a 100 x 100 button keeps taps off an area of 220 x 220.
        const eng::Rect near(box.origin.x - kKeepOff, box.origin.y - kKeepOff,
                             box.size.width + 2 * kKeepOff, box.size.height + 2 * kKeepOff);
        if (near.contains(at)) return true;
    }
    return false;
}

}  // namespace autoplay
