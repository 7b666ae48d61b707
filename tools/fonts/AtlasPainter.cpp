/*
 * Turns a plan into the finished atlas picture, and draws two aids for the eye: a font sample and
 * a preview of an atlas on backdrops. paintAtlas opens the font, builds one GlyphShape per
 * character, lets layOut fix a common baseline and a pen x per glyph, then paints each cell on its
 * own Canvas and copies it into the Picture. Colour is premultiplied float inside Canvas and
 * straight bytes in Picture; copyInto converts between them. Shapes, characters and penX share one
 * index, and shapes must be destroyed before their FontFace.
 */
#include "AtlasPainter.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Raster.h"

namespace fonts {

namespace {

struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};

Color toColor(const Rgba& c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

Color mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// Premultiplied colour canvas for one cell; layers go on from the back.
class Canvas {
public:
    Canvas(int w, int h) : width_(w), pixels_(static_cast<size_t>(w) * h) {}

    // Spreads one colour over the rows, so a flat layer and a gradient go through the same blend.
    void paint(const Plane& coverage, const Color& color) {
        paintRows(coverage, std::vector<Color>(static_cast<size_t>(coverage.height), color));
    }
    // One colour per row: vertical gradients.
    void paintRows(const Plane& coverage, const std::vector<Color>& rowColors) {
        // rowColors needs an entry for each coverage row, and the plane may not be larger than the
        // canvas: the index uses the canvas width, so a wider plane would spill into the next row.
        for (int y = 0; y < coverage.height; ++y) {
            const Color& color = rowColors[static_cast<size_t>(y)];
            for (int x = 0; x < coverage.width; ++x) {
                float alpha = coverage.at(x, y) * color.a;
                if (alpha <= 0) continue;
                Color& dst = pixels_[static_cast<size_t>(y) * width_ + x];
                // `color` is straight and `dst` premultiplied, so the new colour is weighted by
                // alpha here and the old one by what shows through. White at coverage 0.5 on an
                // empty pixel stores 0.5 in all four channels.
                dst.r = color.r * alpha + dst.r * (1 - alpha);
                dst.g = color.g * alpha + dst.g * (1 - alpha);
                dst.b = color.b * alpha + dst.b * (1 - alpha);
                dst.a = alpha + dst.a * (1 - alpha);
            }
        }
    }
    // Into the picture at (left, top), back to straight alpha.
    void copyInto(Picture& picture, int left, int top) const {
        // The height is not stored but worked out from the pixel count, so the width must not be
        // zero.
        int height = static_cast<int>(pixels_.size()) / width_;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width_; ++x) {
                const Color& c = pixels_[static_cast<size_t>(y) * width_ + x];
                uint8_t* out =
                    &picture.rgba[(static_cast<size_t>(top + y) * picture.width + left + x) * 4];
                // Skipping empty pixels avoids dividing by zero and leaves what the picture
                // already holds, which is transparent black in a new Picture.
                if (c.a <= 0) continue;
                // Dividing by alpha undoes the weighting: 0.5 stored at alpha 0.5 gives 1.0, so
                // byte 255, with an alpha byte of 128.
                out[0] = toByte(c.r / c.a);
                out[1] = toByte(c.g / c.a);
                out[2] = toByte(c.b / c.a);
                out[3] = toByte(c.a);
            }
    }

private:
    static uint8_t toByte(float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    }
    int width_;
    std::vector<Color> pixels_;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Everything a glyph puts down: fill, outline and the shadow behind them.
InkBox totalBox(const GlyphShape& shape, const AtlasPlan& plan) {
    InkBox box = shape.getOutlineBox();
    if (plan.shadowColor.a == 0) return box;
    // The growth is twice the blur radius because blurred runs two box passes, and each can carry
    // ink one radius further. A blur of 3 therefore reserves 6 pixels on each side of the moved
    // box.
    return box.unite(box.moved(plan.shadowDx, plan.shadowDy).grown(2.0f * plan.shadowBlur));
}

// Positions in cell pixels, y down. The baseline and the gradient are shared by the whole atlas;
// penX has one entry per character, in plan order.
struct Layout {
    float baselineY = 0;
    float gradientTop = 0, gradientBottom = 1;  // the digits' fill, where the gradient runs
    std::vector<float> penX;
};

// Digits (the bulk of what is shown) are centred on the cell height; the rest share their
// baseline, moved as a whole only if something would not fit.
std::optional<Layout> layOut(const AtlasPlan& plan,
                             const std::vector<std::unique_ptr<GlyphShape>>& shapes,
                             std::vector<std::string>& errors) {
    // Without a digit in the plan, the whole set takes the digits' role below, so `digits` and
    // `digitFill` get a value as long as there is at least one shape. The shapes must be non-null
    // and match the characters index for index.
    bool anyDigit = std::any_of(plan.characters.begin(), plan.characters.end(), isDigit);
    std::optional<InkBox> digits, digitFill, all;
    for (size_t i = 0; i < shapes.size(); ++i) {
        InkBox box = totalBox(*shapes[i], plan);
        all = all ? all->unite(box) : box;
        if (anyDigit && !isDigit(plan.characters[i])) continue;
        digits = digits ? digits->unite(box) : box;
        InkBox fill = shapes[i]->getFillBox();
        digitFill = digitFill ? digitFill->unite(fill) : fill;
    }
    const auto margin = static_cast<float>(plan.margin);
    const auto cellW = static_cast<float>(plan.cellWidth);
    const auto cellH = static_cast<float>(plan.cellHeight);
    Layout layout;
    // Boxes are relative to the baseline, so ink above it has negative y. Digits from -80 to 4 in
    // a 128 pixel cell give (128 - 84) / 2 + 80 = 102, which puts their ink at 22 to 106.
    layout.baselineY = (cellH - digits->getHeight()) / 2 - digits->top;
    // The baseline can lie between `lowest` and `highest` without a glyph entering the margin.
    // With margin 2 and glyphs from -80 to 30 that is 82 to 96, so a wish of 102 becomes 96. If
    // the range is inside out, the glyphs are too tall; this must be caught before std::clamp,
    // which requires its low end not to exceed its high end.
    float lowest = margin - all->top, highest = cellH - margin - all->bottom;
    if (lowest > highest) {
        errors.push_back("the glyphs are " +
                         std::to_string(static_cast<long>(std::ceil(all->getHeight()))) +
                         " px tall with outline and shadow; the cell leaves " +
                         std::to_string(plan.cellHeight - 2 * plan.margin) + ": lower the size");
        return std::nullopt;
    }
    layout.baselineY = std::clamp(layout.baselineY, lowest, highest);
    // The ends come from the digits' fill without outline or shadow, and a given row has the same
    // colour in all cells.
    layout.gradientTop = layout.baselineY + digitFill->top;
    layout.gradientBottom = layout.baselineY + digitFill->bottom;
    for (size_t i = 0; i < shapes.size(); ++i) {
        InkBox box = totalBox(*shapes[i], plan);
        if (box.getWidth() > cellW - 2 * margin) {
            errors.push_back(std::string("'") + plan.characters[i] + "' is " +
                             std::to_string(static_cast<long>(std::ceil(box.getWidth()))) +
                             " px wide with outline and shadow; the cell leaves " +
                             std::to_string(plan.cellWidth - 2 * plan.margin) +
                             ": lower the size or squeeze");
            return std::nullopt;
        }
        // Centres the whole ink, shadow included, not the advance width. In a 99 pixel cell, ink
        // from 3 to 63 gives (99 - 60) / 2 - 3 = 16.5, so it lands at 19.5 to 79.5.
        layout.penX.push_back((cellW - box.getWidth()) / 2 - box.left);
    }
    return layout;
}

void paintCell(const AtlasPlan& plan, const GlyphShape& shape, const Layout& layout, float penX,
               Canvas& canvas) {
    const int w = plan.cellWidth, h = plan.cellHeight;
    Plane fill = shape.drawFill(w, h, penX, layout.baselineY);
    // The stroke is a band along the contour, so the fill is joined in to get a solid silhouette
    // for the outline and shadow layers.
    Plane body =
        plan.outlineWidth > 0 ? maxOf(fill, shape.drawOutline(w, h, penX, layout.baselineY)) : fill;
    if (plan.shadowColor.a > 0) {
        // The shadow is cast by the outlined body and goes on first, since later layers cover it.
        // shifted moves by whole pixels, hence the rounding.
        Plane shadow = shifted(body, static_cast<int>(std::lround(plan.shadowDx)),
                               static_cast<int>(std::lround(plan.shadowDy)));
        canvas.paint(blurred(shadow, plan.shadowBlur), toColor(plan.shadowColor));
    }
    if (plan.outlineWidth > 0) canvas.paint(body, toColor(plan.outlineColor));

    // The fill's lower rim keeps the shade colour: the top layer covers only pixels whose
    // fill goes on `shadeDepth` further down.
    Plane top = fill;
    if (plan.shadeDepth > 0 && plan.shadeColor.a > 0) {
        canvas.paint(fill, toColor(plan.shadeColor));
        // Moves the fill up, so `below` tells at each row whether the glyph goes on that much
        // further down. For a stem on rows 10 to 50 and a depth of 4, the minimum keeps rows 10 to
        // 46 and leaves 47 to 50 in the shade colour.
        Plane below = shifted(fill, 0, -static_cast<int>(std::lround(plan.shadeDepth)));
        for (size_t i = 0; i < top.values.size(); ++i)
            top.values[i] = std::min(fill.values[i], below.values[i]);
    }
    const Color topColor = toColor(plan.fillTop), bottomColor = toColor(plan.fillBottom);
    // At least 1, so a fill of no height cannot cause a division by zero.
    const float span = std::max(1.0f, layout.gradientBottom - layout.gradientTop);
    std::vector<Color> rows;
    for (int y = 0; y < h; ++y) {
        // Sampled at the pixel centre: with a gradient from 22 to 106, row 22 gets 0.5 / 84, about
        // 0.006. Rows outside the digits' fill are clamped to the end colours.
        float t = (static_cast<float>(y) + 0.5f - layout.gradientTop) / span;
        rows.push_back(mix(topColor, bottomColor, std::clamp(t, 0.0f, 1.0f)));
    }
    canvas.paintRows(top, rows);
}

}  // namespace

PaintResult paintAtlas(const AtlasPlan& plan) {
    PaintResult result;
    std::string error;
    std::unique_ptr<FontFace> face = FontFace::open(plan.fontPath, plan.faceIndex, error);
    if (!face) return {std::nullopt, {error}};
    // Declared after `face`, so the shapes are destroyed first; their glyphs still need the
    // FreeType library that the face closes.
    std::vector<std::unique_ptr<GlyphShape>> shapes;
    for (char c : plan.characters) {
        shapes.push_back(face->shape(static_cast<unsigned char>(c), plan.pixelSize, plan.squeeze,
                                     plan.outlineWidth));
        if (!shapes.back()) result.errors.push_back(std::string("the font has no '") + c + "'");
    }
    // Tested after the loop so that one run reports all characters without a shape, and before
    // layOut, which dereferences each shape.
    if (!result.errors.empty()) return result;
    std::optional<Layout> layout = layOut(plan, shapes, result.errors);
    if (!layout) return result;

    Picture picture(plan.getPictureWidth(), plan.getPictureHeight());
    for (size_t i = 0; i < shapes.size(); ++i) {
        Canvas canvas(plan.cellWidth, plan.cellHeight);
        paintCell(plan, *shapes[i], *layout, layout->penX[i], canvas);
        // Cells fill row by row: with 5 columns, index 7 goes to column 2 of row 1.
        int column = static_cast<int>(i) % plan.getColumns();
        int row = static_cast<int>(i) / plan.getColumns();
        canvas.copyInto(picture, column * plan.cellWidth, row * plan.cellHeight);
    }
    result.picture = std::move(picture);
    return result;
}

PaintResult paintSample(const std::string& fontPath, int faceIndex, float pixelSize,
                        const std::u32string& text) {
    std::string error;
    std::unique_ptr<FontFace> face = FontFace::open(fontPath, faceIndex, error);
    if (!face) return {std::nullopt, {error}};
    // Light text outlined in dark on a mid-tone picture, the way labels sit in the game.
    const float outline = std::max(1.0f, pixelSize / 12);
    std::vector<std::unique_ptr<GlyphShape>> shapes;
    // Starts with one em: half for the left end, where the pen begins, and half for the right. A
    // character without a glyph takes half an em here and in the drawing loop; the two must agree
    // or the text would no longer fit the picture.
    float width = pixelSize;
    for (char32_t c : text) {
        shapes.push_back(face->shape(c, pixelSize, 1, outline));
        width += shapes.back() ? shapes.back()->getAdvance() : pixelSize / 2;
    }
    // At size 40 the picture is 64 high with the baseline at 46, which leaves 18 pixels below it
    // for descenders.
    const int w = static_cast<int>(std::ceil(width)), h = static_cast<int>(pixelSize * 1.6f);
    Canvas canvas(w, h);
    Plane backdrop(w, h);
    std::fill(backdrop.values.begin(), backdrop.values.end(), 1.0f);
    canvas.paint(backdrop, Color{0.45f, 0.7f, 0.85f, 1.0f});
    float pen = pixelSize / 2;
    const float baseline = pixelSize * 1.15f;
    for (const auto& shape : shapes) {
        if (shape) {
            Plane fill = shape->drawFill(w, h, pen, baseline);
            canvas.paint(maxOf(fill, shape->drawOutline(w, h, pen, baseline)),
                         Color{0.2f, 0.14f, 0.1f, 1});
            canvas.paint(fill, Color{1, 1, 1, 1});
        }
        pen += shape ? shape->getAdvance() : pixelSize / 2;
    }
    Picture picture(w, h);
    canvas.copyInto(picture, 0, 0);
    return {std::move(picture), {}};
}

Picture previewAtlas(const AtlasPlan& plan, const Picture& atlas) {
    const int w = atlas.width, h = atlas.height;
    Canvas canvas(w, 2 * h);
    Plane band(w, 2 * h), edges(w, 2 * h);
    // `band` darkens the lower copy. `y % h` restarts the grid there, so both copies get the same
    // marks, on the first column and first row of each cell.
    for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < w; ++x) {
            band.at(x, y) = y >= h ? 1.0f : 0.0f;
            bool edge = x % plan.cellWidth == 0 || (y % h) % plan.cellHeight == 0;
            edges.at(x, y) = edge ? 1.0f : 0.0f;
        }
    Plane all(w, 2 * h);
    std::fill(all.values.begin(), all.values.end(), 1.0f);
    canvas.paint(all, Color{0.55f, 0.8f, 0.95f, 1});
    canvas.paint(band, Color{0.2f, 0.3f, 0.25f, 1});
    canvas.paint(edges, Color{1, 0.2f, 0.3f, 0.5f});
    Picture picture(w, 2 * h);
    canvas.copyInto(picture, 0, 0);
    // Straight-alpha "over" of the atlas onto the opaque backdrop.
    for (int copy = 0; copy < 2; ++copy)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* src = &atlas.rgba[(static_cast<size_t>(y) * w + x) * 4];
                uint8_t* dst = &picture.rgba[(static_cast<size_t>(y + copy * h) * w + x) * 4];
                // The backdrop is opaque, so its alpha stays as it is and just the colours are
                // blended. Adding 127 rounds to nearest: 200 at alpha 128 over 100 is (25600 +
                // 12700 + 127) / 255 = 150.
                for (int k = 0; k < 3; ++k)
                    dst[k] = static_cast<uint8_t>(
                        (src[k] * src[3] + dst[k] * (255 - src[3]) + 127) / 255);
            }
    return picture;
}

}  // namespace fonts
