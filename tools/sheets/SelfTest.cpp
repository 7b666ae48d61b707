/*
 * Builds small synthetic pictures, palettes and keys in code, runs the packing, trimming, palette,
 * PNG and sealing code on them, and compares the results with values worked out by hand. The check
 * functions report through expect, which prints a failure and raises one shared counter instead of
 * stopping, so a single run can show several failures. Where later steps need an atlas that could
 * not be built, a check returns or moves on to its next case. runSelfTest runs the checks in turn
 * and makes the exit status from the counter. Checks that write files use a temporary folder with
 * the process id in its name, so two runs at once do not meet.
 */
#include "SelfTest.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "Atlas.h"
#include "Packer.h"
#include "Png.h"
#include "Seal.h"
#include "Skin.h"
#include "Text.h"

namespace sheets {

namespace {

// Shared by the checks through expect and not reset anywhere here, so a second runSelfTest in the
// same process would still count the failures of the first.
int failures = 0;

void expect(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "self-test failed: %s\n", what.c_str());
        ++failures;
    }
}

bool isPowerOfTwo(int n) {
    // A power of two has a single bit set, and taking one away turns that bit off and all lower
    // bits on: 64 & 63 is 0, but 96 & 95 is 64. The first test keeps out 0, which would pass the
    // second.
    return n > 0 && (n & (n - 1)) == 0;
}

// Pseudo-random but fixed sizes: the same seed gives the same list on each run, so a packing
// failure can be reproduced. Widths run from 4 to 203 and heights from 4 to 123.
std::vector<Extent> scatteredSizes(int count, unsigned seed) {
    std::vector<Extent> sizes;
    for (int i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps on overflow by definition, which this generator relies on. The
        // low eight bits are shifted away before use because they repeat with short periods in a
        // generator of this kind.
        seed = seed * 1103515245u + 12345u;
        const int w = 4 + static_cast<int>((seed >> 8) % 200);
        seed = seed * 1103515245u + 12345u;
        const int h = 4 + static_cast<int>((seed >> 8) % 120);
        sizes.push_back({w, h});
    }
    return sizes;
}

void checkPacking() {
    const std::vector<Extent> sizes = scatteredSizes(300, 7);
    std::vector<Box> placed;
    const Extent bin = packInSmallestBin(4096, sizes, placed);
    expect(bin.width > 0 && isPowerOfTwo(bin.width) && isPowerOfTwo(bin.height),
           "300 pieces fit a power-of-two bin");
    // Each flag gathers one property over all the pieces, so a bad packing prints one line and not
    // one for each of up to 44850 pairs. Starting inside from the size comparison makes a dropped
    // piece count as a failure too.
    bool inside = placed.size() == sizes.size(), apart = true, sized = true;
    for (size_t i = 0; i < placed.size(); ++i) {
        const Box& box = placed[i];
        inside = inside && box.x >= 0 && box.y >= 0 && box.right() <= bin.width &&
                 box.bottom() <= bin.height;
        // Compares by index, so this holds only if the boxes come back in input order, whatever
        // order the packer places them in.
        sized = sized && box.width == sizes[i].width && box.height == sizes[i].height;
        for (size_t j = i + 1; j < placed.size(); ++j)
            apart = apart && !box.overlaps(placed[j]);
    }
    expect(inside, "every piece lies inside the bin");
    expect(apart, "no two pieces overlap");
    expect(sized, "pieces keep their sizes and input order");

    std::vector<Box> again;
    packInSmallestBin(4096, sizes, again);
    bool same = again.size() == placed.size();
    // The test of same in the loop condition stops before again is indexed when the two results
    // differ in length.
    for (size_t i = 0; same && i < placed.size(); ++i) {
        same = again[i].x == placed[i].x && again[i].y == placed[i].y;
    }
    expect(same, "packing is repeatable");

    std::vector<Box> none;
    // A width of 0 is how a failed fit is told, and the output list must then still be empty.
    expect(packInSmallestBin(256, {{300, 10}}, none).width == 0 && none.empty(),
           "a piece wider than the largest bin does not fit");
    // The limit is inclusive: a 64 x 64 piece in a bin of at most 64 leaves no spare row or column
    // and must still fit.
    expect(packInSmallestBin(64, {{64, 64}}, none).width == 64, "a piece may fill the bin");
    expect(!packInBin({64, 64}, {{64, 64}, {1, 1}}, none), "a full bin takes nothing more");
}

