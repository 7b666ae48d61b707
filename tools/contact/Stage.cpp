/*
 * Turns cells into pictures by putting live nodes in a running scene, stepping the director and
 * drawing the scene on an off-screen canvas. A section passes through measure, which plays fresh
 * contents and takes their boxes, then plan, which makes scales and a cell shape for the layout,
 * and last drawPage, which makes the contents again and plays them to the same frames. Both passes
 * use playToFrames and the one scene, and take their nodes out again before they return. Boxes and
 * scales are matched to cells by index, so their order must not change on the way.
 */
#include "Stage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/render/Label.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/ShapeNode.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Layer.h"

namespace contact {

namespace {

constexpr float kFrameStep = 1.0f / 60;
constexpr int kMaxSteps = 60 * 60 * 10;  // ten minutes of frames: a timeline that never arrives
constexpr float kTitleSize = 30, kNoteSize = 17, kCaptionSize = 15;
constexpr float kNoteLine = 22;
constexpr size_t kMaxNotes = 8;
constexpr eng::Color4B kPageColor{236, 238, 242, 255};
constexpr eng::Color4B kCaptionStrip{255, 255, 255, 255};
constexpr eng::Color4B kInk{38, 40, 48, 255};
constexpr eng::Color4B kWarning{196, 32, 32, 255};
constexpr eng::Color4B kProblemFill{250, 214, 214, 255};
constexpr eng::Color4B kOriginMark{230, 40, 160, 200};
constexpr eng::Color4B kHitBoxMark{20, 170, 220, 230};

eng::Director& director() {
    return *eng::Director::getInstance();
}

void pauseTree(eng::Node* node) {
    node->pause();
    for (eng::Node* child : node->getChildren())
        pauseTree(child);
}

// A plain node can have a size without drawing anything, as an animation's root does with its hit
// box, so size alone must not widen the measured box. A node type missing from this list is left
// out when a content is fitted and centred.
bool draws(eng::Node* node) {
    return dynamic_cast<eng::Sprite*>(node) || dynamic_cast<eng::Label*>(node) ||
           dynamic_cast<eng::LabelAtlas*>(node) || dynamic_cast<eng::LayerColor*>(node);
}

// Everything a player would see under `node`, as a box in world units.
void addShown(eng::Node* node, eng::Rect& box, bool& any) {
    if (!node->isVisible()) return;
    const eng::Size size = node->getContentSize();
    if (draws(node) && node->getDisplayedOpacity() > 0 && size.width > 0 && size.height > 0) {
        // In measure the holders keep their default place and scale, which makes these world units
        // the content's own.
        const eng::Rect shown =
            node->getNodeToWorldTransform().applyToRect({0, 0, size.width, size.height});
        box = any ? box.unionWith(shown) : shown;
        any = true;
    }
    for (eng::Node* child : node->getChildren())
        addShown(child, box, any);
}

// The node's own box (an animation's hit box from its size marker), in world units.
void addOwnBox(eng::Node* node, eng::Rect& box, bool& any) {
    // An empty size is skipped, or the node's bare origin would be drawn into the box.
    const eng::Size size = node->getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    const eng::Rect own =
        node->getNodeToWorldTransform().applyToRect({0, 0, size.width, size.height});
    box = any ? box.unionWith(own) : own;
    any = true;
}

eng::Texture* checkerboard(int wide, int high) {
    // The size is part of the key, so cells with equal picture areas share one texture.
    char key[64];
    std::snprintf(key, sizeof key, "contact/checker/%dx%d", wide, high);
    eng::TextureCache& textures = eng::TextureCache::getInstance();
    if (eng::Texture* made = textures.getTextureForKey(key)) return made;
    constexpr int kSquare = 12;
    eng::Image image(wide, high);
    for (int y = 0; y < high; ++y)
        for (int x = 0; x < wide; ++x) {
            const bool light = ((x / kSquare) + (y / kSquare)) % 2 == 0;
            // Mid tones, so that white sparks and black outlines both show.
            image.setPixel(
                x, y, light ? eng::Color4B{178, 186, 200, 255} : eng::Color4B{150, 158, 174, 255});
        }
    return textures.addImage(image, key);
}

eng::Label* text(const std::string& words, float size, eng::Color4B color, eng::Size box = {},
                 eng::TextHAlignment align = eng::TextHAlignment::Left) {
    eng::Label* label =
        eng::Label::createWithTTF(words, Stage::kFont, size, box, align, eng::TextVAlignment::Top);
    label->setTextColor(color);
    // With the anchor at the top left, a label's position is its upper left corner and further
    // lines run downwards from it.
    label->setAnchorPoint({0, 1});
    return label;
}

// A frame of four thin bars round `box`, `thickness` units wide.
void outline(eng::ShapeNode* shape, const eng::Rect& box, float thickness, eng::Color4B color) {
    // The bars lie inwards from the edges, so a mark does not make the box look larger than it is.
    const float t = thickness;
    shape->drawSolidRect({box.minX(), box.minY()}, {box.maxX(), box.minY() + t}, color);
    shape->drawSolidRect({box.minX(), box.maxY() - t}, {box.maxX(), box.maxY()}, color);
    shape->drawSolidRect({box.minX(), box.minY()}, {box.minX() + t, box.maxY()}, color);
    shape->drawSolidRect({box.maxX() - t, box.minY()}, {box.maxX(), box.maxY()}, color);
}

std::string scaleNote(float scale) {
    // Full size gives an empty note, which joined drops; 0.333 gives "x0.33".
    if (scale >= 0.999f) return "";
    char note[32];
    std::snprintf(note, sizeof note, "x%.2g", scale);
    return note;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string line;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!line.empty()) line += "  ";
        line += part;
    }
    return line;
}

}  // namespace

