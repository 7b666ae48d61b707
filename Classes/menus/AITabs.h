#pragma once

#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Node.h"

class CSNode;
class MenuItemSpritePro;

namespace eng {
class MenuItem;
}  // namespace eng

// The single-player middle of the main menu: three pages, one per computer level, each a
// three-by-three grid of the nine games that have a computer player. A tap challenges the
// game at the page's level. Beating the computer wins that game's cup at that level; a level
// opens when every cup of the level below is won (level 0 is always open). A locked game
// offers to unlock it, an unlocked game on a closed level explains the rule, and a game that
// is not built yet shows locked and says so. The arrows, and the left and right keys, turn
// the pages; the shown page is kept in "UD_AIPageTag".
class AITabs : public eng::Node {
public:
    bool init() override;
    static constexpr int kLevels = 3;
    static constexpr int kGamesPerPage = 9;
    static constexpr float kColumnStep = 280;
    static constexpr float kRowStep = 300;
    static constexpr float kArrowX = 460;
    static constexpr int kCaptionTag = 201;
    static constexpr int kCannotChallengeDialog = 2;
    static constexpr int kUnlockGameDialog = 3;
    static constexpr const char* kSavedPageKey = "UD_AIPageTag";

    static AITabs* create();

    void addTabs();
    void gotoTab(int index);
    void arrowCB(eng::MenuItem* button);
    void tabCB(eng::MenuItem* button);
    void gameCB(eng::MenuItem* button);
    void gameOrRoleChanged(eng::Ref* object);

    // The level's cups are all won, so the next level is open.
    static bool isCupWon(int level, int gameMacro);
    static bool isLevelOpen(int level);

    int getCurrentPage() const { return currentPage; }
    const std::vector<CSNode*>& getPages() const { return tabPages; }
    MenuItemSpritePro* getNextArrow() const { return nextArrow; }
    MenuItemSpritePro* getPreviousArrow() const { return previousArrow; }
    // The button of a game on a page, or null.
    MenuItemSpritePro* getGameButton(int level, int gameMacro) const;

protected:
    AITabs() = default;
    ~AITabs() override;

private:
    void addPage(int level);
    void addArrows();

    std::vector<CSNode*> tabPages;
    int currentPage = 0;
    MenuItemSpritePro* nextArrow = nullptr;
    MenuItemSpritePro* previousArrow = nullptr;
    eng::RefPtr<eng::KeyboardListener> keys_;
};
