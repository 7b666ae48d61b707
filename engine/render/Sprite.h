#pragma once

#include <string>

#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Node.h"

namespace eng {

// A picture on screen: a sprite frame or a whole picture file, tinted by the node's
// displayed colour and opacity. Its content size is the frame's original size (in design
// units, also for a frame drawn at more pixels per unit, whose finer pixels fill the same
// box) and its anchor the centre. A sprite whose frame is missing draws nothing.
class Sprite : public Node {
public:
    static Sprite* create();
    // A whole picture file, through the texture cache.
    static Sprite* create(const std::string& pictureFile);
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithTexture(Texture* texture);
    static Sprite* createWithTexture(Texture* texture, const Rect& rect);
    bool init() override;

    void setSpriteFrame(SpriteFrame* frame);
    // Looks the name up in the sprite-frame cache (a missing name is reported and leaves
    // the sprite empty).
    void setSpriteFrame(const std::string& frameName);
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    Texture* getTexture() const { return frame_ ? frame_->getTexture() : nullptr; }
    void setTexture(Texture* texture);
    // A part of the current texture (pixels, y down); the content size follows, at the
    // current frame's pixels per unit.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const;

    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedX() const { return flipX_; }
    bool isFlippedY() const { return flipY_; }

    void setBlendFunc(BlendFunc blend) { blend_ = blend; }
    BlendFunc getBlendFunc() const { return blend_; }

    void setContentSize(const Size& size) override;
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    Sprite();
    void displayedColorChanged() override { colorDirty_ = true; }

private:
    void updateLocalQuad();

    RefPtr<SpriteFrame> frame_;
    bool flipX_ = false, flipY_ = false;
    BlendFunc blend_;
    Vertex local_[4];  // node-space corners, texture coordinates and colour
    bool quadDirty_ = true;
    bool colorDirty_ = true;
};

}  // namespace eng
