#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "game/match/TestGame.h"
#include "game/support/MatchFixture.h"
#include "games/hockey/HockeyGame.h"
#include "match/EndContainer.h"
#include "match/EndLayer.h"
#include "persistence/ValueSystem.h"
#include "services/ActivityBridge.h"

// The real end screen after a match of the test game: the match is opened the way the menus
// open it, the scores are set, and Global::gotoEndLayer brings the screen in as gameSet does.
// Interstitial requests to the activity are written down.
class EndScreenTest : public MatchTest {
protected:
    using MatchTest::MatchTest;

    // The computer plays the nine first games; the test game stands in for hockey there.
    static constexpr int kHockeyMacro = HockeyGame::kMacro;

    void SetUp() override {
        MatchTest::SetUp();
        screens::setBuilder(screens::Screen::End, {});  // the real screen, not the stand-in
        registerGame(TestGame::kMacro, &TestGame::scene);
        registerGame(kHockeyMacro, &TestGame::scene);
        auto calls = interstitials_;
        services::ActivityBridge::getActivity()->addMethod(
            "showInter", services::signature::kTakesText, [calls](const std::string& network) {
                calls->push_back(network);
                return std::string();
            });
    }

    // From a finished match of `macro` to the end screen; null if it never came.
    EndLayer* openEndScreen(int top, int bottom, int aiLevel = -1, int macro = TestGame::kMacro) {
        global().singleMode = aiLevel >= 0;
        startMatch(macro, aiLevel);
        setScores(top, bottom);
        global().gotoEndLayer();
        stepSecondsUntil([this] { return endLayer() != nullptr; }, 1);
        return endLayer();
    }
    EndLayer* endLayer() const {
        eng::Scene* running = eng::Director::getInstance()->getRunningScene();
        if (!running) return nullptr;
        for (eng::Node* child : running->getChildren())
            if (auto* layer = dynamic_cast<EndLayer*>(child)) return layer;
        return nullptr;
    }
    EndContainer* endSide(bool isTop) const {
        EndLayer* layer = endLayer();
        if (!layer) return nullptr;
        return isTop ? layer->topSide : layer->bottomSide;
    }
    bool stepUntilCounting(double maxSeconds = 5) {
        return stepSecondsUntil([this] { return endSide(false) && endSide(false)->countStarted; },
                                maxSeconds);
    }
    bool stepUntilResult(double maxSeconds = 8) {
        return stepSecondsUntil(
            [this] {
                return endSide(false) && endSide(false)->isResultShown() &&
                       endSide(true)->isResultShown();
            },
            maxSeconds);
    }
    // A button of a side's row, as the window sees it: 0 the main menu, 1 replay.
    eng::Vec2 buttonOf(bool isTop, int index) const {
        MenuAdvance* row = endSide(isTop)->getButtons();
        eng::Node* item = row->getChildren()[static_cast<size_t>(index)];
        return row->convertToWorldSpace(item->getPosition());
    }
    static uint8_t& cupFlag(int level, int game) {
        return ValueSystem::GetInstance()->progressData[static_cast<size_t>(1 + 16 * level + game)];
    }

    const std::vector<std::string>& interstitials() const { return *interstitials_; }

private:
    std::shared_ptr<std::vector<std::string>> interstitials_ =
        std::make_shared<std::vector<std::string>>();
};
