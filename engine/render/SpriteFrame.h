#pragma once

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/render/Texture.h"

namespace eng {

// A picture cut from a texture. `rect` is in texture pixels with y down from the top-left
// corner and has the size of the frame as shown; a rotated frame lies in the texture turned
// a quarter turn clockwise, so it covers rect.size with width and height swapped. Frames
// trimmed of transparent borders remember their original size and where the trimmed part
// sat in it (`offset`: from the original's centre to the trimmed part's centre, y up).
class SpriteFrame : public Ref {
public:
    static SpriteFrame* create(Texture* texture, const Rect& rect);
    static SpriteFrame* create(Texture* texture, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize);

    Texture* getTexture() const { return texture_.get(); }
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    const Vec2& getOffset() const { return offset_; }
    const Size& getOriginalSize() const { return originalSize_; }

private:
    SpriteFrame() = default;

    RefPtr<Texture> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
};

}  // namespace eng