std::unique_ptr<Stage> Stage::create(int maxSide) {
    std::unique_ptr<Stage> stage(new Stage());
    stage->canvas_ = eng::OffscreenCanvas::create(maxSide, maxSide);
    if (!stage->canvas_) return nullptr;
    stage->maxSide_ = maxSide;
    director().setFrameSize({1536, 2048});
    director().setDesignResolution(1536, 2048);
    stage->scene_ = eng::Scene::create();
    stage->scene_->retain();
    director().runWithScene(stage->scene_);
    director().step(kFrameStep);
    return stage;
}

// The nodes, the director and the pooled objects go in this body, while canvas_, being a member,
// is destroyed after it. Whatever textures are let go here still have their GL context.
Stage::~Stage() {
    if (scene_) {
        scene_->removeAllChildren();
        scene_->release();
    }
    eng::Director::destroy();
    eng::AutoreleasePool::drain();
}

float Stage::headingHeight(const Section& section) {
    // Eight notes are shown and one more line counts the rest, so 12 notes take 9 lines: 30 + 16 +
    // 9 * 22 = 244. makeHeading must keep to the same count, or its lines run into the cells
    // below.
    const size_t notes = std::min(section.notes.size(), kMaxNotes + 1);
    return kTitleSize + 16 + notes * kNoteLine;
}

// All contents are stepped together, and each holder is paused as soon as its own timeline arrives
// while the others play on. The test comes before the step, so a content without a timeline, or
// one wanted at frame 0, is frozen before any time passes.
void Stage::playToFrames(std::vector<Playing>& playing) {
    for (int step = 0; step <= kMaxSteps; ++step) {
        bool waiting = false;
        for (Playing& p : playing) {
            if (p.frozen) continue;
            // A step may carry a timeline past its frame, hence >= and not ==. The last pass
            // freezes whatever is still moving, so the loop ends with everything paused.
            if (!p.timeline || p.timeline->getCurrentFrame() >= p.frame ||
                p.timeline->hasReachedEnd() || step == kMaxSteps) {
                pauseTree(p.holder);
                p.frozen = true;
            } else {
                waiting = true;
            }
        }
        if (!waiting) return;
        director().step(kFrameStep);
    }
}

