/*
 * Turns font characters into coverage planes through FreeType and offers the plane operations that
 * layers are built from. FontFace::shape loads one outline, squeezes it and strokes a copy; the
 * resulting GlyphShape keeps both and renders them at a pen position on demand. Boxes and planes
 * have y running down while FreeType has it running up, and boxOf and render do the flip. Glyphs
 * depend on the library their FontFace owns, so a GlyphShape has to go first.
 */
#include "Raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>

namespace fonts {

// Both planes must have the same size, since the index runs over `a`. Taking the larger value, not
// the sum, keeps overlapping coverage from exceeding 1.
Plane maxOf(const Plane& a, const Plane& b) {
    Plane out = a;
    for (size_t i = 0; i < out.values.size(); ++i)
        out.values[i] = std::max(a.values[i], b.values[i]);
    return out;
}

// Positive dx moves right and positive dy down; what leaves the plane is lost. Source coordinates
// off the plane reach at(), so it has to accept them.
Plane shifted(const Plane& plane, int dx, int dy) {
    Plane out(plane.width, plane.height);
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
            out.at(x, y) = plane.at(x - dx, y - dy);
    return out;
}

namespace {

// Mean over [i - radius, i + radius] along one direction.
Plane boxPass(const Plane& plane, int radius, bool horizontal) {
    Plane out(plane.width, plane.height);
    // The divisor is the full window at the borders too; a radius of 2 means 5 samples at 0.2
    // each.
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += horizontal ? plane.at(x + k, y) : plane.at(x, y + k);
            out.at(x, y) = sum * scale;
        }
    return out;
}

// FreeType positions count in 1/64 pixel: 96 is 1.5 pixels.
float fromFixed(FT_Pos value) {
    return static_cast<float>(value) / 64.0f;
}

FT_Pos toFixed(float value) {
    return static_cast<FT_Pos>(std::lround(value * 64.0f));
}

// The cast needs an outline glyph, which shape() checks for. Negating y swaps the ends: a yMax of
// 80 becomes top -80, above the baseline.
InkBox boxOf(FT_Glyph glyph) {
    FT_BBox box;
    FT_Outline_Get_BBox(&reinterpret_cast<FT_OutlineGlyph>(glyph)->outline, &box);
    return {fromFixed(box.xMin), -fromFixed(box.yMax), fromFixed(box.xMax), -fromFixed(box.yMin)};
}

// FreeType fills a bitmap from its bottom-left corner, y up; the plane's rows run down.
Plane render(void* glyphHandle, int width, int height, float penX, float baselineY) {
    Plane plane(width, height);
    // A shape made without an outline has no stroke handle, and its plane stays blank.
    if (!glyphHandle) return plane;
    FT_Glyph copy = nullptr;
    // Translating changes the outline in place, so a copy is moved and the original can be drawn
    // again elsewhere.
    if (FT_Glyph_Copy(static_cast<FT_Glyph>(glyphHandle), &copy) != 0) return plane;
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(copy)->outline;
    // A baseline 102 rows below the top of a 128 pixel cell lies 128 - 102 = 26 above its bottom.
    FT_Outline_Translate(outline, toFixed(penX), toFixed(static_cast<float>(height) - baselineY));
    std::vector<unsigned char> gray(static_cast<size_t>(width) * height, 0);
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(height);
    bitmap.width = static_cast<unsigned>(width);
    // A positive pitch puts the top row first in the buffer, so the values can be copied over in
    // order.
    bitmap.pitch = width;
    bitmap.buffer = gray.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Library library = reinterpret_cast<FT_OutlineGlyph>(copy)->root.library;
    FT_Outline_Get_Bitmap(library, outline, &bitmap);
    FT_Done_Glyph(copy);
    for (size_t i = 0; i < gray.size(); ++i)
        plane.values[i] = static_cast<float>(gray[i]) / 255.0f;
    return plane;
}

}  // namespace

