/*
 * Plays the opening story (a saucer, clouds, a train, then the ground, all carrying cats) and ends
 * on a screen with three start buttons. A clock in update builds the stages in turn; the ground's
 * arrival brings the balloons and boards, then canStartSch accepts the tap that raises the
 * buttons. skip reaches that same end by clearing the story and rebuilding only its last stages.
 * Stage nodes hang under storyHolder so they can be cleared at once, while the sky, boards and
 * buttons belong to the layer itself. The members pointing into storyHolder's tree are plain
 * pointers, so they must be nulled when it is cleared.
 */
#include "menus/IntroScene.h"

#include <algorithm>
#include <cstdio>

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "Controls/Toast.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/menu/MenuFocus.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "engine/store/Settings.h"
#include "menus/HelloWorld.h"
#include "persistence/Utility.h"

namespace {

// Names for the layer's timed calls, so that one can be cancelled or looked up without touching
// the rest: skip cancels kCanStartKey, and canStartSch asks about kBalloonKey before starting a
// second timer.
constexpr const char* kSheetKey = "IntroScene.sheet";
constexpr const char* kCanStartKey = "IntroScene.canStart";
constexpr const char* kBalloonKey = "IntroScene.balloons";
constexpr const char* kExitKey = "IntroScene.exit";
// Tags the delayed arrival call that runs on storyHolder, not on the ground node. Removing
// storyHolder's children does not end it, so skip stops it by this tag.
constexpr int kGroundActionTag = 102;

constexpr eng::Color4B kNight{13, 33, 92, 255};
constexpr eng::Color4B kDay{0, 222, 255, 255};
constexpr float kSkyHeight = 5000;
// The 5000-unit gradient starts with its lower 2952 units below the screen, so the upper part
// shows first. At 280 units a second it reaches 0 after about 10.5 seconds.
constexpr float kSkyStartY = -2952;
constexpr float kSkyRise = 280;     // units per second
constexpr float kStripSpeed = 300;  // units per second
constexpr float kStripWrapX = -3100;
constexpr float kStripGap = 1500;
constexpr float kBoardScaleExtra = 0.25f;
constexpr float kBoardCatScale = 0.8f;
constexpr int kBoardZOrder = 20;
constexpr float kBoardOffscreen = 300;
constexpr float kBoardSeconds = 1.8f;
constexpr float kSkipMargin = 18;
constexpr int kSkipZOrder = 101;
constexpr float kSkipBlink = 0.4f;
constexpr int kSaucerTag = 203;
constexpr int kCloudsTag = 204;
constexpr int kCloudPlacesTag = 100;
constexpr int kTrainTag = 205;
// The strip and the logo share tag 206 without clashing, because each is looked up under its own
// parent: the strip inside the train's tree, the logo inside the balloons'.
constexpr int kStripTag = 206;
constexpr int kLogoTag = 206;
constexpr int kPlaceTag = 200;
constexpr int kRocketTag = 201;
constexpr float kSaucerCatScale = 0.46f;
constexpr float kCloudCatScale = 0.5f;
constexpr float kTrainCatScale = 0.4f;
constexpr float kGroundCatY = 320;
// Small enough that its ears stay under the start buttons in the middle of the screen.
constexpr float kGroundCatScale = 0.85f;
constexpr float kGroundFromScale = 3;
constexpr float kGroundFromY = -2400;
constexpr float kShadowRise = 8;
constexpr float kFlashSeconds = 1.6f;
// Above everything else on the layer. The start menu uses this value minus one, so it lies over
// the boards but under a flash that is still fading.
constexpr int kFlashZOrder = 2001;
constexpr float kTapDrop = 66;
constexpr float kTapBlink = 0.8f;
constexpr float kBalloonEvery = 0.4f;
constexpr float kBalloonRise = 2300;
// With the ride of 6600 units the train stops at 2300 before it is sent back to this start.
constexpr float kTrainStartX = -4300;
constexpr float kTrainRide = 6600;
constexpr float kButtonTextSize = 60;
constexpr eng::Color4B kButtonOutline{8, 13, 30, 240};
constexpr float kButtonOutlineWidth = 8;
constexpr float kButtonGap = 70;
constexpr float kMenuFade = 0.3f;

eng::Director& director() {
    return *eng::Director::getInstance();
}

// Walks down one child per tag and gives null as soon as a step is missing, also when the start
// itself is null, so callers can chain lookups and test only the last one. For example {200, 200,
// 200} goes three levels below the start.
eng::Node* childPath(eng::Node* from, std::initializer_list<int> tags) {
    for (int tag : tags) {
        if (!from) return nullptr;
        from = from->getChildByTag(tag);
    }
    return from;
}

}  // namespace

