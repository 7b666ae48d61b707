// The cats' pose files as built: every skin finds all its frames, the game finds the places and
// animations it asks for, and the loops join up without a jump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <sstream>

#include "RolesFixture.h"
#include "engine/render/Sprite.h"
#include "support/Harness.h"

namespace {

using roles_test::kAllSkins;
using roles_test::kPoses;

// Every node's drawn state, by its path in the tree.
struct NodeState {
    eng::Vec2 position;
    float scaleX = 1, scaleY = 1, rotation = 0;
    bool visible = true;
    int opacity = 255;
    const eng::SpriteFrame* frame = nullptr;
};
using Pose = std::map<std::string, NodeState>;

void record(const eng::Node* node, const std::string& path, Pose& pose) {
    NodeState& state = pose[path];
    state.position = node->getPosition();
    state.scaleX = node->getScaleX();
    state.scaleY = node->getScaleY();
    state.rotation = node->getRotation();
    state.visible = node->isVisible();
    state.opacity = node->getOpacity();
    if (auto* sprite = dynamic_cast<const eng::Sprite*>(node))
        state.frame = sprite->getSpriteFrame();
    int index = 0;
    for (const eng::Node* child : node->getChildren())
        record(child,
               path + "/" + (child->getName().empty() ? "#" : child->getName()) +
                   std::to_string(index++),
               pose);
}

Pose poseAt(CSNode* figure, int frame) {
    figure->getTimeline()->gotoFrameAndPause(frame);
    Pose pose;
    record(figure->getRootNode(), "", pose);
    return pose;
}

// "" when the poses match; otherwise the first difference. A loop may end a hair's breadth
// from its start (an ease that has not quite arrived one frame early), no more.
std::string differences(const Pose& a, const Pose& b) {
    constexpr float kUnits = 0.5f, kDegrees = 0.5f, kScale = 0.004f;
    for (const auto& [path, s] : a) {
        auto it = b.find(path);
        if (it == b.end()) return path + " is missing";
        const NodeState& t = it->second;
        std::ostringstream out;
        if (s.position.distance(t.position) > kUnits)
            out << "position " << s.position.x << "," << s.position.y << " vs " << t.position.x
                << "," << t.position.y;
        else if (std::abs(s.scaleX - t.scaleX) > kScale || std::abs(s.scaleY - t.scaleY) > kScale)
            out << "scale " << s.scaleX << "," << s.scaleY << " vs " << t.scaleX << "," << t.scaleY;
        else if (std::abs(s.rotation - t.rotation) > kDegrees)
            out << "rotation " << s.rotation << " vs " << t.rotation;
        else if (s.visible != t.visible)
            out << "visibility";
        else if (s.opacity != t.opacity)
            out << "opacity " << s.opacity << " vs " << t.opacity;
        else if (s.frame != t.frame)
            out << "sprite frame";
        if (!out.str().empty()) return path + ": " + out.str();
    }
    return "";
}

std::string variant(int n) {
    return "idle_" + std::to_string(n);
}

// The nodes in the order they are drawn: children below zero, the node, then the rest, each
// group by z-order and, within one z-order, in the order they were added.
void drawingOrder(eng::Node* node, std::vector<eng::Node*>& order) {
    std::vector<eng::Node*> children = node->getChildren();
    std::stable_sort(children.begin(), children.end(), [](eng::Node* a, eng::Node* b) {
        return a->getLocalZOrder() < b->getLocalZOrder();
    });
    auto firstNotBehind = std::find_if(children.begin(), children.end(),
                                       [](eng::Node* c) { return c->getLocalZOrder() >= 0; });
    for (auto it = children.begin(); it != firstNotBehind; ++it)
        drawingOrder(*it, order);
    order.push_back(node);
    for (auto it = firstNotBehind; it != children.end(); ++it)
        drawingOrder(*it, order);
}

// Where in the drawing order the sprite showing `frameName` is; -1 if none does.
int drawnAt(const std::vector<eng::Node*>& order, const std::string& frameName) {
    const eng::SpriteFrame* frame =
        eng::SpriteFrameCache::getInstance().getSpriteFrameByName(frameName);
    for (size_t i = 0; i < order.size(); ++i) {
        auto* sprite = dynamic_cast<eng::Sprite*>(order[i]);
        if (frame && sprite && sprite->getSpriteFrame() == frame) return static_cast<int>(i);
    }
    return -1;
}

// The skin's cape or hair piece that the game hung on a place, if it did.
eng::Sprite* hungOn(CSNode* figure, int placeTag, const std::string& frameName) {
    eng::Node* place = test::findNode(figure->getRootNode(), {Global::kBodyTag, placeTag});
    const eng::SpriteFrameCache& frames = eng::SpriteFrameCache::getInstance();
    if (!place || !frames.hasSpriteFrame(frameName)) return nullptr;
    const eng::SpriteFrame* frame = frames.getSpriteFrameByName(frameName);
    for (eng::Node* child : place->getChildren()) {
        auto* sprite = dynamic_cast<eng::Sprite*>(child);
        if (sprite && sprite->getSpriteFrame() == frame) return sprite;
    }
    return nullptr;
}
eng::Sprite* cloakOf(CSNode* figure, int skin) {
    return hungOn(figure, Global::kCloakTag, std::to_string(skin) + "p/cloak.png");
}
eng::Sprite* hairOf(CSNode* figure, int skin) {
    return hungOn(figure, Global::kHairTag, std::to_string(skin) + "p/hair.png");
}

bool hasCloak(int skin) {
    return skin == 1 || skin == 4 || skin == 9 || skin == 102;
}
bool hasHair(int skin) {
    return skin == 2 || skin == 3 || skin == 4 || skin == 6 || skin == 7 || skin == 101 ||
           skin == 102;
}

// A node's own box in world units.
eng::Rect worldBox(const eng::Node* node) {
    const eng::Size size = node->getContentSize();
    return node->getNodeToWorldTransform().applyToRect({0, 0, size.width, size.height});
}

// Everything drawn under a node, as one box in world units.
void addShown(const eng::Node* node, eng::Rect& box, bool& any) {
    if (!node->isVisible() || node->getOpacity() == 0) return;
    if (dynamic_cast<const eng::Sprite*>(node) && node->getContentSize().width > 0) {
        box = any ? box.unionWith(worldBox(node)) : worldBox(node);
        any = true;
    }
    for (const eng::Node* child : node->getChildren())
        addShown(child, box, any);
}

}  // namespace