std::vector<Measured> Stage::measure(const Section& section) {
    eng::Node* scratch = eng::Node::create();
    scene_->addChild(scratch);
    std::vector<CellContent> contents;
    std::vector<Playing> playing;
    for (const Cell& cell : section.cells) {
        CellContent content = cell.make();
        eng::Node* holder = eng::Node::create();
        scratch->addChild(holder);
        if (content.node) holder->addChild(content.node);
        playing.push_back({holder, content.timeline, content.frame});
        contents.push_back(content);
    }
    playToFrames(playing);

    std::vector<Measured> measured;
    // One entry per cell, also for a cell without a node, because plan and drawPage find a cell's
    // box by its index.
    for (size_t i = 0; i < contents.size(); ++i) {
        Measured m;
        bool any = false;
        if (eng::Node* node = contents[i].node) {
            addShown(node, m.bounds, any);
            if (section.markOrigin) addOwnBox(node, m.bounds, any);
        }
        m.isEmpty = !any;
        measured.push_back(m);
    }
    scratch->removeFromParent();
    director().step(kFrameStep);
    return measured;
}

namespace {

// The section at one overall scale: the picture area holds every cell's box at its scale.
SectionPlan planAt(const Section& section, const std::vector<eng::Rect>& boxes, float side,
                   float widthLimit) {
    SectionPlan plan;
    for (const eng::Rect& box : boxes) {
        // Scales start at 1 and only go down, so small pictures are not blown up. A 640x320 box
        // with side 320 gets 0.5; if 160 is still wider than widthLimit allows, the scale is
        // worked out afresh from the full width.
        float scale = 1;
        const float larger = std::max(box.size.width, box.size.height);
        if (larger > side) scale = side / larger;
        if (box.size.width * scale > widthLimit) scale = widthLimit / box.size.width;
        plan.boxes.push_back(box);
        plan.scales.push_back(scale);
        plan.picture.width = std::max(plan.picture.width, box.size.width * scale);
        plan.picture.height = std::max(plan.picture.height, box.size.height * scale);
    }
    // Room for the caption's width, and for a problem's words.
    plan.picture.width = std::ceil(std::max(plan.picture.width, std::min(150.0f, widthLimit)));
    // Both sides are whole numbers because drawPage casts them to int for the checkerboard.
    plan.picture.height = std::ceil(std::max(plan.picture.height, 60.0f));
    plan.shape.cellWidth = plan.picture.width + 2 * Stage::kPadding;
    plan.shape.cellHeight = plan.picture.height + 2 * Stage::kPadding + Stage::kCaptionHeight;
    plan.shape.cellCount = static_cast<int>(section.cells.size());
    plan.shape.columnGroup = section.columnGroup;
    plan.shape.headingHeight = Stage::headingHeight(section);
    // Measured with the suffix, the wider of the two forms, since it is not yet known whether the
    // section will run over a page.
    eng::RefPtr<eng::Label> title(text(section.title + "  (continued)", kTitleSize, kInk));
    plan.shape.headingWidth = title->getContentSize().width;
    return plan;
}

// The same sum as `whole` in PageFlow::addSection. If the two drift apart, plan picks a size as
// fitting one page and the layout splits it all the same.
float sectionHeight(const SectionShape& shape, const LayoutRules& rules) {
    const int columns = columnsFor(shape, rules);
    const int rows = (shape.cellCount + columns - 1) / columns;
    return shape.headingHeight + rows * (shape.cellHeight + rules.gap);
}

}  // namespace

