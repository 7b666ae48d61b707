#pragma once

#include <string>

#include "engine/render/Renderer.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace eng {

// True-type text. The content size is the box when one is given (a zero side follows the
// text), else the text's own extent; it is up to date as soon as a setter returns. The
// text picture is drawn on first use, tinted by the node's displayed colour and opacity.
class Label : public Node {
public:
    static Label* createWithTTF(const std::string& text, const std::string& fontFile,
                                float fontSize, const Size& dimensions = {},
                                TextHAlignment hAlign = TextHAlignment::Left,
                                TextVAlignment vAlign = TextVAlignment::Top);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontFile(const std::string& fontFile);
    const std::string& getFontFile() const { return fontFile_; }
    void setFontSize(float size);
    float getFontSize() const { return style_.fontSize; }
    void setDimensions(const Size& box);
    const Size& getDimensions() const { return style_.dimensions; }
    void setAlignment(TextHAlignment hAlign, TextVAlignment vAlign);
    void setHorizontalAlignment(TextHAlignment hAlign) { setAlignment(hAlign, style_.vAlign); }
    void setVerticalAlignment(TextVAlignment vAlign) { setAlignment(style_.hAlign, vAlign); }
    TextHAlignment getHorizontalAlignment() const { return style_.hAlign; }
    TextVAlignment getVerticalAlignment() const { return style_.vAlign; }
    // Baseline to baseline; 0 = the font's own.
    void setLineHeight(float height);
    float getLineHeight() const { return style_.lineHeight; }
    // Extra room after every character.
    void setLetterSpacing(float spacing);
    float getLetterSpacing() const { return style_.letterSpacing; }

    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return style_.textColor; }
    void enableOutline(const Color4B& color, float width);
    // Blur is accepted for the call sites' sake; shadows are hard-edged.
    void enableShadow(const Color4B& color = {0, 0, 0, 255}, const Vec2& offset = {2, -2},
                      int blur = 0);
    void disableEffects();
    const TextStyle& getStyle() const { return style_; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    Label();
    ~Label() override;

private:
    void relayout();

    std::string text_;
    std::string fontFile_;
    TextStyle style_;
    TextLayout layout_;
    RefPtr<Texture> texture_;
    bool pictureDirty_ = true;
};

}  // namespace eng
