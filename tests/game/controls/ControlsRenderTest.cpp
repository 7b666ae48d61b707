#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "Controls/ScrollRectNode.h"
#include "Controls/Toast.h"
#include "ControlsFixture.h"
#include "engine/render/Label.h"
#include "engine/render/OffscreenCanvas.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Layer.h"

using eng::Color4B;
using eng::Vec2;

namespace {

// Draws the running scene headless and reads it back. PAW_RENDER_DUMP=folder keeps the
// frames for looking at them.
class ControlsRender : public controls_test::ControlsTest {
protected:
    static constexpr int kPixelsWide = 768, kPixelsHigh = 1024;  // half a pixel per unit

    void SetUp() override {
        ControlsTest::SetUp();
        canvas_ = eng::OffscreenCanvas::create(kPixelsWide, kPixelsHigh);
        if (!canvas_) GTEST_SKIP() << "no headless GL ES 2 context";
    }
    void TearDown() override {
        ControlsTest::TearDown();  // nodes go first, while their textures can still be freed
        canvas_.reset();
    }
    eng::Image frame(const std::string& name) {
        eng::Image image =
            canvas_->draw(director().getRunningScene(), winSize(), {0.86f, 0.91f, 0.96f, 1});
        if (const char* dump = std::getenv("PAW_RENDER_DUMP"))
            eng::writePng(image, std::string(dump) + "/controls_" + name + ".png");
        return image;
    }
    static Color4B at(const eng::Image& image, Vec2 design) {
        float s = static_cast<float>(image.height) / 2048;
        return image.pixelAt(static_cast<int>(design.x * s),
                             image.height - 1 - static_cast<int>(design.y * s));
    }
    static bool near(Color4B a, Color4B b, int tolerance = 4) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }
    eng::Renderer& renderer() { return canvas_->getRenderer(); }

private:
    std::unique_ptr<eng::OffscreenCanvas> canvas_;
};

// --- clipping -----------------------------------------------------------------------------------

TEST_F(ControlsRender, ScrollRectNodeClipsToItsWindowRectangleHoweverItIsTurned) {
    constexpr Color4B kRed{255, 0, 0, 255}, kSky{219, 232, 245, 255};
    struct Case {
        float rotation, scale;
        Vec2 position;
    };
    for (Case c : {Case{0, 1, {0, 0}}, Case{180, 1, {1536, 2048}}, Case{180, 1, {768, 1024}},
                   Case{90, 0.5f, {200, 300}}}) {
        scene()->removeAllChildren();
        ScrollRectNode* clip = ScrollRectNode::create({300, 1024, 900, 600});
        clip->setRotation(c.rotation);
        clip->setScale(c.scale);
        clip->setPosition(c.position);
        auto* flood = eng::LayerColor::create(kRed, 20000, 20000);
        flood->setPosition(-10000, -10000);
        clip->addChild(flood);
        scene()->addChild(clip);
        eng::Image image = frame("scroll_rect_" + std::to_string(static_cast<int>(c.rotation)));
        EXPECT_TRUE(near(at(image, {310, 1034}), kRed)) << c.rotation;
        EXPECT_TRUE(near(at(image, {1190, 1614}), kRed)) << c.rotation;
        EXPECT_TRUE(near(at(image, {290, 1300}), kSky)) << c.rotation;
        EXPECT_TRUE(near(at(image, {1210, 1300}), kSky)) << c.rotation;
        EXPECT_TRUE(near(at(image, {700, 1014}), kSky)) << c.rotation;
        EXPECT_TRUE(near(at(image, {700, 1634}), kSky)) << c.rotation;
        EXPECT_FALSE(renderer().isScissorEnabled());
    }
}

TEST_F(ControlsRender, ScrollRectNodeStartsWithTheWholeWindowAndFollowsChanges) {
    constexpr Color4B kGreen{0, 255, 0, 255}, kSky{219, 232, 245, 255};
    ScrollRectNode* clip = ScrollRectNode::create();
    EXPECT_EQ(clip->getClipRect(), (eng::Rect{0, 0, winSize().width, winSize().height}));
    clip->addChild(eng::LayerColor::create(kGreen));
    scene()->addChild(clip);
    eng::Image whole = frame("scroll_rect_whole");
    EXPECT_TRUE(near(at(whole, {10, 10}), kGreen));
    EXPECT_TRUE(near(at(whole, {1520, 2030}), kGreen));
    clip->setClipRect({0, 0, winSize().width, winSize().height / 2});
    eng::Image half = frame("scroll_rect_half");
    EXPECT_TRUE(near(at(half, {10, 1000}), kGreen));
    EXPECT_TRUE(near(at(half, {10, 1060}), kSky));
}

