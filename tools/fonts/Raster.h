// Coverage planes and FreeType glyph shapes (fill and outline) drawn into them.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace fonts {

// Coverage 0..1 per pixel, rows from the top.
struct Plane {
    int width = 0, height = 0;
    std::vector<float> values;

    Plane() = default;
    Plane(int w, int h) : width(w), height(h), values(static_cast<size_t>(w) * h, 0.0f) {}
    float at(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : values[index(x, y)];
    }
    float& at(int x, int y) { return values[index(x, y)]; }

private:
    size_t index(int x, int y) const { return static_cast<size_t>(y) * width + x; }
};

Plane maxOf(const Plane& a, const Plane& b);
// Moved by whole pixels, x right and y down; what leaves the plane is lost.
Plane shifted(const Plane& plane, int dx, int dy);
// Two box passes each way: close enough to a Gaussian for a soft shadow, and spreads the
// ink by 2 * radius.
Plane blurred(const Plane& plane, int radius);

// A box in pixels, y down.
struct InkBox {
    float left = 0, top = 0, right = 0, bottom = 0;
    float getWidth() const { return right - left; }
    float getHeight() const { return bottom - top; }
    InkBox unite(const InkBox& other) const;
    InkBox moved(float dx, float dy) const {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
    InkBox grown(float by) const { return {left - by, top - by, right + by, bottom + by}; }
};

class FontFace;

// One character as an outline, with a copy stroked around it; boxes are relative to the
// pen on the baseline.
class GlyphShape {
public:
    ~GlyphShape();
    GlyphShape(const GlyphShape&) = delete;
    GlyphShape& operator=(const GlyphShape&) = delete;

    const InkBox& getFillBox() const { return fillBox_; }
    const InkBox& getOutlineBox() const { return outlineBox_; }
    float getAdvance() const { return advance_; }
    // Renders into fresh planes of the given size with the pen at (penX, baselineY).
    Plane drawFill(int width, int height, float penX, float baselineY) const;
    Plane drawOutline(int width, int height, float penX, float baselineY) const;

private:
    friend class FontFace;
    GlyphShape() = default;

    void* fill_ = nullptr;    // FT_Glyph
    void* stroke_ = nullptr;  // FT_Glyph, or null without an outline
    InkBox fillBox_, outlineBox_;
    float advance_ = 0;
};

class FontFace {
public:
    // Empty (with `error` set) when the file cannot be opened as a font.
    static std::unique_ptr<FontFace> open(const std::string& path, int index, std::string& error);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Null when the font has no glyph for the character.
    std::unique_ptr<GlyphShape> shape(char32_t character, float pixelSize, float squeeze,
                                      float outlineWidth);

private:
    FontFace() = default;
    void* library_ = nullptr;  // FT_Library
    void* face_ = nullptr;     // FT_Face
};

}  // namespace fonts
