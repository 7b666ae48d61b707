/*
 * Shows a text as one textured quad, splitting the work into layout and picture. Setters that can
 * change the measurements lay the text out at once, so the content size is current when they
 * return, and mark the picture stale. Drawing rasterizes a stale picture first, so several changes
 * between frames cost several layouts but one picture.
 */
#include "engine/render/Label.h"

namespace eng {

Label::Label() {
    setAnchorPoint({0.5f, 0.5f});
}

Label::~Label() = default;

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    // The fields are filled directly, not through the setters, so the text is laid out once.
    auto* label = new Label();
    label->text_ = text;
    label->fontFile_ = fontFile;
    label->style_.fontSize = fontSize;
    label->style_.dimensions = dimensions;
    label->style_.hAlign = hAlign;
    label->style_.vAlign = vAlign;
    label->relayout();
    return autoreleased(label);
}

void Label::relayout() {
    layout_ = TextRenderer::getInstance().layout(text_, fontFile_, style_);
    setContentSize(layout_.contentSize);
    pictureDirty_ = true;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setFontFile(const std::string& fontFile) {
    fontFile_ = fontFile;
    relayout();
}

void Label::setFontSize(float size) {
    style_.fontSize = size;
    relayout();
}

void Label::setDimensions(const Size& box) {
    style_.dimensions = box;
    relayout();
}

void Label::setAlignment(TextHAlignment hAlign, TextVAlignment vAlign) {
    style_.hAlign = hAlign;
    style_.vAlign = vAlign;
    relayout();
}

void Label::setLineHeight(float height) {
    style_.lineHeight = height;
    relayout();
}

void Label::setLetterSpacing(float spacing) {
    style_.letterSpacing = spacing;
    relayout();
}

void Label::setTextColor(const Color4B& color) {
    style_.textColor = color;
    // Colour moves no glyph, so the layout is kept. It carries its own copy of the style, though,
    // and rasterize is given only the layout, so that copy must be refreshed.
    layout_.style = style_;
    pictureDirty_ = true;
}

void Label::enableOutline(const Color4B& color, float width) {
    style_.outlineColor = color;
    // A negative width counts as no outline.
    style_.outlineWidth = width > 0 ? width : 0;
    relayout();
}

void Label::enableShadow(const Color4B& color, const Vec2& offset, int /*blur*/) {
    style_.shadow = true;
    style_.shadowColor = color;
    style_.shadowOffset = offset;
    relayout();
}

void Label::disableEffects() {
    style_.shadow = false;
    style_.outlineWidth = 0;
    relayout();
}

void Label::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    // Returning here leaves the stale mark set, so a hidden or empty label puts off its picture
    // until it next shows.
    if (getDisplayedOpacity() == 0 || layout_.glyphs.empty()) return;
    if (pictureDirty_) {
        Image picture = TextRenderer::getInstance().rasterize(layout_);
        // Replacing the image keeps the same Texture object across text changes.
        if (texture_) {
            texture_->setImage(std::move(picture));
        } else {
            texture_ = Texture::createPremultiplied(std::move(picture));
        }
        pictureDirty_ = false;
    }
    Vertex quad[4];
    setQuadPositions(quad, nodeToWorld, layout_.pictureRect);
    setQuadTexCoords(quad, 0, 0, 1, 1);
    // The node's tint and fade go into the vertex colours, so animating them needs no new picture.
    setQuadColor(quad, premultipliedColor(getDisplayedColor(), getDisplayedOpacity()));
    renderer.drawQuad(texture_.get(), quad, BlendFunc::normal());
}

}  // namespace eng