eng::Scene* IntroScene::scene() {
    eng::Scene* scene = eng::Scene::create();
    // If the layer can't be initialised, the caller still gets a scene, only an empty one.
    if (IntroScene* layer = create()) scene->addChild(layer);
    return scene;
}

IntroScene* IntroScene::create() {
    return eng::createInited(new IntroScene());
}

IntroScene::~IntroScene() = default;

bool IntroScene::init() {
    if (!Layer::init()) return false;
    eng::EventDispatcher& input = director().getEventDispatcher();
    keys_ = eng::KeyboardListener::create();
    keys_->onKeyReleased = [this](int keyCode) { onKeyReleased(keyCode); };
    input.addEventListenerWithSceneGraphPriority(keys_, this);
    touches_ = eng::TouchOneByOneListener::create();
    // Together with onTouchBegan returning true on every path, this keeps touches from reaching
    // anything beneath the layer.
    touches_->setSwallowTouches(true);
    touches_->onTouchBegan = [this](eng::Touch* touch) { return onTouchBegan(touch); };
    input.addEventListenerWithSceneGraphPriority(touches_, this);
    // Keys reach the three buttons once they are up.
    eng::MenuFocus::attachTo(this);

    // update is scheduled only after the sprite sheet is loaded, since the stages it builds ask
    // for frames by name. Until the story begins, started stays false and taps are ignored.
    scheduleOnce(
        [this](float) {
            eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile(kSheet);
            scheduleUpdate();
        },
        kSheetDelay, kSheetKey);
    return true;
}

// Hands out a cat of the side whose turn it is. With flip the turn passes to the other side
// afterwards; without it the next call draws from the same side. So the saucer's cat is of one
// side, the cloud and train cats of the other, and the ground cat of the first again.
CSNode* IntroScene::takeRole(bool flip) {
    Global* global = Global::GetInstance();
    CSNode* cat = global->getARole(global->nextRoleSide);
    if (flip) global->nextRoleSide = !global->nextRoleSide;
    return cat;
}

// --- the story, frame by frame ------------------------------------------------------------------

void IntroScene::update(float dt) {
    // The story waits here until loading has finished. storyTime doesn't grow meanwhile, so the
    // stage times count from the start of the story and not from the opening of the scene.
    if (!started) {
        if (!Global::GetInstance()->loadingDone) return;
        beginStory();
        started = true;
    }
    // The min stops the last step from overshooting 0, whatever the frame time; from then on the
    // condition is false and the sky rests.
    if (skyGradient && skyGradient->getPositionY() < 0)
        skyGradient->setPositionY(std::min(0.0f, skyGradient->getPositionY() + kSkyRise * dt));
    storyTime += dt;
    scrollStrip_(dt);

    // One stage a frame, each once.
    if (!skyAdded && storyTime > kCloudsAt) {
        // Returning after each stage spreads the building over frames. If one long frame passes
        // several stage times, the clouds come in this frame, the train in the next and the ground
        // in the one after.
        addClouds();
        return;
    }
    if (!trainAdded && storyTime > kTrainAt) {
        addCSNode_train();
        return;
    }
    if (!groundAdded && storyTime > kGroundAt) addCSNode_ground(true);
}

