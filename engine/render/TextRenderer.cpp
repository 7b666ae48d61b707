/*
 * Turns a UTF-8 string and a style into placed glyphs, then into one premultiplied picture. The
 * layout step picks faces and advances, breaks the text into lines and fixes the picture's size
 * and its place in the label's box; rasterizing then draws from that result and the open faces.
 * Both steps share those faces, whose pixel size is changeable state, so it has to be set before
 * glyphs are loaded. Box coordinates run up and picture rows run down, which explains the sign
 * changes.
 */
#include "engine/render/TextRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/store/FileUtils.h"

namespace eng {

namespace {

FT_Face asFace(void* face) {
    return static_cast<FT_Face>(face);
}

// Layout and rasterizing must load with the same flags: hinting can change an advance, and the
// pens would then be placed for other shapes than those drawn.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;

void useSize(FT_Face face, unsigned pixels) {
    if (face->size && face->size->metrics.y_ppem == pixels) return;
    FT_Set_Pixel_Sizes(face, 0, pixels);
}

bool breaksAnywhere(char32_t c) {
    // Chinese and Japanese text has no spaces: a line may end between any two characters.
    return c >= 0x2E80 && c < 0xFFF0;
}

struct Item {
    char32_t c;
    FT_Face face;
    unsigned index;
    float advance;
};

struct Line {
    std::vector<Item> items;
    float width = 0;
};

// The advances include the letter spacing, so the one after the last visible character is taken
// off again. With spacing 2, two letters of 12 and a space of 7 measure 12 + 12 - 2 = 22.
float lineWidth(const std::vector<Item>& items, float letterSpacing) {
    size_t end = items.size();
    while (end > 0 && items[end - 1].c == ' ')
        --end;  // trailing spaces take no room
    float width = 0;
    for (size_t i = 0; i < end; ++i)
        width += items[i].advance;
    return end > 0 ? width - letterSpacing : 0;
}

// Greedy: items join the current line until one does not fit, then what follows the last allowed
// break moves down with it. In a box of 50 with advances of 10, "abc d" fills the line; the e does
// not fit, so the line is cut after the space and d starts the next one. A box width of 0 breaks
// at newlines alone, and no items still give one line.
std::vector<Line> breakLines(const std::vector<Item>& items, float boxWidth, float letterSpacing) {
    std::vector<Line> lines(1);
    size_t lastBreak = 0;  // items before this index may end the line
    float width = 0;
    for (const Item& item : items) {
        Line* line = &lines.back();
        if (item.c == '\n') {
            lines.emplace_back();
            lastBreak = 0;
            width = 0;
            continue;
        }
        // A space may hang over the edge, since lineWidth drops it there. An empty line takes its
        // first item whatever the width, so a very narrow box still gets a character per line.
        bool overflows = boxWidth > 0 && !line->items.empty() && item.c != ' ' &&
                         width + item.advance - letterSpacing > boxWidth;
        if (overflows) {
            // A word with no break before it on this line is split right here; cutting at 0 would
            // leave an empty line and carry the same overflow down.
            if (breaksAnywhere(item.c) || lastBreak == 0) lastBreak = line->items.size();
            std::vector<Item> carried(line->items.begin() + static_cast<long>(lastBreak),
                                      line->items.end());
            line->items.resize(lastBreak);
            while (!carried.empty() && carried.front().c == ' ')
                carried.erase(carried.begin());
            // The push may move the lines in memory, so the pointer has to be taken again.
            lines.push_back({carried, 0});
            line = &lines.back();
            width = 0;
            for (const Item& kept : line->items)
                width += kept.advance;
            lastBreak = 0;
        }
        if (breaksAnywhere(item.c) && !line->items.empty()) lastBreak = line->items.size();
        line->items.push_back(item);
        width += item.advance;
        if (item.c == ' ') lastBreak = line->items.size();
    }
    for (Line& line : lines)
        line.width = lineWidth(line.items, letterSpacing);
    return lines;
}

// Glyph bitmaps can overlap, and keeping the larger coverage stops a later one's empty margin from
// wiping an earlier one. What falls outside the target is clipped.
void blitMax(std::vector<uint8_t>& target, int wide, int high, const FT_Bitmap& bitmap, int left,
             int top) {
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        int y = top + static_cast<int>(row);
        if (y < 0 || y >= high) continue;
        const uint8_t* src = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        for (unsigned col = 0; col < bitmap.width; ++col) {
            int x = left + static_cast<int>(col);
            if (x < 0 || x >= wide) continue;
            uint8_t& dst = target[static_cast<size_t>(y) * wide + x];
            dst = std::max(dst, src[col]);
        }
    }
}

// Renders one glyph (already loaded into its face's slot) into a coverage buffer.
void drawGlyph(FT_Glyph source, FT_Stroker stroker, std::vector<uint8_t>& target, int wide,
               int high, float x, int baseline) {
    // Stroking and rendering replace the glyph they are given, so they work on a copy and the
    // caller can draw fill and outline from one source. If a call fails, the copy is still there
    // to be freed.
    FT_Glyph glyph = nullptr;
    if (FT_Glyph_Copy(source, &glyph) != 0) return;
    if (stroker) {
        if (glyph->format != FT_GLYPH_FORMAT_OUTLINE || FT_Glyph_Stroke(&glyph, stroker, 1) != 0) {
            FT_Done_Glyph(glyph);
            return;
        }
    }
    // The whole part places the bitmap and the fraction goes to FreeType in 64ths: 12.75 gives
    // column 12 and origin 48. With floor, -0.25 gives column -1 and origin 48.
    float whole = std::floor(x);
    FT_Vector origin{static_cast<FT_Pos>((x - whole) * 64), 0};
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) == 0) {
        auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph);
        blitMax(target, wide, high, bitmap->bitmap, static_cast<int>(whole) + bitmap->left,
                baseline - bitmap->top);
    }
    FT_Done_Glyph(glyph);
}

}  // namespace

