#include "Controls/CSNode.h"

#include <cstdio>

#include "engine/anim/AnimationLoader.h"
#include "engine/render/Sprite.h"
#include "persistence/Utility.h"

namespace {
constexpr const char* kEveryFrameKey = "CSNode.onEveryFrame";
constexpr int kDecorZOrder = 1;
}  // namespace

CSNode::CSNode() {
    setAnchorPoint({0.5f, 0.5f});
    decorHolder_ = eng::Node::create();
    addChild(decorHolder_, kDecorZOrder);
}

CSNode* CSNode::create(const std::string& fileName, const std::string& animation, bool loop) {
    auto* node = new CSNode();
    if (!node->initWithFile(fileName, animation, loop)) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool CSNode::initWithFile(const std::string& fileName, const std::string& animation, bool loop) {
    if (!Node::init()) return false;
    // A missing or damaged file still gives an (empty) tree and timeline, so the figure
    // simply shows nothing; the loader has already said what is wrong.
    eng::LoadedAnimation anim = eng::AnimationLoader::load(fileName);
    rootNode_ = anim.root;
    addChild(rootNode_);
    timeline_ = anim.timeline;
    runAction(timeline_);
    fileName_ = fileName;
    play(animation, loop);
    schedule([this](float) { onEveryFrame(); }, 0, kEveryFrameKey);
    return true;
}

// --- playing -----------------------------------------------------------------------------------

void CSNode::play(const std::string& name, bool loop) {
    const std::vector<std::string> parts = Utility::splitString(name, "-");
    if (parts.size() >= 2 && parts[1] == "random") collectRandomNames(parts[0]);

    // Once in random mode, every request picks among the variants.
    if (!randomNames_.empty()) {
        curAnimName_ = pickRandomName();
        nextAnimName_ = pickRandomName();
    } else {
        curAnimName_ = name;
    }

    if (timeline_->hasAnimation(curAnimName_)) {
        lastFrame_ = timeline_->getAnimationEndFrame(curAnimName_);
        timeline_->play(curAnimName_, loop);
    } else {
        lastFrame_ = timeline_->getDuration();
        timeline_->playAll(loop);
    }
    lastFrameCallback_ = nullptr;
    seenFrame_ = getCurFrameIndex();
    endSeen_ = false;
    applySizeMarker();
}

void CSNode::collectRandomNames(const std::string& baseName) {
    randomNames_.clear();
    for (int i = 1; i <= kMaxRandomVariants; ++i) {
        char variant[256];
        std::snprintf(variant, sizeof variant, "%s_%d", baseName.c_str(), i);
        if (!timeline_->hasAnimation(variant)) break;
        randomNames_.emplace_back(variant);
    }
}

const std::string& CSNode::pickRandomName() const {
    const int last = static_cast<int>(randomNames_.size()) - 1;
    return randomNames_[static_cast<size_t>(Utility::randomInt(0, last))];
}

void CSNode::applySizeMarker() {
    const eng::Node* marker = rootNode_->getChildByTag(kSizeMarkerTag);
    if (!marker) return;
    const eng::Size size = marker->getContentSize();
    setContentSize({size.width * marker->getScaleX(), size.height * marker->getScaleY()});
}

void CSNode::onEveryFrame() {
    if (isPaused_) return;
    // A loop normally shows its last frame before it wraps; one that jumped over it within a
    // step (a long frame, a speed factor above 1) has still reached its end once.
    const int frame = getCurFrameIndex();
    const bool wrapped = timeline_->isLooping() && frame < seenFrame_;
    const bool jumpedOverEnd = wrapped && !endSeen_;
    seenFrame_ = frame;
    if (wrapped) endSeen_ = false;
    const bool atEnd = frame >= lastFrame_ - 1;
    if (atEnd) endSeen_ = true;
    if (!atEnd && !jumpedOverEnd) return;

    // The callback may take us off our parent and drop the last reference to us.
    eng::RefPtr<CSNode> keepAlive(this);
    if (lastFrameCallback_) {
        // A copy: the callback is allowed to clear or replace itself.
        std::function<void()> callback = lastFrameCallback_;
        callback();
    }
    if (!nextAnimName_.empty()) {
        play(nextAnimName_, true);
        nextAnimName_.clear();
        if (!randomNames_.empty()) nextAnimName_ = pickRandomName();
    }
    if (removeAtEnd && getParent()) removeFromParent();
}

void CSNode::setLastFrameCallFunc(std::function<void()> callback) {
    lastFrameCallback_ = std::move(callback);
}

void CSNode::pauseAnim() {
    isPaused_ = true;
    timeline_->pause();
}

void CSNode::resumeAnim() {
    isPaused_ = false;
    timeline_->resume();
}

void CSNode::setSpeedFactor(float factor) {
    timeline_->setTimeSpeed(factor);
}

float CSNode::getSpeedFactor() const {
    return timeline_->getTimeSpeed();
}

int CSNode::getCurFrameIndex() const {
    return timeline_->getCurrentFrame();
}

void CSNode::gotoLast() {
    timeline_->gotoFrameAndPlay(lastFrame_, false);
    seenFrame_ = getCurFrameIndex();
}

// --- look ------------------------------------------------------------------------------------

void CSNode::setFlippedX(bool flipped) {
    if (flipped == flippedX_) return;
    flippedX_ = flipped;
    const eng::Vec3 rotation = getRotation3D();
    setRotation3D({rotation.x, flipped ? 180.0f : 0.0f, rotation.z});
}

void CSNode::setFlippedY(bool flipped) {
    if (flipped == flippedY_) return;
    flippedY_ = flipped;
    const eng::Vec3 rotation = getRotation3D();
    setRotation3D({flipped ? 180.0f : 0.0f, rotation.y, rotation.z});
}

void CSNode::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    if (!rootNode_) return;
    for (eng::Node* child : rootNode_->getChildren())
        if (auto* sprite = dynamic_cast<eng::Sprite*>(child)) sprite->setOpacity(opacity);
}

void CSNode::setColor(const eng::Color3B& color) {
    Node::setColor(color);
    if (!rootNode_) return;
    for (eng::Node* child : rootNode_->getChildren())
        if (auto* sprite = dynamic_cast<eng::Sprite*>(child)) sprite->setColor(color);
}

// Decorations go with the animation: a shadow hung at (0, 0) of the holder sits at the
// figure's feet, not at the corner of its box.
void CSNode::setContentSize(const eng::Size& size) {
    Node::setContentSize(size);
    if (rootNode_) rootNode_->setPosition(size.width / 2, size.height / 2);
    if (decorHolder_) decorHolder_->setPosition(size.width / 2, size.height / 2);
}

void CSNode::cleanup() {
    if (inDepot) return;
    Node::cleanup();
}