// Moves the strip's pieces left and reuses them without end: a piece past the left limit goes
// behind the rightmost one. It does nothing until the train stage has set scrollStrip.
void IntroScene::scrollStrip_(float dt) {
    if (!scrollStrip) return;
    const auto& children = scrollStrip->getChildren();
    for (eng::Node* child : children)
        child->setPositionX(child->getPositionX() - kStripSpeed * dt);
    for (eng::Node* child : children) {
        if (child->getPositionX() >= kStripWrapX) continue;
        float farthest = child->getPositionX();
        for (eng::Node* other : children)
            farthest = std::max(farthest, other->getPositionX());
        // The random part keeps the spacing uneven, between 1400 and 1600. With the rightmost
        // piece at 1000 and a draw of 50, the piece lands at 2550.
        child->setPositionX(farthest + kStripGap +
                            static_cast<float>(Utility::randomInt(-100, 100)));
        // At most one piece is moved per frame; another one past the limit is handled in the next
        // frame, measured from the new rightmost position.
        break;
    }
}

void IntroScene::beginStory() {
    const eng::Size win = director().getWinSize();
    const float phone = Utility::getPhoneXScale();
    Global::GetInstance()->refreshRoleDepot();
    eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile(kSheet);

    skyGradient = eng::LayerGradient::create(kNight, kDay, {0, -100});
    skyGradient->setContentSize({win.width, kSkyHeight});
    skyGradient->setPositionY(kSkyStartY);
    addChild(skyGradient, -1);

    storyHolder = eng::Node::create();
    addChild(storyHolder);

    addBoards();

    // The sign is more than a picture: onTouchBegan skips only while skipSign is set. A player
    // whose setting is still missing or false therefore sees the whole story.
    if (eng::Settings::getInstance().getBool(HelloWorld::kFirstRunKey, false)) {
        skipSign = eng::Sprite::createWithSpriteFrameName("intro_skip.png");
        skipSign->setScale(phone);
        skipSign->setAnchorPoint({1, 1});
        skipSign->setPosition(win.width - kSkipMargin, win.height - kSkipMargin);
        skipSign->runAction(Global::GetInstance()->genFadeForeverAction(kSkipBlink));
        storyHolder->addChild(skipSign, kSkipZOrder);
    }

    addSaucer();
    Utility::playBMG("bgm/intro.mp3", false);
}

// Builds the boards once, hidden, and leaves it to boardsEnterARound to show and place them. They
// are children of the layer, not of storyHolder, so they survive the clearing in skip and the
// pointers in boards stay valid.
void IntroScene::addBoards() {
    const float phone = Utility::getPhoneXScale();
    for (int index = 100; index < 100 + kBoardCount; ++index) {
        CSNode* board = CSNode::create("intro/intro_board.csb", "", true);
        board->setVisible(false);
        addChild(board, kBoardZOrder);
        CSNode* cat = Global::GetInstance()->genPlayer_index(index, "idle", "idle_1", true);
        cat->setSpeedFactor(static_cast<float>(Utility::randomInt(80, 110)) / 100);
        cat->setScale(kBoardCatScale);
        // The cat joins the placeholder's parent, because the placeholder's position is given in
        // that parent's space. Without a placeholder it sits on the board itself.
        if (eng::Node* place = childPath(board->getRootNode(), {kPlaceTag, kPlaceTag, kPlaceTag})) {
            cat->setPosition(place->getPosition());
            place->getParent()->addChild(cat);
        } else {
            board->addChild(cat);
        }
        board->setScale(phone + kBoardScaleExtra);
        boards.push_back(board);
    }
    nextBoard = 0;
}