class RoleFiles : public RolesTest {};

TEST_F(RoleFiles, EveryPoseBuildsInEverySkinWithAllItsFramesAndPlaces) {
    test::LogCapture log;
    for (const std::string& pose : kPoses)
        for (int skin : kAllSkins) {
            SCOPED_TRACE(pose + " in skin " + std::to_string(skin));
            CSNode* cat = figure(skin, pose);
            ASSERT_NE(cat, nullptr);
            EXPECT_GT(cat->getTimeline()->getDuration(), 0);
            eng::Node* body = cat->getRootNode()->getChildByTag(Global::kBodyTag);
            ASSERT_NE(body, nullptr);
            EXPECT_NE(body->getChildByTag(Global::kCloakTag), nullptr);
            EXPECT_NE(body->getChildByTag(Global::kHairTag), nullptr);
            eng::Node* marker = cat->getRootNode()->getChildByTag(CSNode::kSizeMarkerTag);
            ASSERT_NE(marker, nullptr);
            EXPECT_GT(cat->getContentSize().width, 0);
            EXPECT_GT(cat->getContentSize().height, 0);
            EXPECT_EQ(cloakOf(cat, skin) != nullptr, hasCloak(skin));
            EXPECT_EQ(hairOf(cat, skin) != nullptr, hasHair(skin));
        }
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << (log.lines().empty() ? "" : log.lines().front());
}

TEST_F(RoleFiles, IdleVariantsAreNumberedWithoutGapsAndTheNamedOnesExist) {
    struct Expect {
        std::string pose;
        int fewestVariants;
    };
    // The depot's cats pick among the idle loops, the intro asks for idle_1 by name, and the
    // ready, win, lost and waiting curling cats all play "idle-random" too.
    for (const Expect& e : {Expect{"idle", 4}, Expect{"lost", 2}, Expect{"win", 3},
                            Expect{"ready", 3}, Expect{"curling", 3}}) {
        SCOPED_TRACE(e.pose);
        CSNode* cat = figure(1, e.pose);
        ASSERT_NE(cat, nullptr);
        std::vector<int> numbers = roles_test::variantNumbers(*cat->getTimeline());
        std::sort(numbers.begin(), numbers.end());
        std::vector<int> counted(numbers.size());
        std::iota(counted.begin(), counted.end(), 1);
        EXPECT_EQ(numbers, counted) << "numbered 1, 2, 3, ... with none left out";
        EXPECT_GE(numbers.size(), static_cast<size_t>(e.fewestVariants));
        EXPECT_LE(numbers.size(), static_cast<size_t>(CSNode::kMaxRandomVariants));

        CSNode* random = Global::GetInstance()->genPlayer_index(1, e.pose, "idle-random", true);
        EXPECT_EQ(random->getRandomNames().size(), numbers.size());
    }
}