// Paints one opaque block on a new picture. Green and blue hold the position inside the block, so
// neighbouring pixels differ and a shifted or mirrored copy shows up, while two blocks of equal
// size and red have the same pixels wherever they sit. The block must lie inside the picture, as
// pixels are written with no range check here.
Picture square(int size, int left, int top, int w, int h, uint8_t red) {
    Picture picture(size, size);
    for (int y = top; y < top + h; ++y) {
        for (int x = left; x < left + w; ++x) {
            uint8_t* p = picture.at(x, y);
            p[0] = red;
            p[1] = static_cast<uint8_t>(x - left);
            p[2] = static_cast<uint8_t>(y - top);
            p[3] = 255;
        }
    }
    return picture;
}

// The pointer leads into atlas.frames, so it is good only while that atlas lives and its list is
// unchanged. Null means that no frame has the name.
const AtlasFrame* frameNamed(const Atlas& atlas, const std::string& name) {
    for (const AtlasFrame& frame : atlas.frames) {
        if (frame.name == name) return &frame;
    }
    return nullptr;
}

void checkTrimAndOffsets() {
    const Box bounds = opaqueBounds(square(10, 2, 1, 4, 3, 9));
    expect(bounds.x == 2 && bounds.y == 1 && bounds.width == 4 && bounds.height == 3,
           "opaque bounds of a block");
    // The bounds of a picture with nothing opaque must not shrink to nothing, so that later steps
    // still have a box with an area.
    const Box empty = opaqueBounds(Picture(8, 8));
    expect(empty.width == 1 && empty.height == 1, "a clear picture keeps one pixel");

    std::string error;
    auto atlas = buildAtlas({{"b.png", square(10, 2, 1, 4, 3, 9)}}, {}, error);
    expect(atlas.has_value(), "one frame packs: " + error);
    if (!atlas) return;
    const std::string text = sheetText(*atlas, "s.png");
    // Original 10 x 10, kept part 4 x 3 from (2, 1): the engine puts its left edge at
    // (10 - 4) / 2 + offsetX = 2 and its bottom at (10 - 3) / 2 + offsetY = 10 - 4.
    expect(text.find("picture s.png\n") != std::string::npos, "sheet names its picture");
    // The two offsets follow from the sums above: 2 - 3 = -1 across, and 6 - 3.5 = 2.5 upwards.
    // The last pair is the untrimmed size.
    expect(text.find("frame b.png 2 2 4 3 0 -1 2.5 10 10\n") != std::string::npos,
           "frame line with trim offsets: " + text);
}

// A frame drawn at 2 pixels per unit: trimmed to whole units, its rect in pixels, its
// offset and size in units, the density at the end of its line.
void checkDensity() {
    std::string error;
    SourceFrame fine{"d.png", square(12, 3, 1, 4, 4, 7), 2};
    auto atlas = buildAtlas({fine}, {}, error);
    expect(atlas.has_value(), "a frame at density 2 packs: " + error);
    if (!atlas) return;
    // Opaque from (3, 1) to (7, 5): whole units take (2, 0) to (8, 6), 3 x 3 units of 6 x 6.
    const std::string text = sheetText(*atlas, "s.png");
    // The 12 pixel picture is 6 units wide. The kept left edge is at 1 unit and (6 - 3) / 2 is
    // 1.5, giving -0.5; the kept bottom is 3 units up, giving 3 - 1.5 = 1.5.
    expect(text.find("frame d.png 2 2 6 6 0 -0.5 1.5 6 6 2\n") != std::string::npos,
           "frame line of a denser frame: " + text);
    // 11 pixels at 2 per unit make 5.5 units, and a frame's size has to be whole units.
    fine.picture = square(11, 3, 1, 4, 4, 7);
    expect(!buildAtlas({fine}, {}, error), "a picture of half a unit at density 2 is refused");
}