// The blue glow (-3), the cat (-2) and the saucer (0) are stacked by z-order, so the cat shows
// between the glow and the hull.
void IntroScene::addSaucer() {
    const eng::Size win = director().getWinSize();
    CSNode* space = CSNode::create("intro/intro_space.csb", "", false);
    space->removeAtEnd = true;
    space->setPosition(win.width / 2, win.height);
    storyHolder->addChild(space);
    eng::Node* seat = childPath(space->getRootNode(), {kSaucerTag});
    if (!seat) return;
    seat->setScale(Utility::getPhoneXScale());
    eng::Sprite* glow = eng::Sprite::createWithSpriteFrameName("hockey_ufo_blue.png");
    glow->setPositionY(40);
    glow->setScale(2);
    seat->addChild(glow, -3);
    CSNode* cat = takeRole(true);
    cat->setScale(kSaucerCatScale);
    cat->setPositionY(-76);
    seat->addChild(cat, -2);
    eng::Sprite* saucer = eng::Sprite::createWithSpriteFrameName("hockey_ufo.png");
    saucer->setScale(2);
    seat->addChild(saucer, 0);
}

void IntroScene::addClouds() {
    // Set before anything can return early: if the animation file has no placeholders, update must
    // not build the stage again on every frame.
    skyAdded = true;
    ++cloudsBuilt_;
    const eng::Size win = director().getWinSize();
    CSNode* sky = CSNode::create("intro/intro_sky.csb", "", false);
    sky->removeAtEnd = true;
    sky->setPosition(win.width / 2, 0);
    storyHolder->addChild(sky);
    eng::Node* holder = childPath(sky->getRootNode(), {kCloudsTag});
    if (!holder) return;
    holder->setScale(Utility::getPhoneXScale());
    eng::Node* places = childPath(holder, {kCloudsTag, kCloudPlacesTag});
    if (!places) return;
    // Tags with no placeholder are passed over, so fewer than five cats may appear. The place
    // named Node_5 puts its cat behind its siblings.
    for (int tag = 100; tag <= 104; ++tag) {
        eng::Node* place = places->getChildByTag(tag);
        if (!place) continue;
        CSNode* cat = takeRole(false);
        cat->setScale(kCloudCatScale);
        cat->setPosition(place->getPosition());
        places->addChild(cat, place->getName() == "Node_5" ? -1 : 0);
    }
}

// Builds the train, and records trainNode, which canStartSch sets riding, and scrollStrip, which
// update moves. Both point into this tree, so unlike the saucer and cloud stages it doesn't set
// removeAtEnd. skip runs this a second time to replace a train it has cleared.
void IntroScene::addCSNode_train() {
    trainAdded = true;
    ++trainsBuilt_;
    const eng::Size win = director().getWinSize();
    CSNode* train = CSNode::create("intro/intro_train.csb", "", false);
    train->setPosition(win.width / 2, 0);
    storyHolder->addChild(train, 0, kTrainTag);
    eng::Node* r = childPath(train->getRootNode(), {kTrainTag});
    if (!r) return;
    r->setScale(Utility::getPhoneXScale());
    trainNode = r->getChildByTag(kTrainTag);
    scrollStrip = r->getChildByTag(kStripTag);
    eng::Node* c = childPath(trainNode, {kTrainTag});
    if (eng::Node* seats = childPath(c, {kPlaceTag})) {
        for (int tag = 200; tag <= 204; ++tag) {
            eng::Node* place = seats->getChildByTag(tag);
            if (!place) continue;
            CSNode* cat = takeRole(false);
            cat->setScale(kTrainCatScale);
            cat->setPosition(place->getPosition());
            seats->addChild(cat);
        }
    }
    // The seats were filled without flipping, so that the whole train carries one side; the turn
    // passes once here, for the ground cat.
    Global::GetInstance()->nextRoleSide = !Global::GetInstance()->nextRoleSide;
    if (eng::Node* mount = childPath(c, {kRocketTag, kRocketTag})) {
        eng::Sprite* rocket = eng::Sprite::createWithSpriteFrameName("intro_rocket.png");
        rocket->setScale(2);
        rocket->setAnchorPoint({0.5f, 0});
        mount->addChild(rocket);
    }
}

