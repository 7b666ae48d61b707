/*
 * Builds a still scene from a gradient, a paw print with a soft shadow, a title and a tagline.
 * Positions are worked out from the Director's window size while the scene is built, and nothing
 * here moves them after a later change of size.
 */
#include "PlaceholderScene.h"

#include "core/AppInfo.h"
#include "engine/director/Director.h"
#include "engine/render/Label.h"
#include "engine/render/ShapeNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/store/FileUtils.h"

namespace {

// The game's label font when the data is there, else a bold face Debian installs.
std::string titleFont() {
    // This relative name is looked up through the FileUtils instance, while the system face below
    // is an absolute path on disk.
    if (eng::FileUtils::instance().exists("font/HKHB.ttf")) return "font/HKHB.ttf";
    const char* bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    return eng::FileUtils::fileExists(bold) ? bold : "";  // "" = the fallback faces
}

// Draws the pads into one node around its own origin, with the pairs mirrored about x = 0, so one
// position places the whole paw. The node comes back without a parent.
eng::Node* pawPrint(const eng::Color4B& color) {
    auto* paw = eng::ShapeNode::create();
    // The big pad has three lobes along its lower edge; four toes fan out above it.
    paw->drawSolidCircle({0, 10}, 150, 64, color);
    paw->drawSolidCircle({-110, -45}, 100, 48, color);
    paw->drawSolidCircle({110, -45}, 100, 48, color);
    paw->drawSolidCircle({0, -70}, 105, 48, color);
    const eng::Vec2 toes[4] = {{-230, 215}, {-88, 330}, {88, 330}, {230, 215}};
    for (eng::Vec2 toe : toes)
        paw->drawSolidCircle(toe, 74, 40, color);
    return paw;
}

// Tall, narrow phones leave less room across.
void fitWidth(eng::Node* node, float width) {
    // Shrinks and never enlarges, by one factor for both directions: a text 700 wide with room for
    // 560 gets the scale 0.8.
    if (node->getContentSize().width > width) node->setScale(width / node->getContentSize().width);
}

}  // namespace

eng::Scene* createPlaceholderScene() {
    eng::Scene* scene = eng::Scene::create();
    eng::Size win = eng::Director::getInstance()->getWinSize();
    scene->addChild(eng::LayerGradient::create({255, 196, 92, 255}, {236, 98, 132, 255}));

    // The same shape in a mostly transparent colour, added first so that it lies beneath the
    // bright paw, 14 to the right and 18 down.
    eng::Node* shadowPaw = pawPrint({120, 40, 70, 70});
    shadowPaw->setPosition(win.width / 2 + 14, win.height * 0.6f - 18);
    scene->addChild(shadowPaw);
    eng::Node* paw = pawPrint({255, 250, 240, 255});
    paw->setPosition(win.width / 2, win.height * 0.6f);
    scene->addChild(paw);

    auto* title = eng::Label::createWithTTF(app::kGameName, titleFont(), 190);
    title->enableOutline({92, 36, 64, 255}, 12);
    title->enableShadow({92, 36, 64, 160}, {8, -10});
    title->setPosition(win.width / 2, win.height * 0.34f);
    // The scale comes from the measured width, so the text and font must be set before this call.
    fitWidth(title, win.width - 80);
    scene->addChild(title);

    auto* tagline = eng::Label::createWithTTF("Two players, one screen", titleFont(), 64);
    tagline->setTextColor({255, 244, 230, 255});
    tagline->enableOutline({92, 36, 64, 255}, 5);
    tagline->setPosition(win.width / 2, win.height * 0.25f);
    fitWidth(tagline, win.width - 120);
    scene->addChild(tagline);
    return scene;
}