void checkSharingAndExtrusion() {
    std::string error;
    AtlasOptions options;
    options.padding = 2;
    // x and y hold the same 5 x 5 block at different places in pictures of different sizes, so
    // they match only after trimming. z differs from them in red alone, by one step, so a
    // comparison of size or position would not tell it apart.
    auto atlas = buildAtlas({{"x.png", square(12, 0, 0, 5, 5, 40)},
                             {"y.png", square(20, 7, 9, 5, 5, 40)},
                             {"z.png", square(12, 0, 0, 5, 5, 41)}},
                            options, error);
    expect(atlas.has_value(), "three frames pack: " + error);
    if (!atlas) return;
    const AtlasFrame* x = frameNamed(*atlas, "x.png");
    const AtlasFrame* y = frameNamed(*atlas, "y.png");
    const AtlasFrame* z = frameNamed(*atlas, "z.png");
    expect(x && y && z, "every frame is listed");
    if (!x || !y || !z) return;
    expect(x->rect.x == y->rect.x && x->rect.y == y->rect.y, "equal pixels share a place");
    // Sharing a place covers only the pixels in the sheet; where the block sat in its own source,
    // and how large that source was, stays with each frame.
    expect(y->trimLeft == 7 && y->trimTop == 9 && y->originalWidth == 20,
           "shared frames keep their own trim");
    expect(z->rect.x != x->rect.x || z->rect.y != x->rect.y, "different pixels do not share");

    const Picture& sheet = atlas->picture;
    const Box& r = x->rect;
    bool extruded = true;
    // Looks at each step of the padding: left of the top left pixel, right of the bottom right
    // pixel, and diagonally out from the top left corner. right() and bottom() lie one past the
    // last pixel, hence the - 1. The four bytes compared are one pixel, alpha included.
    for (int d = 1; d <= options.padding; ++d) {
        extruded = extruded && std::memcmp(sheet.at(r.x - d, r.y), sheet.at(r.x, r.y), 4) == 0 &&
                   std::memcmp(sheet.at(r.right() - 1 + d, r.bottom() - 1),
                               sheet.at(r.right() - 1, r.bottom() - 1), 4) == 0 &&
                   std::memcmp(sheet.at(r.x - d, r.y - d), sheet.at(r.x, r.y), 4) == 0;
    }
    expect(extruded, "edge pixels repeat into the padding, corners too");

    // The pictures differ in size, so it is the name alone that clashes.
    expect(!buildAtlas({{"a.png", Picture(2, 2)}, {"a.png", Picture(3, 3)}}, {}, error),
           "two frames of one name are refused");
    // The block fills its whole 20 x 20 picture, so trimming cannot bring it under the limit of
    // 16.
    options.maxSide = 16;
    expect(!buildAtlas({{"big.png", square(20, 0, 0, 20, 20, 1)}}, options, error),
           "a sheet larger than the limit is refused");
}