SectionPlan Stage::plan(const Section& section, const std::vector<Measured>& measured,
                        const LayoutRules& rules) const {
    const float side = section.maxPictureSide;
    // Stands in for contents that showed nothing: half of side, centred on the origin, so a side
    // of 320 gives a 160 square from -80 to 80.
    const eng::Rect fallback{-side / 4, -side / 4, side / 2, side / 2};
    eng::Rect shared;
    bool anyShared = false;
    for (const Measured& m : measured) {
        // An empty measurement holds a default box that would falsely stretch the shared one.
        if (m.isEmpty) continue;
        shared = anyShared ? shared.unionWith(m.bounds) : m.bounds;
        anyShared = true;
    }
    if (!anyShared) shared = fallback;
    std::vector<eng::Rect> boxes;
    for (const Measured& m : measured)
        boxes.push_back(section.framing == Framing::Shared ? shared
                        : m.isEmpty                        ? fallback
                                                           : m.bounds);

    const int group = std::max(1, section.columnGroup);
    const float usable = rules.maxSide - 2 * rules.margin;
    // One cell's share of a row that holds a whole group, less its gap and padding: with 2000
    // usable, gap 8 and groups of 4 it is 2008 / 4 - 8 - 12 = 482.
    const float widthLimit = (usable + rules.gap) / group - rules.gap - 2 * kPadding;
    SectionPlan plan = planAt(section, boxes, side, widthLimit);
    if (sectionHeight(plan.shape, rules) <= usable) return plan;
    // A little smaller rather than a few cells alone on the next page.
    for (float shrink = 0.95f; shrink >= 0.7f; shrink -= 0.05f) {
        // Both limits shrink together from the full values, and the first size that fits wins. If
        // none does, the section has to be split anyway and is drawn at full size.
        SectionPlan smaller = planAt(section, boxes, side * shrink, widthLimit * shrink);
        if (sectionHeight(smaller.shape, rules) <= usable) return smaller;
    }
    return plan;
}

eng::Node* Stage::makeHeading(const Section& section, bool continued, float width) const {
    eng::Node* heading = eng::Node::create();
    const std::string title = section.title + (continued ? "  (continued)" : "");
    heading->addChild(text(title, kTitleSize, kInk));
    float y = -(kTitleSize + 12);
    // Goes one past kMaxNotes for the closing line: 12 notes show eight and then "... and 4 more".
    for (size_t i = 0; i < section.notes.size() && i <= kMaxNotes; ++i) {
        std::string note = section.notes[i];
        if (i == kMaxNotes)
            note = "... and " + std::to_string(section.notes.size() - kMaxNotes) + " more";
        eng::Label* line = text(note, kNoteSize, kWarning, {width, kNoteLine});
        line->setPosition(0, y);
        heading->addChild(line);
        y -= kNoteLine;
    }
    return heading;
}

