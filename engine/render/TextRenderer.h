#pragma once

#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/render/Image.h"

namespace eng {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

// How a piece of text looks. Sizes are in design units; one design unit is one texel.
struct TextStyle {
    float fontSize = 24;
    Size dimensions;  // the box; a zero side follows the text
    TextHAlignment hAlign = TextHAlignment::Left;
    TextVAlignment vAlign = TextVAlignment::Top;
    float lineHeight = 0;     // baseline to baseline; 0 = the font's own
    float letterSpacing = 0;  // added after every character
    Color4B textColor{255, 255, 255, 255};
    float outlineWidth = 0;  // 0 = no outline
    Color4B outlineColor{0, 0, 0, 255};
    bool shadow = false;
    Color4B shadowColor{0, 0, 0, 255};
    Vec2 shadowOffset{2, -2};  // y up
};

// A true-type face: a file (absolute, or a data file name) and the face's index inside it
// (collections hold several).
struct FontFaceName {
    std::string path;
    int index = 0;
};

// Text laid out and ready to draw: where the picture goes in the label's box.
struct TextLayout {
    struct Glyph {
        void* face;  // the FreeType face that has the character
        unsigned index;
        float x, baseline;  // pen position in the picture, y down
    };
    std::vector<Glyph> glyphs;
    Size contentSize;
    Rect pictureRect;  // in the box's coordinates (y up); may reach outside the box
    int pictureWide = 0, pictureHigh = 0;
    TextStyle style;
};

// FreeType behind a small surface: faces are opened once and kept. Characters that the
// label's own font lacks come from the fallback faces, in order.
class TextRenderer {
public:
    static TextRenderer& getInstance();

    // The default list: the game's "font/fallback_zh.otf" when the data has it, then
    // DejaVu Sans and Noto Sans CJK SC where Debian installs them. Relative paths are looked
    // up along the search path whenever text is laid out.
    void setFallbackFonts(std::vector<FontFaceName> faces);
    const std::vector<FontFaceName>& getFallbackFonts() const { return fallbacks_; }

    // `fontFile` is found along the search path (or is absolute); a missing one is reported
    // ("font") and the fallbacks carry the text.
    TextLayout layout(const std::string& utf8, const std::string& fontFile, const TextStyle& style);
    // The picture, premultiplied; empty for empty text.
    Image rasterize(const TextLayout& layout);

private:
    TextRenderer();
    void* openFace(const FontFaceName& name);

    void* library_ = nullptr;
    std::vector<FontFaceName> fallbacks_;
    struct OpenFace {
        std::string key;
        void* face;
    };
    std::vector<OpenFace> faces_;
    std::vector<std::string> unreadable_;
};

// UTF-8 to code points; broken sequences become U+FFFD.
std::u32string decodeUtf8(const std::string& text);

}  // namespace eng