// A clear margin keeps clear texels around what is drawn, so the padding repeats clear
// texels; it stops at the picture's edges, rounds out to whole units at a finer density and
// is counted in the half copy's own texels there.
void checkClearMargin() {
    struct Case {
        const char* what;
        SourceFrame frame;
        bool half;
        Box rect;  // where the kept pixels sit in the source (the half copy for a half frame)
    };
    // With a margin of 2, the first block spans 6 to 10 across and 5 to 8 down, so 4 to 12 and 3
    // to 10 are kept: 8 x 7. In the second the left and top stop at 0. In the third 5 to 13 rounds
    // out to 4 to 14, as a unit is 2 pixels. In the last the block is at 4 to 8 once halved, so 2
    // to 10 is kept.
    const Case cases[] = {
        {"room on every side", {"m.png", square(20, 6, 5, 4, 3, 9)}, false, {4, 3, 8, 7}},
        {"stops at the picture's edges", {"e.png", square(10, 0, 1, 4, 3, 9)}, false, {0, 0, 6, 6}},
        {"whole units at density 2", {"d.png", square(20, 7, 6, 4, 4, 9), 2}, false, {4, 4, 10, 8}},
        {"half copy in its own texels", {"h.png", square(24, 8, 8, 8, 8, 9)}, true, {2, 2, 8, 8}},
    };
    for (const Case& c : cases) {
        AtlasOptions options;
        options.clearMargin = 2;
        // The halving comes before the atlas is built, so the margin of 2 counts texels of the
        // smaller picture and not of the source.
        const SourceFrame frame = c.half ? halved(c.frame) : c.frame;
        std::string error;
        auto atlas = buildAtlas({frame}, options, error);
        expect(atlas.has_value(), std::string(c.what) + ": packs: " + error);
        if (!atlas) continue;
        const AtlasFrame& f = atlas->frames[0];
        expect(f.trimLeft == c.rect.x && f.trimTop == c.rect.y && f.rect.width == c.rect.width &&
                   f.rect.height == c.rect.height,
               std::string(c.what) + ": kept " + std::to_string(f.trimLeft) + "," +
                   std::to_string(f.trimTop) + " " + std::to_string(f.rect.width) + "x" +
                   std::to_string(f.rect.height));
        // Where the margin had room, the frame's edge texels and the padding past them are
        // clear.
        const Picture& sheet = atlas->picture;
        // A block that touches the picture's left edge has no clear column there, so its padding
        // repeats drawn texels and the check does not apply.
        const bool roomLeft = c.rect.x > 0;
        // Takes the middle row because it crosses the drawn block in these cases; a corner could
        // be clear even without a margin.
        const bool clearEdge =
            !roomLeft ||
            (sheet.alphaAt(f.rect.x, f.rect.y + f.rect.height / 2) == 0 &&
             sheet.alphaAt(f.rect.x - options.padding, f.rect.y + f.rect.height / 2) == 0);
        expect(clearEdge, std::string(c.what) + ": clear at the left edge and in the padding");
    }
    std::string error;
    auto tight = buildAtlas({{"t.png", square(20, 6, 5, 4, 3, 9)}}, {}, error);
    expect(tight && tight->frames[0].rect.width == 4 && tight->frames[0].trimLeft == 6,
           "without a margin frames are trimmed tight");
    AtlasOptions some;
    some.clearMargin = 2;
    some.clearMarginPrefixes = {"moon_", "star_"};
    auto picked = buildAtlas(
        {{"star_1.png", square(20, 6, 5, 4, 3, 9)}, {"panel.png", square(20, 6, 5, 4, 3, 9)}}, some,
        error);
    // Both sources have the same pixels. The prefixed one grows to 4 + 2 + 2 = 8 and the other
    // stays at 4, so the margin must be settled before equal pictures are merged.
    expect(picked && frameNamed(*picked, "star_1.png")->rect.width == 8 &&
               frameNamed(*picked, "panel.png")->rect.width == 4,
           "a margin for some frames leaves the others tight (and their pixels apart)");
}

void checkPalette() {
    Palette palette;
    std::string error, value, css;
    // The first # opens a colour and stays; the second stands alone and starts a comment, so base
    // is #f80.
    expect(palette.addText("base #f80  # orange\nshade $base\nshow pat-a pat-b\n", "d", error),
           "palette parses: " + error);
    expect(palette.addText("base #08f\nhide feat-x\n", "s", error), "second palette parses");
    // shade was read while base was still #f80. It gives #08f because references are followed when
    // a value is asked for, not when its line is read.
    expect(palette.resolve("shade", value, error) && value == "#08f",
           "a reference sees the later value");
    expect(palette.expandStyle(".fur{fill:$shade}", css, error) &&
               css ==
                   ".fur{fill:#08f}.pat-a{display:inline}\n.pat-b{display:inline}\n"
                   ".feat-x{display:none}\n",
           "style expansion with show and hide: " + css);
    expect(!palette.expandStyle(".a{fill:$missing}", css, error) &&
               error.find("missing") != std::string::npos,
           "an unknown name is an error that names it");
    Palette loop;
    loop.addText("a $b\nb $a\n", "l", error);
    expect(!loop.resolve("a", value, error), "a reference loop is an error");
    expect(!palette.addText("bad:line x\n", "p", error) && error.find("p:1") != std::string::npos,
           "a malformed line names its place");

    std::string svg;
    // The style keeps its own tag and id, so a picture that has been restyled can be restyled
    // again.
    expect(
        restyleSvg("<svg><style id=\"palette\">.old{}</style><g/></svg>", ".new{}", svg, error) &&
            svg == "<svg><style id=\"palette\"><![CDATA[\n.new{}]]></style><g/></svg>",
        "the palette style is replaced");
    expect(!restyleSvg("<svg><style>.a{}</style></svg>", "", svg, error),
           "a picture without a palette style is refused");
}

void checkRepeatablePng() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("paw_sheets_selftest_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const Picture picture = square(33, 3, 4, 20, 17, 200);
    std::string error;
    const std::string a = (folder / "a.png").string(), b = (folder / "b.png").string();
    expect(writePng(a, picture, error) && writePng(b, picture, error), "PNG writes: " + error);
    expect(readTextFile(a) == readTextFile(b), "equal pixels give equal bytes");
    auto back = readPng(a, error);
    expect(back && back->width == 33 && back->rgba == picture.rgba, "PNG reads back");
    expect(!readPng((folder / "none.png").string(), error), "a missing PNG is an error");
    // Starts with the proper PNG signature, so the reader has to notice the damage in what follows
    // it.
    writeTextFile((folder / "bad.png").string(), "\x89PNG\r\n\x1a\n broken");
    expect(!readPng((folder / "bad.png").string(), error), "a damaged PNG is an error");
    std::filesystem::remove_all(folder);
}