// Builds the ground with its jumping cat. When animated, it flies in from three times its size and
// 2400 units below, and a separate delay on storyHolder then calls onGroundInPosition. When not,
// it stands in place at once and nothing is called, so the caller has to do the follow-up itself,
// as skip does.
void IntroScene::addCSNode_ground(bool animated) {
    groundAdded = true;
    ++groundsBuilt_;
    const eng::Size win = director().getWinSize();
    const float phone = Utility::getPhoneXScale();
    CSNode* ground = CSNode::create("intro/intro_ground.csb", "", true);
    ground->setPosition(win.width / 2, 0);
    storyHolder->addChild(ground);
    if (animated) {
        ground->setScale(kGroundFromScale);
        ground->setPositionY(kGroundFromY);
        ground->runAction(eng::Spawn::create({
            eng::EaseSineOut::create(eng::MoveTo::create(kGroundFlySeconds, {win.width / 2, 0})),
            eng::EaseSineOut::create(eng::ScaleTo::create(kGroundFlySeconds, 1)),
        }));
        eng::Action* settle = eng::Sequence::create({
            eng::DelayTime::create(kGroundSettleSeconds),
            eng::CallFunc::create([this] { onGroundInPosition(); }),
        });
        settle->setTag(kGroundActionTag);
        storyHolder->runAction(settle);
    }
    eng::Node* holder = ground->getDecorHolder() ? ground->getDecorHolder() : ground;
    CSNode* cat = takeRole(true);
    cat->setPosition(0, kGroundCatY);
    cat->setScale(phone * kGroundCatScale);
    holder->addChild(cat, 2);
    jumpForever(cat);
    // The shadow is a sibling of the cat, not its child, so it stays on the ground while the cat
    // jumps. It lies one z-order below.
    eng::Sprite* shadow = eng::Sprite::createWithSpriteFrameName("mm_catshadow2.png");
    shadow->setScale(phone + 1);
    shadow->setPosition(cat->getPositionX(), cat->getPositionY() + kShadowRise);
    holder->addChild(shadow, 1);
}

// Removing the sign ends the chance to skip. From here until canStartSch runs, taps do nothing, so
// skip can't bring in the balloons and boards a second time.
void IntroScene::onGroundInPosition() {
    addCSNode_ballon();
    if (skipSign) {
        skipSign->removeFromParent();
        skipSign = nullptr;
    }
    scheduleOnce([this](float) { canStartSch(); }, kSettleSeconds, kCanStartKey);
}

void IntroScene::addCSNode_ballon() {
    ++balloonsBuilt_;
    const eng::Size win = director().getWinSize();
    balloons = CSNode::create("intro/intro_ballons.csb", "", false);
    balloons->setPosition(win.width / 2, 0);
    storyHolder->addChild(balloons, -1);
    balloons->setLastFrameCallFunc([this] { onBallonOver(); });
    if (eng::Node* logoHolder = childPath(balloons->getRootNode(), {kLogoTag})) {
        eng::Sprite* logo =
            eng::Sprite::createWithSpriteFrameName(Utility::genLanSpec("intro_logo", "png"));
        logo->setScale(Utility::getPhoneXScale());
        logoHolder->addChild(logo);
    }
    boardsEnterARound();
}

void IntroScene::onBallonOver() {
    if (!balloons) return;
    // Cleared first, so the pulse is started once even if the animation reaches its last frame
    // again.
    balloons->setLastFrameCallFunc(nullptr);
    eng::Node* logoHolder = childPath(balloons->getRootNode(), {kLogoTag});
    if (!logoHolder || logoHolder->getChildren().empty()) return;
    const auto& children = logoHolder->getChildren();
    eng::Node* chosen =
        children[static_cast<size_t>(Utility::randomInt(0, static_cast<int>(children.size()) - 1))];
    const float phone = Utility::getPhoneXScale();
    // Grows by 0.1 in 1.2 seconds and shrinks back in 0.8. The scales are absolute, so whichever
    // child was drawn settles at the phone scale.
    chosen->runAction(eng::RepeatForever::create(eng::Sequence::create({
        eng::ScaleTo::create(1.2f, phone + 0.1f),
        eng::ScaleTo::create(0.8f, phone),
        eng::DelayTime::create(0.1f),
    })));
}