// The lead byte tells how many bytes follow, and each of those adds six bits: E4 B8 AD goes from 4
// to 0x138 to 0x4E2D.
std::u32string decodeUtf8(const std::string& text) {
    std::u32string out;
    size_t i = 0, n = text.size();
    while (i < n) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out.push_back(byte);
            ++i;
            continue;
        }
        size_t extra = 0;
        char32_t c = 0;
        if ((byte & 0xE0) == 0xC0) {
            extra = 1;
            c = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            extra = 2;
            c = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            extra = 3;
            c = byte & 0x07;
        }
        bool ok = extra > 0 && i + extra < n;
        for (size_t k = 1; ok && k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Skipping a single byte lets decoding resume at the next valid start: E4 B8 followed by
        // an a becomes two U+FFFD and then the a.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

TextRenderer& TextRenderer::getInstance() {
    static TextRenderer* renderer = new TextRenderer();  // faces stay open to the end
    return *renderer;
}

TextRenderer::TextRenderer() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        log("text: FreeType does not start; labels stay empty");
    }
    library_ = library;
    // The game's own fallback first (found along the search path when the data has it: the
    // characters its strings use), then what Debian installs. Face 2 of the Noto CJK
    // collections is Simplified Chinese.
    fallbacks_.push_back({"font/fallback_zh.otf", 0});
    const FontFaceName system[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
        {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2},
    };
    for (const FontFaceName& face : system)
        if (FileUtils::fileExists(face.path)) fallbacks_.push_back(face);
}

void TextRenderer::setFallbackFonts(std::vector<FontFaceName> faces) {
    fallbacks_ = std::move(faces);
}

// Faces are kept by resolved path and index, so the faces of one collection stay apart. A file
// that does not open is remembered and logged once; a name that is not found is not remembered, as
// a changed search path may find it later. Layouts hold the bare face pointers, so an entry must
// not be closed while one is in use.
void* TextRenderer::openFace(const FontFaceName& name) {
    // Relative names are data files: looked up along the search path, quietly absent.
    std::string path =
        FileUtils::isAbsolute(name.path) ? name.path : FileUtils::instance().fullPathFor(name.path);
    if (path.empty()) return nullptr;
    std::string key = path + "#" + std::to_string(name.index);
    for (const OpenFace& open : faces_)
        if (open.key == key) return open.face;
    if (!library_ || std::find(unreadable_.begin(), unreadable_.end(), key) != unreadable_.end())
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), name.index, &face) != 0) {
        log("text: cannot open the font %s", key.c_str());
        unreadable_.push_back(key);
        return nullptr;
    }
    faces_.push_back({key, face});
    return face;
}