// The engine's texture loader opens what this writes; its tests hold the same vector, worked
// out apart from both with Python's hmac and the openssl command line.
void checkSealing() {
    std::string error;
    ArchiveKey key{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(i);
    const std::string png = "\x89PNG\r\n\x1a\npawtumble";
    // The key bytes are 0, 1, 2 and so on, which makes a swapped or reversed key give other bytes
    // than the known ones.
    auto sealed = sealPicture(png, key, error);
    std::string hex;
    // unsigned char keeps c >> 4 within 0 to 15; a signed byte of 0x80 or more would give a
    // negative index. A failed seal gives an empty string here and so fails the comparison.
    for (unsigned char c : sealed.value_or("")) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    expect(hex ==
               "504157580100000000000011a88b9416876e0ae16d42eb56ec76282cb3bd895f5ed9aea9cd38850b"
               "80e1d4ae0bf78a6bd27e6914ac9a530db9bf99af012feb7f41da4996308e91e7bacaaea79b",
           "a sealed picture has the known bytes: " + hex);
    ArchiveKey other = key;
    // Flips one bit of the last byte, so a key that is only partly used would be noticed.
    other[15] ^= 1;
    expect(sealPicture(png, other, error) != sealed, "another key seals differently");

    // It has the right length and ends in two characters that are not hex, so the refusal must
    // come from the digits and not from the count.
    const std::string secret = "00112233445566778899aabbccddeeXY";
    expect(parseArchiveKey(" 000102030405060708090a0b0c0D0E0F\n", error) == key,
           "a key file of 32 hex digits reads, either case");
    expect(!parseArchiveKey(secret, error) && error.find(secret) == std::string::npos,
           "a key that is not hex is refused without repeating it");
    expect(!parseArchiveKey("000102030405060708090a0b0c0d0e0", error), "31 digits are refused");
}

// The pack step's picture: the same frames give the same file, and a sealed sheet leaves no
// plain copy beside it.
void checkSheetPictures() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("paw_sheets_sealtest_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string error;
    auto atlas = buildAtlas(
        {{"a.png", square(40, 5, 5, 20, 30, 90)}, {"b.png", square(24, 0, 2, 24, 20, 180)}}, {},
        error);
    expect(atlas.has_value(), "two frames pack: " + error);
    if (!atlas) return;
    ArchiveKey key{};
    key.fill(0x5a);
    const std::string sheet = (folder / "s.pv.plist").string();
    // This plain write comes first on purpose: it leaves s.pv.png in the folder, and the sealed
    // write must then remove it for the later check to pass.
    expect(writeSheetPicture(sheet, atlas->picture, std::nullopt, error) == "s.pv.png",
           "without a key the picture is a PNG: " + error);
    expect(writeSheetPicture(sheet, atlas->picture, key, error) == "s.pv.pawx",
           "with a key it is sealed: " + error);
    // Read before the next write replaces the file, as the two contents are compared below.
    const auto first = readTextFile((folder / "s.pv.pawx").string());
    expect(!std::filesystem::exists(folder / "s.pv.png"), "no plain copy stays beside it");
    writeSheetPicture(sheet, atlas->picture, key, error);
    expect(first && first->compare(0, 4, "PAWX") == 0 &&
               readTextFile((folder / "s.pv.pawx").string()) == first,
           "sealing the same frames again gives the same bytes");
    std::filesystem::remove_all(folder);
}

}  // namespace

int runSelfTest() {
    checkPacking();
    checkTrimAndOffsets();
    checkDensity();
    checkSharingAndExtrusion();
    checkClearMargin();
    checkPalette();
    checkRepeatablePng();
    checkSealing();
    checkSheetPictures();
    if (failures == 0) std::printf("paw_sheets self-test passed\n");
    // Any number of failures becomes status 1, since a raw count could wrap to 0 in an exit
    // status.
    return failures == 0 ? 0 : 1;
}

}  // namespace sheets
