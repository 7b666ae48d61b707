#include "engine/render/Texture.h"

#include "engine/base/Log.h"
#include "engine/render/GL.h"

namespace eng {

Texture* Texture::create(Image straightAlpha) {
    straightAlpha.premultiplyAlpha();
    return createPremultiplied(std::move(straightAlpha));
}

Texture* Texture::createPremultiplied(Image premultiplied) {
    return autoreleased(new Texture(std::move(premultiplied)));
}

Texture::Texture(Image premultiplied)
    : image_(std::move(premultiplied)), wide_(image_.width), high_(image_.height) {}

Texture::~Texture() {
    releaseGLName();
}

void Texture::setImage(Image premultiplied) {
    image_ = std::move(premultiplied);
    wide_ = image_.width;
    high_ = image_.height;
    reload_ = nullptr;
    dirty_ = true;
}

bool Texture::reloadPixels() const {
    auto image = reload_ ? reload_() : std::nullopt;
    if (!image || image->width != wide_ || image->height != high_) {
        log("texture: %s cannot be read again; it shows clear", path_.c_str());
        return false;
    }
    image->premultiplyAlpha();
    image_ = std::move(*image);
    return true;
}

const Image& Texture::getImage() const {
    if (!holdsPixels()) reloadPixels();
    return image_;
}

void Texture::setAntiAlias(bool smooth) {
    if (smooth_ == smooth) return;
    smooth_ = smooth;
    dirty_ = true;
}

void Texture::releaseGLName() {
    if (name_ && generation_ == gl::currentGeneration()) glDeleteTextures(1, &name_);
    name_ = 0;
    generation_ = 0;
}

unsigned Texture::getGLName() {
    uint32_t generation = gl::currentGeneration();
    if (generation == 0) return 0;
    if (generation_ != generation) {
        name_ = 0;  // belonged to a context that is gone
        generation_ = generation;
        dirty_ = true;
    }
    if (!dirty_) return name_;
    if (!name_) glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    GLint filter = smooth_ ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Non-power-of-two sizes in GL ES 2 need clamping.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!holdsPixels()) reloadPixels();
    if (image_.isEmpty()) {
        const uint8_t clear[4] = {0, 0, 0, 0};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, clear);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image_.width, image_.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, image_.pixels.data());
    }
    dirty_ = false;
    // The driver has its own copy now.
    if (reload_ && !image_.isEmpty()) image_ = Image();
    return name_;
}

}  // namespace eng