TextLayout TextRenderer::layout(const std::string& utf8, const std::string& fontFile,
                                const TextStyle& style) {
    TextLayout result;
    result.style = style;
    result.contentSize = style.dimensions;

    std::vector<FT_Face> chain;
    if (!fontFile.empty()) {
        std::string path = FileUtils::instance().fullPathFor(fontFile);
        if (path.empty()) {
            MissingAssets::report("font", fontFile);
        } else if (void* face = openFace({path, 0})) {
            chain.push_back(asFace(face));
        }
    }
    // Fallback faces join the chain only when a character needs them: most labels are plain
    // Latin text and never open, or size, the big Chinese faces.
    auto pixels = static_cast<unsigned>(std::max(1L, std::lround(style.fontSize)));
    size_t nextFallback = 0;
    auto extendChain = [&]() {
        while (nextFallback < fallbacks_.size()) {
            if (void* face = openFace(fallbacks_[nextFallback++])) {
                chain.push_back(asFace(face));
                return true;
            }
        }
        return false;
    };
    if (chain.empty() && !extendChain()) return result;
    for (FT_Face face : chain)
        useSize(face, pixels);
    // The first face alone sets the line metrics, so a fallback character does not change them.
    // They come in 64ths, the descender negative: 1216 and -320 give an ascent of 19 and a descent
    // of 5.
    const FT_Size_Metrics& metrics = chain[0]->size->metrics;
    float ascent = metrics.ascender / 64.0f;
    float descent = -metrics.descender / 64.0f;
    float lineHeight = style.lineHeight > 0 ? style.lineHeight : metrics.height / 64.0f;

    std::vector<Item> items;
    for (char32_t c : decodeUtf8(utf8)) {
        if (c == '\r') continue;
        if (c == '\t') c = ' ';
        if (c == '\n') {
            // No glyph is made from this null face, because breakLines consumes the newline
            // without putting it on a line.
            items.push_back({c, nullptr, 0, 0});
            continue;
        }
        FT_Face face = chain[0];
        unsigned index = 0;
        // The faces are tried in order, and fallbacks join as the chain runs out. If none has the
        // character, the first face and index 0 remain, which is that face's missing-glyph shape.
        for (size_t k = 0; index == 0; ++k) {
            if (k == chain.size()) {
                if (!extendChain()) break;
                useSize(chain.back(), pixels);
            }
            if (unsigned found = FT_Get_Char_Index(chain[k], c)) {
                face = chain[k];
                index = found;
            }
        }
        float advance = 0;
        if (FT_Load_Glyph(face, index, kLoadFlags) == 0) advance = face->glyph->advance.x / 64.0f;
        items.push_back({c, face, index, advance + style.letterSpacing});
    }

    std::vector<Line> lines = breakLines(items, style.dimensions.width, style.letterSpacing);
    float widest = 0;
    for (const Line& line : lines)
        widest = std::max(widest, line.width);
    // Three lines with ascent 19, descent 5 and line height 28 are 24 + 2 * 28 = 80 high. There is
    // at least one line, so the subtraction cannot wrap.
    float textHigh = ascent + descent + (lines.size() - 1) * lineHeight;
    Size content{style.dimensions.width > 0 ? style.dimensions.width : widest,
                 style.dimensions.height > 0 ? style.dimensions.height : textHigh};
    result.contentSize = content;

    // The text's top edge, measured up from the bottom of the box: for a box of 100 and text of 80
    // it is 100, 90 or 80.
    float blockTop = style.vAlign == TextVAlignment::Top      ? content.height
                     : style.vAlign == TextVAlignment::Center ? (content.height + textHigh) / 2
                                                              : textHigh;
    // Room for the outline, the shadow and glyphs that reach past their advance.
    float pad = std::ceil(style.outlineWidth) + 2;
    float padLeft = pad, padRight = pad, padTop = pad, padBottom = pad;
    if (style.shadow) {
        padLeft += std::max(0.0f, -style.shadowOffset.x);
        padRight += std::max(0.0f, style.shadowOffset.x);
        padTop += std::max(0.0f, style.shadowOffset.y);
        padBottom += std::max(0.0f, -style.shadowOffset.y);
    }
    // The picture has the content's width but just the text's height. With blockTop 90, text of 80
    // and pads of 2 it is 84 high and its bottom edge is at 90 + 2 - 84 = 8. What ceil adds ends
    // up at the bottom, away from the first row.
    result.pictureWide = static_cast<int>(std::ceil(content.width + padLeft + padRight));
    result.pictureHigh = static_cast<int>(std::ceil(textHigh + padTop + padBottom));
    result.pictureRect = {-padLeft, blockTop + padTop - result.pictureHigh,
                          static_cast<float>(result.pictureWide),
                          static_cast<float>(result.pictureHigh)};

    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        float x = style.hAlign == TextHAlignment::Left     ? 0
                  : style.hAlign == TextHAlignment::Center ? (content.width - line.width) / 2
                                                           : content.width - line.width;
        float pen = padLeft + x;
        // A whole baseline can be cast to int in rasterize without loss, while the pen keeps its
        // fraction for drawGlyph.
        float baseline = std::round(padTop + ascent + i * lineHeight);
        for (const Item& item : line.items) {
            if (item.c != ' ') result.glyphs.push_back({item.face, item.index, pen, baseline});
            pen += item.advance;
        }
    }
    return result;
}