// Sends two boards across in opposite directions, then calls itself for the next round. The start
// moves on by one, so with four boards the pairs are 0 and 1, 1 and 2, 2 and 3, 3 and 0. It needs
// at least two boards: with one, the second crossing would stop the first, which carries the call
// for the next round.
void IntroScene::boardsEnterARound() {
    if (boards.empty()) return;
    const eng::Size win = director().getWinSize();
    const float wait = static_cast<float>(Utility::randomInt(30, 50)) / 100;
    const int count = static_cast<int>(boards.size());
    const int k = nextBoard;
    const auto cross = [&](int index, bool fromLeft, bool chain) {
        CSNode* board = boards[static_cast<size_t>(index)];
        board->setVisible(true);
        // The second board of a round opens the next one. Its old ride may still have its final
        // Hide to run, which would make the board vanish just after being shown.
        board->stopActionByTag(kBoardActionTag);
        // Even boards ride at 70 in front, odd ones at 160 behind. Neighbours in the list
        // therefore pass each other at different heights, the lower one nearer.
        const float y = static_cast<float>(index % 2) * 90 + 70;
        board->setPosition(fromLeft ? -kBoardOffscreen : win.width + kBoardOffscreen, y);
        board->setFlippedX(!fromLeft);
        board->setLocalZOrder(10 - index % 2);
        board->play("", true);
        std::vector<eng::FiniteTimeAction*> steps{
            eng::DelayTime::create(wait),
            eng::MoveTo::create(kBoardSeconds,
                                {fromLeft ? win.width + kBoardOffscreen : -kBoardOffscreen, y}),
            eng::Hide::create(),
        };
        // Only one of the pair carries the next round. Both share the same wait and travel time,
        // so one call is enough, and two would double the boards with each round.
        if (chain) steps.push_back(eng::CallFunc::create([this] { boardsEnterARound(); }));
        eng::Action* ride = eng::Sequence::create(steps);
        ride->setTag(kBoardActionTag);
        board->runAction(ride);
    };
    cross(k, true, true);
    cross((k + 1) % count, false, false);
    nextBoard = k + 1 >= count ? 0 : k + 1;
}

// Turns the story into the waiting screen, reached either from the timer after the ground has
// arrived or directly from skip. settled_ lets only the first call through.
void IntroScene::canStartSch() {
    if (settled_) return;
    settled_ = true;
    unschedule(kCanStartKey);
    if (skipSign) {
        skipSign->removeFromParent();
        skipSign = nullptr;
    }
    const eng::Size win = director().getWinSize();
    // Three times the window and shifted back by one window each way, so it covers the screen with
    // a full window to spare on every side.
    eng::LayerColor* flash =
        eng::LayerColor::create({255, 255, 255, 255}, 3 * win.width, 3 * win.height);
    flash->setPosition(-win.width, -win.height);
    addChild(flash, kFlashZOrder);
    flash->runAction(
        eng::Sequence::create({eng::FadeOut::create(kFlashSeconds), eng::RemoveSelf::create()}));
    canStart = true;

    eng::Sprite* tap = eng::Sprite::createWithSpriteFrameName("intro_tap.png");
    tap->setPosition(win.width / 2, win.height / 2 - kTapDrop);
    tap->setScale(2);
    tap->setOpacity(0);
    storyHolder->addChild(tap, kTapSignTag, kTapSignTag);
    tap->runAction(Global::GetInstance()->genFadeForeverAction(kTapBlink));

    // Sends the train straight to its start far on the left; the jump happens while the flash
    // above is still fully white.
    if (trainNode) trainMoveForever(trainNode);
    if (!isScheduled(kBalloonKey))
        schedule([this](float) { ballonSch(); }, kBalloonEvery, kBalloonKey);
}

