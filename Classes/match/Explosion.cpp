/*
 * Picks the file for the bang's size and applies the whole look before the node joins its parent.
 * The parent is tested first, so nothing is loaded for a bang that has nowhere to go.
 */
#include "match/Explosion.h"

#include "Controls/CSNode.h"

namespace {

constexpr const char* kSmallFile = "ingame/ingame_explode_small.csb";
constexpr const char* kBigFile = "ingame/ingame_explode_big.csb";

}  // namespace

const char* explosionFile(ExplosionSize size) {
    return size == ExplosionSize::Big ? kBigFile : kSmallFile;
}

CSNode* addExplosion(eng::Node* parent, const eng::Vec2& at, const ExplosionLook& look) {
    if (!parent) return nullptr;
    CSNode* bang = CSNode::create(explosionFile(look.size), "", look.loop);
    if (!bang) return nullptr;
    bang->setPosition(at);
    bang->setScale(look.scale);
    bang->removeAtEnd = look.removeAtEnd;
    parent->addChild(bang, look.zOrder);
    return bang;
}