TEST_F(RoleFiles, EveryLoopEndsInThePoseAllLoopsStartFrom) {
    for (const std::string& pose : kPoses) {
        CSNode* cat = figure(1, pose);
        ASSERT_NE(cat, nullptr);
        const eng::Timeline& timeline = *cat->getTimeline();
        ASSERT_TRUE(timeline.hasAnimation(variant(1))) << pose;
        const Pose rest = poseAt(cat, timeline.getAnimationStartFrame(variant(1)));
        for (int n = 1; timeline.hasAnimation(variant(n)); ++n) {
            SCOPED_TRACE(pose + " " + variant(n));
            const int start = timeline.getAnimationStartFrame(variant(n));
            const int end = timeline.getAnimationEndFrame(variant(n));
            EXPECT_GE(end - start, 120) << "at least 2 s";
            EXPECT_LE(end - start, 240) << "at most 4 s";
            EXPECT_EQ(differences(rest, poseAt(cat, start)), "") << "starts elsewhere";
            EXPECT_EQ(differences(rest, poseAt(cat, end)), "") << "ends elsewhere";
            // The random mode hands over one frame early.
            EXPECT_EQ(differences(rest, poseAt(cat, end - 1)), "") << "jumps at the hand-over";
        }
    }
}

TEST_F(RoleFiles, NothingPopsFromOneFrameToTheNext) {
    // A key left out at the start of a move shows the part somewhere else until the move's
    // first key, then snaps there in one frame: a step far bigger than the steps on either
    // side of it. Moves that start or stop fast still change speed over a few frames.
    struct Measure {
        const char* name;
        float (*of)(const NodeState&);
        float noticeable;
    };
    const Measure measures[] = {
        {"x", [](const NodeState& s) { return s.position.x; }, 2},
        {"y", [](const NodeState& s) { return s.position.y; }, 2},
        {"rotation", [](const NodeState& s) { return s.rotation; }, 2},
        {"scale x", [](const NodeState& s) { return s.scaleX; }, 0.02f},
        {"scale y", [](const NodeState& s) { return s.scaleY; }, 0.02f},
    };
    for (const std::string& pose : kPoses) {
        CSNode* cat = figure(1, pose);
        ASSERT_NE(cat, nullptr);
        std::vector<Pose> frames;
        for (int frame = 0; frame <= cat->getTimeline()->getDuration(); ++frame)
            frames.push_back(poseAt(cat, frame));
        for (const auto& [path, ignored] : frames.front())
            for (const Measure& m : measures) {
                auto step = [&](size_t f) {
                    if (f == 0 || f >= frames.size()) return 0.0f;
                    return std::abs(m.of(frames[f].at(path)) - m.of(frames[f - 1].at(path)));
                };
                for (size_t f = 1; f < frames.size(); ++f) {
                    const float around = std::max(step(f - 1), step(f + 1));
                    EXPECT_FALSE(step(f) > m.noticeable && step(f) > 4 * around)
                        << pose << " " << path << " " << m.name << " snaps by " << step(f)
                        << " at frame " << f;
                }
            }
    }
}

TEST_F(RoleFiles, TheWholeTimelineComesToRestInTheLoopsPose) {
    // The lost pose and the thrown curling stone play everything once and stay on the end.
    for (const std::string& pose : kPoses) {
        SCOPED_TRACE(pose);
        CSNode* cat = figure(1, pose);
        ASSERT_NE(cat, nullptr);
        const eng::Timeline& timeline = *cat->getTimeline();
        const Pose rest = poseAt(cat, timeline.getAnimationStartFrame(variant(1)));
        EXPECT_EQ(differences(rest, poseAt(cat, timeline.getDuration())), "");
    }
}

TEST_F(RoleFiles, TheCloakHangsBehindTheCatAndTheHairPieceOnTopOfTheHead) {
    // Skin 102 wears both a cape and a crown. Curled up, the cat sleeps under its cape like
    // under a blanket: over the ball of its body, under its head and paws.
    struct Parts {
        std::string pose, body, head;
        bool capeOverBody = false;
    };
    for (const Parts& p : {Parts{"idle", "body", "head"}, Parts{"lost", "body", "head"},
                           Parts{"win", "body", "head"}, Parts{"ready", "body", "head"},
                           Parts{"curling", "curl_body", "curl_head", true}}) {
        SCOPED_TRACE(p.pose);
        CSNode* cat = figure(102, p.pose);
        ASSERT_NE(cat, nullptr);
        std::vector<eng::Node*> order;
        drawingOrder(cat, order);
        const int cloak = drawnAt(order, "102p/cloak.png"), hair = drawnAt(order, "102p/hair.png");
        const int body = drawnAt(order, "102p/" + p.body + ".png");
        const int head = drawnAt(order, "102p/" + p.head + ".png");
        ASSERT_GE(cloak, 0);
        ASSERT_GE(hair, 0);
        ASSERT_GE(body, 0);
        ASSERT_GE(head, 0);
        if (p.capeOverBody) {
            EXPECT_GT(cloak, body) << "the cape lies over the curled body";
            EXPECT_LT(cloak, head) << "the head and paws lie on the cape";
        } else {
            EXPECT_LT(cloak, body) << "the cape is seen behind the body";
        }
        EXPECT_GT(hair, head) << "the crown sits in front of the head";
        for (size_t i = static_cast<size_t>(hair) + 1; i < order.size(); ++i)
            EXPECT_FALSE(dynamic_cast<eng::Sprite*>(order[i]) && order[i]->isVisible())
                << "something covers the crown";
    }
}