Image TextRenderer::rasterize(const TextLayout& layout) {
    const TextStyle& style = layout.style;
    int wide = layout.pictureWide, high = layout.pictureHigh;
    if (layout.glyphs.empty() || wide <= 0 || high <= 0) return {};
    size_t count = static_cast<size_t>(wide) * high;
    std::vector<uint8_t> fill(count, 0), outline;

    FT_Stroker stroker = nullptr;
    if (style.outlineWidth > 0 &&
        FT_Stroker_New(static_cast<FT_Library>(library_), &stroker) == 0) {
        // The radius is in 64ths of a pixel. Without a stroker the outline buffer stays empty, and
        // the blending below takes that as no outline.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(style.outlineWidth * 64),
                       FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        outline.assign(count, 0);
    }
    auto pixels = static_cast<unsigned>(std::max(1L, std::lround(style.fontSize)));
    for (const TextLayout::Glyph& g : layout.glyphs) {
        FT_Face face = asFace(g.face);
        // Another layout may have left this shared face at a different size.
        useSize(face, pixels);
        FT_Glyph glyph = nullptr;
        if (FT_Load_Glyph(face, g.index, kLoadFlags) != 0 || FT_Get_Glyph(face->glyph, &glyph) != 0)
            continue;
        auto baseline = static_cast<int>(g.baseline);
        drawGlyph(glyph, nullptr, fill, wide, high, g.x, baseline);
        if (stroker) drawGlyph(glyph, stroker, outline, wide, high, g.x, baseline);
        FT_Done_Glyph(glyph);
    }
    if (stroker) FT_Stroker_Done(stroker);

    // Fill over outline, both over the shadow; all premultiplied.
    auto channel = [](uint8_t c) { return c / 255.0f; };
    std::vector<Color4F> text(count);
    for (size_t i = 0; i < count; ++i) {
        float fa = channel(fill[i]) * channel(style.textColor.a);
        // The stroke is a band along the glyph's edge and can leave thick stems open inside; the
        // larger of the two masks closes them, which matters under a translucent text colour. Fill
        // 0.5 over outline 1 mixes the two colours half and half at alpha 1.
        float oa = outline.empty()
                       ? 0
                       : channel(std::max(outline[i], fill[i])) * channel(style.outlineColor.a);
        Color4F c;
        c.a = fa + oa * (1 - fa);
        c.r = channel(style.textColor.r) * fa + channel(style.outlineColor.r) * oa * (1 - fa);
        c.g = channel(style.textColor.g) * fa + channel(style.outlineColor.g) * oa * (1 - fa);
        c.b = channel(style.textColor.b) * fa + channel(style.outlineColor.b) * oa * (1 - fa);
        text[i] = c;
    }
    Image image(wide, high);
    auto dx = static_cast<int>(std::lround(style.shadowOffset.x));
    auto dy = static_cast<int>(std::lround(-style.shadowOffset.y));  // picture rows run down
    for (int y = 0; y < high; ++y) {
        for (int x = 0; x < wide; ++x) {
            Color4F c = text[static_cast<size_t>(y) * wide + x];
            if (style.shadow) {
                // The default offset gives dx = dy = 2, so pixel (10, 10) takes its shadow from
                // the text at (8, 8). That is why the text was blended into its own buffer first:
                // its alpha must not yet include shadow.
                int sx = x - dx, sy = y - dy;
                float sa = 0;
                if (sx >= 0 && sy >= 0 && sx < wide && sy < high)
                    sa = text[static_cast<size_t>(sy) * wide + sx].a * channel(style.shadowColor.a);
                float under = sa * (1 - c.a);
                c.r += channel(style.shadowColor.r) * under;
                c.g += channel(style.shadowColor.g) * under;
                c.b += channel(style.shadowColor.b) * under;
                c.a += under;
            }
            image.setPixel(x, y, c.toColor4B());
        }
    }
    return image;
}

}  // namespace eng
