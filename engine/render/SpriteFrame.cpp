/*
 * Builds frames: the short create describes an upright, untrimmed picture at one pixel per unit
 * and passes it to the long one, which fills in a new autoreleased frame.
 */
#include "engine/render/SpriteFrame.h"

namespace eng {

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rect) {
    return create(texture, rect, false, {}, rect.size);
}

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize,
                                 float pixelsPerUnit) {
    auto* frame = new SpriteFrame();
    frame->texture_ = texture;
    frame->rect_ = rect;
    frame->rotated_ = rotated;
    frame->offset_ = offset;
    frame->originalSize_ = originalSize;
    // getTrimmedSize divides by the density, so it must stay above zero.
    frame->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 1;
    return autoreleased(frame);
}

}  // namespace eng