Plane blurred(const Plane& plane, int radius) {
    if (radius <= 0) return plane;
    Plane out = plane;
    // Two box passes in each direction fall off more softly than one and carry ink up to 2 *
    // radius pixels out. The painter's totalBox reserves that much, so a change in the number of
    // passes has to be made there too.
    for (int pass = 0; pass < 2; ++pass)
        out = boxPass(boxPass(out, radius, true), radius, false);
    return out;
}

InkBox InkBox::unite(const InkBox& other) const {
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

GlyphShape::~GlyphShape() {
    if (fill_) FT_Done_Glyph(static_cast<FT_Glyph>(fill_));
    if (stroke_) FT_Done_Glyph(static_cast<FT_Glyph>(stroke_));
}

Plane GlyphShape::drawFill(int width, int height, float penX, float baselineY) const {
    return render(fill_, width, height, penX, baselineY);
}

Plane GlyphShape::drawOutline(int width, int height, float penX, float baselineY) const {
    return render(stroke_, width, height, penX, baselineY);
}

std::unique_ptr<FontFace> FontFace::open(const std::string& path, int index, std::string& error) {
    std::unique_ptr<FontFace> font(new FontFace());
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error = "FreeType does not start";
        return nullptr;
    }
    // Stored at once, so that the early return below still closes the library through the
    // destructor.
    font->library_ = library;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), index, &face) != 0) {
        error = path + ": not a font FreeType can open (face " + std::to_string(index) + ")";
        return nullptr;
    }
    font->face_ = face;
    return font;
}

FontFace::~FontFace() {
    // The face goes first because it belongs to the library.
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

std::unique_ptr<GlyphShape> FontFace::shape(char32_t character, float pixelSize, float squeeze,
                                            float outlineWidth) {
    auto face = static_cast<FT_Face>(face_);
    // Index 0 is the font's missing-glyph entry. Further down, 72 dpi makes a point equal a pixel,
    // so the size is in pixels per em.
    if (FT_Get_Char_Index(face, character) == 0) return nullptr;
    // Unhinted outlines: the shape is the designer's, the same at every size.
    if (FT_Set_Char_Size(face, 0, toFixed(pixelSize), 72, 72) != 0 ||
        FT_Load_Char(face, character, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return nullptr;
    std::unique_ptr<GlyphShape> shape(new GlyphShape());
    FT_Glyph fill = nullptr;
    if (FT_Get_Glyph(face->glyph, &fill) != 0) return nullptr;
    // Handed to the shape straight away, so later failures free it through the destructor.
    shape->fill_ = fill;
    FT_Matrix squeezeMatrix{static_cast<FT_Fixed>(std::lround(squeeze * 65536.0f)), 0, 0, 0x10000};
    // Squeezing comes before stroking, so the outline keeps an even thickness instead of being
    // narrowed with the glyph.
    FT_Outline_Transform(&reinterpret_cast<FT_OutlineGlyph>(fill)->outline, &squeezeMatrix);
    shape->advance_ = fromFixed(face->glyph->advance.x) * squeeze;
    shape->fillBox_ = boxOf(fill);
    shape->outlineBox_ = shape->fillBox_;
    if (outlineWidth <= 0) return shape;

    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(static_cast<FT_Library>(library_), &stroker) != 0) return nullptr;
    // The width is the stroker's radius: the band reaches that far to both sides of the contour,
    // and painting the fill on top hides the inner half.
    FT_Stroker_Set(stroker, toFixed(outlineWidth), FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
    FT_Glyph stroke = nullptr;
    // The final 1 lets FreeType free the copy when the stroke takes its place.
    bool stroked = FT_Glyph_Copy(fill, &stroke) == 0 && FT_Glyph_Stroke(&stroke, stroker, 1) == 0;
    FT_Stroker_Done(stroker);
    if (!stroked) {
        if (stroke) FT_Done_Glyph(stroke);
        return nullptr;
    }
    shape->stroke_ = stroke;
    shape->outlineBox_ = boxOf(stroke).unite(shape->fillBox_);
    return shape;
}

}  // namespace fonts