eng::Image Stage::drawPage(const Page& page, const std::vector<Section>& sections,
                           const std::vector<SectionPlan>& plans) {
    eng::Node* root = eng::LayerColor::create(kPageColor, page.width, page.height);
    scene_->addChild(root);
    // Placed positions count down from the top of the page while nodes count up from the bottom,
    // so each y is taken from this.
    const float top = page.height;

    for (const PlacedHeading& placed : page.headings) {
        eng::Node* heading =
            makeHeading(sections[placed.section], placed.continued, page.width - 2 * placed.x);
        heading->setPosition(placed.x, top - placed.y);
        root->addChild(heading);
    }

    // Kept until playing is over, because the caption names the frame the timeline really stopped
    // on.
    struct Made {
        eng::Label* caption;
        std::string captionText;
        CellContent content;
        float scale;
    };
    std::vector<Made> made;
    std::vector<Playing> playing;
    for (const PlacedCell& placed : page.cells) {
        const Section& section = sections[placed.section];
        const SectionPlan& plan = plans[placed.section];
        const eng::Size cellSize{plan.shape.cellWidth, plan.shape.cellHeight};

        eng::Node* holder = eng::Node::create();
        // placed.y is the cell's top, but the holder's origin is its lower left corner. On a page
        // 600 high, a cell 200 high placed at 24 goes to 376.
        holder->setPosition(placed.x, top - placed.y - cellSize.height);
        root->addChild(holder);
        holder->addChild(eng::LayerColor::create(kCaptionStrip, cellSize.width, cellSize.height));

        const eng::Vec2 area{kPadding, kCaptionHeight + kPadding};
        const int wide = static_cast<int>(plan.picture.width);
        const int high = static_cast<int>(plan.picture.height);
        eng::Sprite* checker = eng::Sprite::createWithTexture(checkerboard(wide, high));
        checker->setAnchorPoint({0, 0});
        checker->setPosition(area);
        holder->addChild(checker);

        CellContent content = section.cells[placed.cell].make();
        const float scale = plan.scales[placed.cell];
        if (content.node) {
            const eng::Rect& box = plan.boxes[placed.cell];
            // Scale and shift go on a node between holder and content, so the content keeps
            // whatever scale and position it was made with. The shift centres the box, not the
            // origin: a box from -50 to 50 in a picture 200 wide puts the origin at 100.
            eng::Node* frame = eng::Node::create();
            frame->setScale(scale);
            frame->setPosition(
                {area.x + (plan.picture.width - box.size.width * scale) / 2 - box.minX() * scale,
                 area.y + (plan.picture.height - box.size.height * scale) / 2 -
                     box.minY() * scale});
            frame->addChild(content.node);
            holder->addChild(frame);
            if (section.markOrigin) {
                eng::ShapeNode* marks = eng::ShapeNode::create();
                // The marks sit inside the scaled frame, so dividing keeps their drawn size: at
                // scale 0.5 a bar is 4 units thick and shows as 2.
                const float t = 2 / scale, arm = 14 / scale;
                marks->drawSolidRect({-arm, -t / 2}, {arm, t / 2}, kOriginMark);
                marks->drawSolidRect({-t / 2, -arm}, {t / 2, arm}, kOriginMark);
                frame->addChild(marks, 1000);
                const eng::Size own = content.node->getContentSize();
                if (own.width > 0 && own.height > 0) {
                    // The marks are a sibling of the content, so its box is needed in their common
                    // parent's units.
                    const eng::Rect hit = content.node->getNodeToParentTransform().applyToRect(
                        {0, 0, own.width, own.height});
                    outline(marks, hit, t, kHitBoxMark);
                }
            }
        } else {
            eng::LayerColor* fill =
                eng::LayerColor::create(kProblemFill, plan.picture.width, plan.picture.height);
            fill->setPosition(area);
            holder->addChild(fill);
            eng::Label* why = text(content.problem, kCaptionSize, kWarning,
                                   {plan.picture.width - 8, plan.picture.height - 8});
            why->setPosition(area.x + 4, area.y + plan.picture.height - 4);
            holder->addChild(why);
        }
        eng::Label* caption = text("", kCaptionSize, kInk, {cellSize.width - 4, kCaptionHeight},
                                   eng::TextHAlignment::Center);
        caption->setPosition(2, kCaptionHeight);
        holder->addChild(caption);

        playing.push_back({holder, content.timeline, content.frame});
        made.push_back({caption, section.cells[placed.cell].caption, content, scale});
    }
    playToFrames(playing);

    for (const Made& m : made) {
        std::string frameText;
        if (m.content.timeline) {
            frameText = "f" + std::to_string(m.content.timeline->getCurrentFrame());
            if (!m.content.frameNote.empty()) frameText += " " + m.content.frameNote;
        }
        m.caption->setString(m.captionText + "\n" +
                             joined({frameText, m.content.detail, scaleNote(m.scale)}));
    }

    eng::Image shot =
        canvas_->draw(scene_, {static_cast<float>(maxSide_), static_cast<float>(maxSide_)});
    root->removeFromParent();
    director().step(kFrameStep);

    // The page sits in the bottom-left corner of the canvas; rows come top first.
    const int wide = std::min(static_cast<int>(page.width), shot.width);
    const int high = std::min(static_cast<int>(page.height), shot.height);
    eng::Image cropped(wide, high);
    for (int y = 0; y < high; ++y) {
        // With a canvas 2048 high and a page 600 high, the page's top row is canvas row 1448.
        const int from = shot.height - high + y;
        std::copy_n(shot.pixels.begin() + (static_cast<size_t>(from) * shot.width) * 4,
                    static_cast<size_t>(wide) * 4,
                    cropped.pixels.begin() + static_cast<size_t>(y) * wide * 4);
    }
    return cropped;
}

}  // namespace contact
