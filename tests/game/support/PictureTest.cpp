/*
 * Measures rendered pictures by sampling their pixels, either comparing one half with the other or
 * counting where a magenta card shows through. PiecesOnCard sets the sheet density around the base
 * fixture's life, and its card and pieces go on top of the running scene before the screenshot is
 * taken.
 */
#include "game/support/PictureTest.h"

#include <cstdlib>

#include "engine/director/Director.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

double halvesDifference(const eng::Image& image, bool turned) {
    double sum = 0;
    long n = 0;
    // Starts 8 rows past the middle, leaving out the band around the centre line, and samples
    // every third pixel each way.
    for (int y = image.height / 2 + 8; y < image.height; y += 3)
        for (int x = 0; x < image.width; x += 3) {
            const eng::Color4B a = image.pixelAt(x, y);
            const int ox = turned ? image.width - 1 - x : x;
            const eng::Color4B b = image.pixelAt(ox, image.height - 1 - y);
            sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            n += 3;
        }
    return n ? sum / static_cast<double>(n) : 0;
}

void PiecesOnCard::SetUp() {
    // Set before the base SetUp, which preloads sheets; TearDown puts 0 back last.
    eng::SpriteFrameCache::getInstance().setScreenPixelsPerUnit(static_cast<float>(GetParam()) /
                                                                1536);
    PictureTest::SetUp();
}

void PiecesOnCard::TearDown() {
    PictureTest::TearDown();
    eng::SpriteFrameCache::getInstance().setScreenPixelsPerUnit(0);
}

void PiecesOnCard::layOnCard(eng::Node* pieces) {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    ASSERT_NE(scene, nullptr);
    scene->addChild(eng::LayerColor::create({255, 0, 255, 255}), 10000);
    if (pieces) scene->addChild(pieces, 10001);
}

int PiecesOnCard::magentaIn(const eng::Image& image, float x0, float y0, float x1, float y1) {
    const float scale = static_cast<float>(image.height) / 2048;
    int found = 0;
    for (int y = static_cast<int>(y0 * scale); y < static_cast<int>(y1 * scale); ++y)
        for (int x = static_cast<int>(x0 * scale); x < static_cast<int>(x1 * scale); ++x) {
            // Rows are stored from the top while the box counts y upwards, hence the flip.
            const uint8_t* p =
                &image.pixels[static_cast<size_t>(((image.height - 1 - y) * image.width + x) * 4)];
            // Magenta (255, 0, 255) passes, white fails because its green is just as high.
            if (p[0] > p[1] + 60 && p[2] > p[1] + 60) ++found;
        }
    return found;
}
