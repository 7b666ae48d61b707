#pragma once

#include <optional>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "match/BaseGame.h"
#include "match/GameRecord.h"

namespace eng {
class Scene;
class Sprite;
class Touch;
}  // namespace eng
class CSNode;
class CurlingContainer;

// Curling on one shared sheet of ice, seen from above. The players throw in turns, four
// stones each (their cats, curled up). The thrower grabs the stone waiting at their own end,
// drags it, and lets it go by pulling it out of the throwing zone (300 deep at their end, or
// into the 128-wide strips along the sides); it slides, slowing down, and knocks the other
// stones about. Once everything rests, both scores are counted afresh from where all stones
// lie: within 16 of the centre 4 points, 190 3, 290 2, 440 1. After the eighth throw the
// higher score wins. A stone waiting for its throw touches no other stone, so it cannot
// shove one that rests where it appears.
class CurlingGame : public BaseGame {
public:
    static constexpr int kMacro = 9;
    static constexpr int kStoreId = 8;
    static constexpr int kScored = 3;  // roundState: the throw has been counted
    static constexpr int kStonesPerSide = 4;
    static constexpr int kThrows = 2 * kStonesPerSide;
    static constexpr int kStoneZOrder = 201;
    static constexpr int kUnreleasedTag = 0;  // a stone's tag until it is let go
    static constexpr int kReleasedTag = 1;
    static constexpr const char* kTopName = "top";
    static constexpr const char* kBottomName = "bottom";

    // The stone and the ice; lengths in design units (window points), times in seconds.
    static constexpr float kStoneRadius = 80;
    static constexpr float kStoneDamping = 1;        // per second, linear and angular
    static constexpr float kStoneSpeedLimit = 6000;  // design units a second: 50 a physics step
    static constexpr float kStartInset = 120;        // from the thrower's edge
    static constexpr float kGrabReach = 90;          // a touch this close takes the stone
    static constexpr float kPullPerMass = 40000;     // the drag's strongest pull per unit mass
    static constexpr float kZoneDepth = 300;         // the throwing zone, from the edge
    static constexpr float kSideStrip = 128;         // the release strips along the sides
    static constexpr float kRestSpeedSquared = 16;   // (units a second) squared
    static constexpr float kBorderInset = 8;         // the walls' box is the window less this
    static constexpr float kBorderWidth = 3;
    static constexpr float kContactGainSpeed = 2600;  // summed speeds for a full-volume knock

    // How a new stone appears.
    static constexpr int kAppearActionTag = 301;
    static constexpr float kAppearDelay = 0.38f;
    static constexpr float kAppearScale = 0.6f;
    static constexpr float kNextThrowDelay = 0.2f;
    static constexpr float kGameSetDelay = 0.5f;

    // Points by distance from the centre: nearer than `within` scores `points`.
    struct Ring {
        float within;
        int points;
    };
    static constexpr Ring kRings[] = {{16, 4}, {190, 3}, {290, 2}, {440, 1}};
    static int pointsAt(float distanceFromCentre);

    static const GameRecord& record();
    static ControlTable controls(const BaseGame& game);
    static constexpr float kKeyGentlePush = 700;  // points a second the key's finger moves
    static constexpr float kKeyHardPush = 1500;
    static constexpr float kKeyAim = 300;
    static eng::Scene* scene();
    // The layer on a scene's physics world (null: the stones stay where they are put).
    static CurlingGame* create(eng::PhysicsWorld* world);
    bool init() override;
    void update(float dt) override;

    void startRound();
    void onLayWhite();
    void addJoint();
    void removeJoint();
    bool onContactBegin(const eng::PhysicsContact& contact);

    // The four touch phases, as the listener hands them over (cancelled ones come as ended).
    void touchesBegan(const std::vector<eng::Touch*>& touches);
    void touchesMoved(const std::vector<eng::Touch*>& touches);
    void touchesEnded(const std::vector<eng::Touch*>& touches);

    // The thrower's side of a stone node, by its name.
    static bool isTopStone(const eng::Node* stone);
    // Both totals from where the stones lie now; what a scoring would give.
    struct Totals {
        int top = 0, bottom = 0;
    };
    Totals countStones() const;
    // The side whose stone is (or is about to be) thrown.
    CurlingContainer* getThrowingSide() const;
    eng::Vec2 getCentre() const;

    CurlingContainer* bottomSide = nullptr;
    CurlingContainer* topSide = nullptr;
    bool turnToggle = false;  // the side of the current throw: true = top
    int throwCount = 0;
    std::vector<CSNode*> stones;  // every stone thrown so far, children of the layer
    CSNode* currentStone = nullptr;
    eng::Node* dragNode = nullptr;  // its static body is what the joint pulls the stone to
    eng::RefPtr<eng::PhysicsPinJoint> joint;
    std::optional<int> dragTouch;         // the one finger that moves dragNode
    std::optional<eng::Vec2> dragTarget;  // where that finger went, for the next frame step
    eng::PhysicsWorld* physicsWorld = nullptr;
    eng::Node* flashNode = nullptr;
    eng::Node* decoNode = nullptr;
    std::vector<CSNode*> decos;
    std::vector<eng::Sprite*> snowflakes;

protected:
    CurlingGame();

private:
    void buildBackground();
    void buildIce();
    void followFinger();
    void makeStoneBody(CSNode* stone);
    void releaseIfOutOfZone();
    bool isEverythingResting() const;
    void scoreThrow();
    void flyDecorations();
    void flyDecoration();
    void flySnowflake();
    eng::PhysicsBody* bodyOf(const eng::Node* node) const;
    bool isWaitingStone(const eng::PhysicsBody* body) const;
};
