#pragma once

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/render/Texture.h"

namespace eng {

// A picture cut from a texture. `rect` is in texture pixels with y down from the top-left
// corner; a rotated frame lies in the texture turned a quarter turn clockwise, so it covers
// rect.size with width and height swapped. Frames trimmed of transparent borders remember
// their original size and where the trimmed part sat in it (`offset`: from the original's
// centre to the trimmed part's centre, y up).
//
// A frame is drawn at some pixels per design unit (1 unless said otherwise): a frame drawn
// at 2 has a rect twice its size as shown, for pictures the game shows enlarged. The offset
// and the original size are always in design units, so the original size is the size as
// shown whatever the density; only the rect counts pixels.
class SpriteFrame : public Ref {
public:
    static SpriteFrame* create(Texture* texture, const Rect& rect);
    static SpriteFrame* create(Texture* texture, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize, float pixelsPerUnit = 1);

    Texture* getTexture() const { return texture_.get(); }
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    const Vec2& getOffset() const { return offset_; }
    const Size& getOriginalSize() const { return originalSize_; }
    float getPixelsPerUnit() const { return pixelsPerUnit_; }
    // The trimmed part's size as shown: rect.size over the density.
    Size getTrimmedSize() const {
        return {rect_.size.width / pixelsPerUnit_, rect_.size.height / pixelsPerUnit_};
    }

private:
    SpriteFrame() = default;

    RefPtr<Texture> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    float pixelsPerUnit_ = 1;
};

}  // namespace eng