// --- how buttons and a toast look ---------------------------------------------------------------

constexpr Color4B kBody{255, 168, 56, 255}, kLip{206, 112, 28, 255}, kInk{92, 48, 20, 255};

// A rounded button picture with a darker lower lip and a dark outline.
eng::Texture* buttonTexture(int w, int h) {
    eng::Image image(w, h);
    const float radius = 40, outline = 6, lip = 22;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distance outside the rounded rectangle (negative inside).
            float cx = std::clamp(x + 0.5f, radius, w - radius);
            float cy = std::clamp(y + 0.5f, radius, h - radius);
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius;
            if (d > 0.5f) continue;
            Color4B c = d > -outline ? kInk : (y > h - lip - outline ? kLip : kBody);
            if (d > -0.5f) c.a = static_cast<uint8_t>(255 * (0.5f - d));
            image.setPixel(x, y, c);
        }
    return eng::Texture::create(image);
}

class ButtonLooks : public ControlsRender {
protected:
    // A button alone in its own menu, so that each can be held down by its own finger.
    MenuItemSpritePro* place(Vec2 at, int effects) {
        auto* b = MenuItemSpritePro::create(eng::Sprite::createWithTexture(texture_));
        b->setEffectFlags(effects);
        b->setPosition(at);
        menuWith({b});
        return b;
    }
    eng::Label* caption(const std::string& text) {
        auto* label = eng::Label::createWithTTF(text, "font/HKHB.ttf", 64);
        label->setTextColor({255, 255, 255, 255});
        label->enableOutline({92, 48, 20, 255}, 4);
        return label;
    }
    eng::RefPtr<eng::Texture> texture_ = buttonTexture(320, 150);
};

TEST_F(ButtonLooks, NormalPressedDisabledCaptionedAndAToast) {
    using P = MenuItemSpritePro;
    place({300, 1750}, P::kEffectDarken);  // normal
    place({768, 1750}, P::kEffectDarken);  // darkened, held
    MenuAdvance* off = menuWith({});
    MenuItemSpritePro* disabled = place({1236, 1750}, P::kEffectDarken);
    disabled->retain();
    disabled->removeFromParent();
    off->addChild(disabled);
    disabled->release();
    off->setEnabled(false, true);
    place({300, 1400}, P::kEffectGrow);                                       // grown, held
    place({768, 1400}, P::kEffectSink);                                       // sunk, held
    place({1236, 1400}, P::kEffectDarken | P::kEffectGrow | P::kEffectSink);  // all, held
    MenuItemSpritePro* play = place({500, 1000}, P::kEffectDarken);
    play->setLabel(caption("PLAY"));
    MenuItemSpritePro* longer = place({1036, 1000}, P::kEffectDarken);
    longer->setLabel(caption("Unlock for 1000 credits"));

    int finger = 1;
    for (Vec2 held : {Vec2{768, 1750}, Vec2{300, 1400}, Vec2{768, 1400}, Vec2{1236, 1400}})
        touchDown(finger++, held);
    if (!controls_test::builtResources().empty())
        Toast::showToast("Press back again to leave", 4, 0);
    stepSeconds(0.3);
    eng::Image image = frame("buttons");

    auto scaled = [](Color4B c, int by) {
        return Color4B{static_cast<uint8_t>(c.r * by / 255), static_cast<uint8_t>(c.g * by / 255),
                       static_cast<uint8_t>(c.b * by / 255), 255};
    };
    EXPECT_TRUE(near(at(image, {300, 1770}), kBody)) << "normal";
    EXPECT_TRUE(near(at(image, {768, 1770}), scaled(kBody, 150))) << "darkened while held";
    EXPECT_TRUE(near(at(image, {1236, 1770}), scaled(kBody, 130))) << "greyed out";
    // The grown button's body reaches 169 points from its centre, the normal one's 154.
    EXPECT_TRUE(near(at(image, {300 + 163, 1420}), kBody)) << "grown";
    EXPECT_FALSE(near(at(image, {768 - 163, 1400}), kBody)) << "the sunk one did not grow";
    // The sunk button's top edge went from 1475 down to 1420.
    EXPECT_FALSE(near(at(image, {768, 1445}), kBody)) << "sunk";
    EXPECT_TRUE(near(at(image, {768, 1400}), kBody));
    float longWidth = longer->getLabel()->getContentSize().width * longer->getLabel()->getScaleX();
    EXPECT_FLOAT_EQ(longWidth, 288) << "shrunk to the picture less its side room";
    if (!controls_test::builtResources().empty()) {
        EXPECT_TRUE(near(at(image, {40, 72}), {0, 0, 0, 255}, 40)) << "the toast's dark bar";
    }
}

}  // namespace