// Puts the train back at its start, waits 4 to 7 seconds, crosses in 3 to 4 and repeats with new
// random times. The action runs on the node itself, so it ends when the node is removed.
void IntroScene::trainMoveForever(eng::Node* node) {
    node->setPositionX(kTrainStartX);
    eng::Action* ride = eng::Sequence::create({
        eng::DelayTime::create(static_cast<float>(Utility::randomInt(40, 70)) / 10),
        eng::MoveBy::create(static_cast<float>(Utility::randomInt(30, 40)) / 10, {kTrainRide, 0}),
        eng::CallFunc::create([this, node] { trainMoveForever(node); }),
    });
    ride->setTag(kBoardActionTag);
    node->runAction(ride);
}

// Releases one balloon from below the screen. Each rises 2300 units in 3 to 5 seconds and removes
// itself; with one every 0.4 seconds, roughly a dozen at most are in the air. The x range runs to
// both sides of 0 because the parent stands at mid-screen.
void IntroScene::ballonSch() {
    if (!balloons) return;
    const float halfWidth = director().getWinSize().width / 2;
    char name[32];
    std::snprintf(name, sizeof name, "intro_ballon_%d.png", Utility::randomInt(1, 7));
    eng::Sprite* balloon = eng::Sprite::createWithSpriteFrameName(name);
    const int half = static_cast<int>(halfWidth);
    balloon->setPosition(static_cast<float>(Utility::randomInt(-half, half)), -120);
    balloon->setScale(2);
    // Under the file's tree: behind the title and its own balloons.
    balloons->addChild(balloon, -1);
    balloon->runAction(eng::Sequence::create({
        eng::MoveBy::create(static_cast<float>(Utility::randomInt(300, 500)) / 100,
                            {0, kBalloonRise}),
        eng::RemoveSelf::create(),
    }));
}

// Waits 2 to 9 seconds, hops once on the spot and starts again with fresh random values, which a
// plain repeating action would not draw anew.
void IntroScene::jumpForever(eng::Node* node) {
    eng::Action* jump = eng::Sequence::create({
        eng::DelayTime::create(static_cast<float>(Utility::randomInt(200, 900)) / 100),
        eng::JumpBy::create(0.4f, {0, 0}, static_cast<float>(Utility::randomInt(80, 110)), 1),
        eng::CallFunc::create([this, node] { jumpForever(node); }),
    });
    jump->setTag(Global::kIdleJumpActionTag);
    node->runAction(jump);
}

// --- skipping ----------------------------------------------------------------------------------

void IntroScene::skip() {
    // What was still on its way is overtaken: nothing of it may arrive later.
    storyHolder->stopActionByTag(kGroundActionTag);
    unschedule(kCanStartKey);
    // This destroys the sign, train, strip and balloons, so the pointers to them are nulled before
    // anything else can use them; update would otherwise move a strip that is gone.
    storyHolder->removeAllChildren();
    skipSign = nullptr;
    trainNode = nullptr;
    scrollStrip = nullptr;
    balloons = nullptr;
    // Marks the stages as done, so update doesn't build them again when storyTime reaches their
    // times.
    skyAdded = trainAdded = groundAdded = true;
    skyGradient->setPositionY(0);

    // Rebuilds the last picture of the story: the train at its final frame, the balloons at
    // theirs, and the ground without its flight. The train goes in before the ground, as in the
    // story, since both have z-order 0 in storyHolder. canStartSch comes last because it needs the
    // new trainNode and balloons.
    addCSNode_train();
    if (auto* train = dynamic_cast<CSNode*>(storyHolder->getChildByTag(kTrainTag)))
        train->gotoLast();
    addCSNode_ballon();
    balloons->gotoLast();
    addCSNode_ground(false);
    canStartSch();
}

// --- input -------------------------------------------------------------------------------------

bool IntroScene::onTouchBegan(eng::Touch*) {
    // While leaving, taps are still claimed but have no effect.
    if (!started || leaving_) return true;
    if (skipSign) {
        skip();
    } else if (canStart) {
        // Cleared at once, so that further taps can't add a second menu.
        canStart = false;
        Utility::playSFX("taptostart.mp3");
        storyHolder->removeChildByTag(kTapSignTag);
        showStartMenu();
    }
    return true;
}

