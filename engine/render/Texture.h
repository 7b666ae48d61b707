#pragma once

#include <string>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/render/Image.h"

namespace eng {

// A picture ready for drawing. Pixels are kept premultiplied on the CPU side and uploaded
// when first drawn, so textures can be made (and sized, and tested) without a GL context,
// and survive a renderer being replaced.
class Texture : public Ref {
public:
    // Takes straight-alpha pixels and premultiplies them.
    static Texture* create(Image straightAlpha);
    static Texture* createPremultiplied(Image premultiplied);

    int getPixelsWide() const { return image_.width; }
    int getPixelsHigh() const { return image_.height; }
    // One texel is one design unit.
    Size getContentSize() const {
        return {static_cast<float>(image_.width), static_cast<float>(image_.height)};
    }
    const Image& getImage() const { return image_; }  // premultiplied
    // Replaces the pixels (labels redraw their text this way).
    void setImage(Image premultiplied);

    // Linear filtering (default) or nearest.
    void setAntiAlias(bool smooth);
    bool isAntiAlias() const { return smooth_; }

    // The GL name in the current context; uploads when needed. 0 without a renderer.
    unsigned getGLName();

    // Where the cache found it (empty for made-up textures).
    const std::string& getPath() const { return path_; }
    void setPath(const std::string& path) { path_ = path; }

private:
    explicit Texture(Image premultiplied);
    ~Texture() override;
    void releaseGLName();

    Image image_;
    std::string path_;
    bool smooth_ = true;
    bool dirty_ = true;
    unsigned name_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace eng
