#pragma once

#include <string>
#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/menu/MenuFocus.h"
#include "match/BaseGame.h"

class CSNode;
class MenuAdvance;

namespace eng {
class Label;
class MenuItem;
}  // namespace eng

// Every modal window of the menus, chosen by its kind: messages, settings, the unlock offers
// paid in credits, the free-credits window with the lucky wheel and the reward video, the
// record wipe and the about page. Open one with
//
//     Global::GetInstance()->showInGameLayer(IngameLayer::kUnlockGame, gameMacro, side, "", "");
//
// It faces the player on `side` (false: bottom, player 1; true: top, player 2) from one of
// its two foreground sides, and every window it opens faces that same player. It takes every
// touch and the back key while it is open, so nothing under it hears them: the back key
// closes it, and so does a touch lifted outside its frame (windows that ask a question stay
// until answered). The ads banner shows while any window is open. Keys move a focus over the
// window's buttons (starting on the one a player most likely wants, or the safe answer of a
// question) and take it from the screen below until the window closes.
//
// A window is built from its kind's row (frame animation, size, title, text, picture,
// buttons) and the frame file's placeholders (root children): 200 a part the unlock windows
// move up, 300 the close button, 301 the title, 302 the credits line, 303 the picture, 304
// the buttons.
class IngameLayer : public BaseGame {
public:
    static constexpr int kCannotChallenge = 2;
    static constexpr int kUnlockGame = 3;  // value: the game's macro
    static constexpr int kUnlockRole = 4;  // value: the role's store id (256..265)
    static constexpr int kSettings = 5;
    static constexpr int kFreeCredits = 6;
    static constexpr int kNotEnoughCredits = 7;
    static constexpr int kWheel = 9;
    static constexpr int kMessage = 10;  // title and text handed in
    static constexpr int kClearRecord = 11;
    static constexpr int kAbout = 12;  // title and text handed in

    static constexpr int kPrice = 1000;
    static constexpr int kRaisedTag = 200;
    static constexpr int kCloseTag = 300;
    static constexpr int kTitleTag = 301;
    static constexpr int kCreditsTag = 302;
    static constexpr int kPictureTag = 303;
    static constexpr int kButtonsTag = 304;
    static constexpr int kDimTag = -1;   // also its z-order
    static constexpr int kFrameTag = 1;  // the frame node in its side
    static constexpr const char* kSheet = "dialog/sprite.pv.plist";

    // Null for a kind that is no window.
    static IngameLayer* create(int kind, int value, bool side, const std::string& title = "",
                               const std::string& text = "");
    static bool isKind(int kind);

    // Closes the window.
    void backCB();
    void btnCB(eng::MenuItem* button);
    void unlockCB();
    void freeCreditsCB();
    void videoCB();
    void soundCB(eng::MenuItem* box);
    void privacyCB();
    void creditChanged(eng::Ref* object);
    void videoChange(eng::Ref* object);
    void videoChangeSch();
    // The back key closes the window (the wheel window keeps its own rule).
    void onKeyReleased(int keyCode) override;

    int getKind() const { return kind; }
    int getValue() const { return value; }
    bool getSide() const { return side; }
    bool isBuilt() const { return frameNode != nullptr || kind == kWheel; }
    CSNode* getFrameNode() const { return frameNode; }
    MenuAdvance* getMainMenu() const { return mainMenu; }
    MenuAdvance* getButtonMenu() const { return buttonMenu; }
    eng::Label* getCreditsLabel() const { return creditsLabel; }
    MenuAdvance* getVideoMenu() const { return videoMenu; }
    SideContainer* getFacingSide() const { return side ? topFg : bottomFg; }
    // Half the frame's size as a touch sees it (the layer's scale included).
    eng::Size getHalfSize() const;

protected:
    IngameLayer(int kind, int value, bool side);
    ~IngameLayer() override;

private:
    struct KindRow;
    static const KindRow* rowOf(int kind);

    void buildContent();
    void addCloseButton(const KindRow& row);
    void addDim();
    void addTexts(const KindRow& row);
    void addCreditsLine();
    void addPicture(const KindRow& row);
    void addButtons(const KindRow& row);
    void addSettingsSwitches();
    void addUnlockOffer();
    void addFreeCreditsExtras();
    eng::Node* placeholder(int tag) const;
    // Where the window's own things go on the frame.
    eng::Node* onFrame() const;
    void onTouchEnded(eng::Touch* touch);
    // Another window for the same player.
    void openFollowUp(int followKind, const std::string& title = "",
                      const std::string& text = "") const;
    // Where keys start in this kind of window.
    eng::Node* keysStartOn() const;

    int kind = 0;
    int value = 0;
    bool side = false;
    std::string title;
    std::string text;
    eng::Size halfSize;
    CSNode* frameNode = nullptr;
    eng::Label* creditsLabel = nullptr;
    int price = kPrice;
    MenuAdvance* videoMenu = nullptr;
    MenuAdvance* mainMenu = nullptr;
    MenuAdvance* buttonMenu = nullptr;
    bool closing_ = false;
    eng::RefPtr<eng::TouchOneByOneListener> touches_;
    eng::ModalKeys keys_;
};