void IntroScene::showStartMenu() {
    const eng::Size win = director().getWinSize();
    const float phone = Utility::getPhoneXScale();
    struct Entry {
        const char* picture;
        const char* textKey;
        // Each row names the member function its button calls; the lambda below copies that
        // pointer, so it doesn't depend on this local table.
        void (IntroScene::*callback)();
        const char* name;
    };
    const Entry entries[] = {
        {"intro_btn1.png", "Intro_Single", &IntroScene::singleCB, "single"},
        {"intro_btn2.png", "Intro_Multi", &IntroScene::multiCB, "multi"},
        {"intro_btn3.png", "Intro_Credits", &IntroScene::infoCB, "about"},
    };
    MenuAdvance* menu = MenuAdvance::create();
    for (const Entry& entry : entries) {
        auto* button = MenuItemSpritePro::create(
            eng::Sprite::createWithSpriteFrameName(entry.picture),
            [this, callback = entry.callback](eng::MenuItem*) { (this->*callback)(); });
        button->setScale(phone);
        button->setBaseScale(phone);
        button->setName(entry.name);
        eng::Label* label =
            Global::genSysLabel(Global::GetInstance()->getString(entry.textKey), kButtonTextSize);
        label->enableOutline(kButtonOutline, kButtonOutlineWidth);
        button->setLabel(label);
        menu->addChild(button);
    }
    menu->alignItemsVerticallyWithPadding(kButtonGap);
    menu->setPosition(win.width / 2, win.height / 2);
    addChild(menu, kFlashZOrder - 1, kStartMenuTag);
    eng::log("intro: the buttons are up");
}

MenuAdvance* IntroScene::getStartMenu() const {
    return getChildByTag<MenuAdvance>(kStartMenuTag);
}

void IntroScene::onKeyReleased(int keyCode) {
    // Until the buttons are up, a player's press key is a tap on the story (the focus takes
    // it once there is something to press).
    eng::MenuFocus::PlayerKey key;
    if (eng::MenuFocus::playerKeyOf(keyCode, key) && key.isPress) {
        // Passing null works because onTouchBegan never looks at its touch. Once the menu exists,
        // the key is left to the focus.
        if (!getStartMenu()) onTouchBegan(nullptr);
        return;
    }
    if (keyCode != eng::KeyCode::kBack) return;
    // The first back key only arms the exit and shows a notice; a second one before exitSch runs
    // ends the game. After that the count starts over.
    if (exitArmed) {
        eng::log("intro: back pressed twice; the game ends");
        director().end();
        return;
    }
    exitArmed = true;
    Toast::showToast(Global::GetInstance()->getString("Sys_Exit"), kExitToastSeconds, 0);
    scheduleOnce([this](float) { exitSch(); }, kExitArmedSeconds, kExitKey);
}

void IntroScene::exitSch() {
    exitArmed = false;
}

// --- leaving -----------------------------------------------------------------------------------

void IntroScene::singleCB() {
    goToMainMenu(true);
}

void IntroScene::multiCB() {
    goToMainMenu(false);
}

void IntroScene::infoCB() {
    Global* global = Global::GetInstance();
    // The window needs no value, hence 0, and false puts it on player 1's side at the bottom.
    global->showInGameLayer(kAboutDialog, 0, false, global->getString("Intro_Credits"),
                            global->getString("Intro_CreditsContent"));
}

void IntroScene::goToMainMenu(bool single) {
    // The buttons stay on screen during the fade, and a second press must not replace the scene
    // again.
    if (leaving_) return;
    leaving_ = true;
    // Set before HelloWorld::createScene is called below, so the choice is already in place while
    // that scene is built.
    Global::GetInstance()->singleMode = single;
    stopAllActions();
    // The timers must end before the sheet is dropped: ballonSch would go on asking for balloon
    // frames, and update could still build a stage.
    unscheduleAllCallbacks();
    unscheduleUpdate();
    storyHolder->stopAllActions();
    eng::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(kSheet);
    director().replaceScene(eng::TransitionFade::create(kMenuFade, HelloWorld::createScene()));
}