TEST_F(RoleFiles, SittingCatsWearTheCapeAtTheNeckAndTheHairOnTopOfTheHeadThroughout) {
    // Figure units: the neck is at (0, 218), the top of the head at (0, 400). The head may bob,
    // tilt and sink a little, and the whole cat hops, but the pieces never leave their places.
    for (const char* pose : {"idle", "lost", "win", "ready"}) {
        CSNode* cat = figure(102, pose);
        ASSERT_NE(cat, nullptr);
        eng::Node* figureGroup = cat->getRootNode()->getChildByTag(Global::kBodyTag);
        eng::Sprite* cloak = cloakOf(cat, 102);
        eng::Sprite* hair = hairOf(cat, 102);
        ASSERT_NE(cloak, nullptr);
        ASSERT_NE(hair, nullptr);
        const eng::Timeline& timeline = *cat->getTimeline();
        for (int frame = 0; frame <= timeline.getDuration(); frame += 5) {
            SCOPED_TRACE(std::string(pose) + " at frame " + std::to_string(frame));
            cat->getTimeline()->gotoFrameAndPause(frame);
            // In the figure group's own space, so that hops and squashes do not count.
            auto inFigure = [&](eng::Node* node) {
                return figureGroup->convertToNodeSpace(
                    node->getParent()->convertToWorldSpace(node->getPosition()));
            };
            EXPECT_LT(inFigure(cloak).distance({0, 218}), 16);
            EXPECT_LT(inFigure(hair).distance({0, 400}), 40);
        }
    }
}

TEST_F(RoleFiles, TheSizeMarkerCoversTheCatItselfNotTheGroundBelow) {
    // The marker's position is the middle of the hit box it gives: over a sitting cat from its
    // feet to its ears, over the stone round its middle.
    for (const std::string& pose : kPoses)
        for (int skin : {1, 4, 102}) {
            SCOPED_TRACE(pose + " in skin " + std::to_string(skin));
            CSNode* cat = figure(skin, pose);
            ASSERT_NE(cat, nullptr);
            cat->getTimeline()->gotoFrameAndPause(
                cat->getTimeline()->getAnimationStartFrame(variant(1)));
            const eng::Node* marker = cat->getRootNode()->getChildByTag(CSNode::kSizeMarkerTag);
            ASSERT_NE(marker, nullptr);
            eng::Rect shown;
            bool any = false;
            addShown(cat->getRootNode(), shown, any);
            ASSERT_TRUE(any);
            const eng::Vec2 middle =
                marker->getParent()->convertToWorldSpace(marker->getPosition());
            const eng::Size size = marker->getContentSize();
            const eng::Vec2 shownMiddle = shown.center();
            EXPECT_LT(std::abs(middle.x - shownMiddle.x), 40);
            EXPECT_LT(std::abs(middle.y - shownMiddle.y), 40);
            EXPECT_GE(middle.y - size.height / 2, shown.minY() - 20) << "reaches below the cat";
            // The stone's ears and hair piece may stand out of it.
            EXPECT_GE(size.height, shown.size.height * 0.7f);
        }
}

TEST_F(RoleFiles, TheCurledCatsCapeStaysOnTheStone) {
    // Sticking out below the ball, the cape would look like a skirt.
    for (int skin : {1, 4, 9, 102}) {
        SCOPED_TRACE(skin);
        CSNode* cat = figure(skin, "curling");
        ASSERT_NE(cat, nullptr);
        eng::Sprite* cloak = cloakOf(cat, skin);
        auto* ball = cat->getRootNode()->getChildByTag(Global::kBodyTag);
        ASSERT_NE(cloak, nullptr);
        ASSERT_NE(ball, nullptr);
        for (int frame = 0; frame <= cat->getTimeline()->getDuration(); frame += 12) {
            cat->getTimeline()->gotoFrameAndPause(frame);
            const eng::Rect cape = worldBox(cloak), stone = worldBox(ball);
            EXPECT_GE(cape.minX(), stone.minX()) << "frame " << frame;
            EXPECT_LE(cape.maxX(), stone.maxX()) << "frame " << frame;
            EXPECT_GE(cape.minY(), stone.minY()) << "frame " << frame;
            EXPECT_LE(cape.maxY(), stone.midY())
                << "the cape covers the lower half, frame " << frame;
        }
    }
}
