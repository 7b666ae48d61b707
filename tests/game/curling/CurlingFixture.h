#pragma once

#include <vector>

#include "Controls/CSNode.h"
#include "engine/physics/NodePlacement.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/support/MatchFixture.h"
#include "games/curling/CurlingContainer.h"
#include "games/curling/CurlingGame.h"

// A curling match at the go moment, and a hand that throws the way a player does: a finger on
// the waiting stone, pushed along a line at a steady speed until the stone is let go.
class CurlingTest : public MatchTest {
protected:
    explicit CurlingTest(eng::Size screen = {1536, 2048}) : MatchTest(screen) {}

    static constexpr int kFinger = 7;

    // From the menu to the first stone, out and waiting to be taken; the bottom player opens.
    CurlingGame* playing() {
        global().firstTurnToggle = false;
        startMatch(CurlingGame::kMacro);
        CurlingGame* curling = gameAs<CurlingGame>();
        if (!curling || !stepUntilBothReady()) return nullptr;
        if (!stepUntilStoneIsOut(curling)) return nullptr;
        return curling;
    }
    bool stepUntilStoneIsOut(CurlingGame* curling) {
        return stepSecondsUntil(
            [curling] {
                const CSNode* stone = curling->currentStone;
                return curling->roundState == CurlingGame::kPlaying && stone &&
                       stone->isVisible() && !stone->getActionByTag(CurlingGame::kAppearActionTag);
            },
            3);
    }

    static eng::Vec2 at(const eng::Node* node) { return eng::getScenePosition(*node); }
    eng::PhysicsBody* bodyOf(const CurlingGame* curling, const eng::Node* node) const {
        return curling->physicsWorld->getBody(node);
    }

    // Presses on the waiting stone and pushes it towards `target` at `speed` window points a
    // second; the finger lifts once the stone is let go (or after `maxSeconds`).
    void throwTowards(CurlingGame* curling, eng::Vec2 target, float speed, double maxSeconds = 3) {
        eng::Vec2 finger = at(curling->currentStone);
        const eng::Vec2 way = (target - finger).normalized();
        touchDown(kFinger, finger);
        CSNode* stone = curling->currentStone;
        for (double t = 0; t < maxSeconds && stone->getTag() == CurlingGame::kUnreleasedTag;
             t += kFrame) {
            finger = finger + way * (speed * kFrame);
            touchMove(kFinger, finger);
            step();
        }
        touchUp(kFinger, finger);
    }
    // Until the throw has been counted; false if the stones are still moving after maxSeconds.
    bool stepUntilScored(CurlingGame* curling, double maxSeconds = 15) {
        return stepSecondsUntil([curling] { return curling->roundState == CurlingGame::kScored; },
                                maxSeconds);
    }
    // Throws and waits for the next stone (or the end of the match).
    void throwAndWait(CurlingGame* curling, eng::Vec2 target, float speed) {
        throwTowards(curling, target, speed);
        stepUntilScored(curling);
        if (curling->throwCount < CurlingGame::kThrows) stepUntilStoneIsOut(curling);
    }
};
