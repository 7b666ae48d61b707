/*
 * Shows one sprite frame as a textured quad. The ways of choosing a picture all end in
 * setSpriteFrame, which stores the frame, takes over its original size and marks the quad as
 * stale. The quad is cached in node space and rebuilt by draw only when a frame, flip or size
 * change has marked it; colour has its own mark. Each draw then needs only to carry the four
 * corners into window space.
 */
#include "engine/render/Sprite.h"

#include <utility>

#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

namespace eng {

Sprite::Sprite() {
    setAnchorPoint({0.5f, 0.5f});
}

bool Sprite::init() {
    return true;
}

Sprite* Sprite::create() {
    return createInited(new Sprite());
}

Sprite* Sprite::create(const std::string& pictureFile) {
    Sprite* sprite = create();
    // If no texture comes back, setTexture empties the sprite; the caller still gets a valid node
    // that draws nothing.
    sprite->setTexture(TextureCache::getInstance().addImage(pictureFile));
    return sprite;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    Sprite* sprite = create();
    sprite->setSpriteFrame(frameName);
    return sprite;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    Sprite* sprite = create();
    sprite->setSpriteFrame(frame);
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    Sprite* sprite = create();
    sprite->setTexture(texture);
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect) {
    Sprite* sprite = create();
    if (texture) sprite->setSpriteFrame(SpriteFrame::create(texture, rect));
    return sprite;
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    frame_ = frame;
    quadDirty_ = true;
    // The base version is called directly because the quad is already marked. A size set earlier
    // through setContentSize is lost here, so stretching has to follow the choice of frame.
    Node::setContentSize(frame ? frame->getOriginalSize() : Size());
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    setSpriteFrame(SpriteFrameCache::getInstance().getSpriteFrameByName(frameName));
}

void Sprite::setTexture(Texture* texture) {
    if (!texture) {
        setSpriteFrame(static_cast<SpriteFrame*>(nullptr));
        return;
    }
    Size size = texture->getContentSize();
    setSpriteFrame(SpriteFrame::create(texture, {0, 0, size.width, size.height}));
}

void Sprite::setTextureRect(const Rect& rect) {
    Texture* texture = getTexture();
    // getTexture is null when there is no frame, so this check also guards the use of frame_
    // below.
    if (!texture) return;
    // Pixels of the same picture keep the density it was drawn at.
    const float density = frame_->getPixelsPerUnit();
    // The new frame is upright and untrimmed, whatever the old one was. At density 2 a rect of 100
    // x 60 pixels gets a content size of 50 x 30.
    setSpriteFrame(SpriteFrame::create(texture, rect, false, {},
                                       {rect.size.width / density, rect.size.height / density},
                                       density));
}

const Rect& Sprite::getTextureRect() const {
    static const Rect none;
    // The reference points into the current frame, so it should not be kept across a change of
    // frame.
    return frame_ ? frame_->getRect() : none;
}

void Sprite::setFlippedX(bool flipped) {
    if (flipX_ == flipped) return;
    flipX_ = flipped;
    quadDirty_ = true;
}

void Sprite::setFlippedY(bool flipped) {
    if (flipY_ == flipped) return;
    flipY_ = flipped;
    quadDirty_ = true;
}

void Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    // The frame keeps its original size; the ratio between the two sizes becomes the stretch in
    // updateLocalQuad.
    quadDirty_ = true;
}

void Sprite::updateLocalQuad() {
    quadDirty_ = false;
    if (!frame_) return;
    const Rect& rect = frame_->getRect();
    Size original = frame_->getOriginalSize();
    Size trimmed = frame_->getTrimmedSize();  // in design units, whatever the density
    Size content = getContentSize();
    // The trimmed part inside the original box, then stretched if the content size was
    // changed from the original.
    float sx = original.width > 0 ? content.width / original.width : 1;
    float sy = original.height > 0 ? content.height / original.height : 1;
    // With an original width of 100, a trimmed width of 60 and offset 10, the left edge is (100 -
    // 60) / 2 + 10 = 30 and the right edge 90. A content width of 200 doubles these to 60 and 180.
    float x0 = ((original.width - trimmed.width) / 2 + frame_->getOffset().x) * sx;
    float y0 = ((original.height - trimmed.height) / 2 + frame_->getOffset().y) * sy;
    float x1 = x0 + trimmed.width * sx;
    float y1 = y0 + trimmed.height * sy;
    if (flipX_) {
        // Mirrors within the content box, so an off-centre trimmed part changes sides: edges 60
        // and 180 in a width of 200 become 140 and 20. The texture coordinates stay with their
        // corners, which is what turns the picture round.
        x0 = content.width - x0;
        x1 = content.width - x1;
    }
    if (flipY_) {
        y0 = content.height - y0;
        y1 = content.height - y1;
    }
    local_[0].position = {x0, y0};
    local_[1].position = {x1, y0};
    local_[2].position = {x0, y1};
    local_[3].position = {x1, y1};

    Texture* texture = frame_->getTexture();
    float tw =
        texture && texture->getPixelsWide() > 0 ? static_cast<float>(texture->getPixelsWide()) : 1;
    float th =
        texture && texture->getPixelsHigh() > 0 ? static_cast<float>(texture->getPixelsHigh()) : 1;
    float x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    if (!frame_->isRotated()) {
        setQuadTexCoords(local_, x / tw, y / th, (x + w) / tw, (y + h) / th);
    } else {
        // Lying a quarter turn clockwise: the shown bottom-left is the region's top-left.
        local_[0].texCoord = {x / tw, y / th};
        // Width and height swap in the texture: a rect at (10, 20) of 30 x 50 covers x 10 to 60
        // and y 20 to 50. The shown bottom edge runs down the region's left side, from (10, 20) to
        // (10, 50).
        local_[1].texCoord = {x / tw, (y + w) / th};
        local_[2].texCoord = {(x + h) / tw, y / th};
        local_[3].texCoord = {(x + h) / tw, (y + w) / th};
    }
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    // Returning here leaves both marks set, so changes made while the sprite is invisible are
    // worked out once, when it next shows.
    if (!frame_ || getDisplayedOpacity() == 0) return;
    if (quadDirty_) updateLocalQuad();
    if (colorDirty_) {
        // updateLocalQuad writes positions and texture coordinates only, so a colour change needs
        // no new quad and a new quad keeps its colour.
        setQuadColor(local_, premultipliedColor(getDisplayedColor(), getDisplayedOpacity()));
        colorDirty_ = false;
    }
    // Built in place: every sprite on screen passes here every frame.
    const Vertex(&l)[4] = local_;
    const Vertex quad[4] = {{nodeToWorld.apply(l[0].position), l[0].texCoord, l[0].color},
                            {nodeToWorld.apply(l[1].position), l[1].texCoord, l[1].color},
                            {nodeToWorld.apply(l[2].position), l[2].texCoord, l[2].color},
                            {nodeToWorld.apply(l[3].position), l[3].texCoord, l[3].color}};
    renderer.drawQuad(frame_->getTexture(), quad, blend_);
}

}  // namespace eng
