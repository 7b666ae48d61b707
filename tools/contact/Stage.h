// Where cells are made, played to their frame and photographed: a headless director with one
// running scene and one off-screen canvas for the whole run (textures belong to its context).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Contact.h"
#include "Layout.h"
#include "engine/base/Math.h"
#include "engine/render/Image.h"
#include "engine/render/OffscreenCanvas.h"
#include "engine/scene/Scene.h"

namespace contact {

// What a cell showed after playing: the box round everything visible, in its own units.
struct Measured {
    eng::Rect bounds;
    bool isEmpty = true;
};

// How a measured section is drawn: one scale per cell and the box each cell's content is
// fitted by (the same box for all in a shared section).
struct SectionPlan {
    std::vector<float> scales;
    std::vector<eng::Rect> boxes;
    eng::Size picture;  // the picture area of every cell
    SectionShape shape;
};

class Stage {
public:
    static constexpr float kCaptionHeight = 58;  // three lines: a long name wraps once
    static constexpr float kPadding = 6;
    static constexpr const char* kFont = "font/HKHB.ttf";

    // Null (with a log line) when there is no off-screen GL context.
    static std::unique_ptr<Stage> create(int maxSide);
    ~Stage();

    std::vector<Measured> measure(const Section& section);
    // Scales so that a row holds a whole group of cells, and so that a section that would
    // just spill onto a second page fits on one.
    SectionPlan plan(const Section& section, const std::vector<Measured>& measured,
                     const LayoutRules& rules) const;
    // The page as a picture of exactly the page's size.
    eng::Image drawPage(const Page& page, const std::vector<Section>& sections,
                        const std::vector<SectionPlan>& plans);

    static float headingHeight(const Section& section);

private:
    Stage() = default;

    struct Playing {
        eng::Node* holder;
        eng::Timeline* timeline;
        int frame;
        bool frozen = false;
    };
    // Steps the director until every timeline stands on its frame, freezing each one there.
    void playToFrames(std::vector<Playing>& playing);
    eng::Node* makeCell(const Section& section, const SectionPlan& plan, int index);
    eng::Node* makeHeading(const Section& section, bool continued, float width) const;

    std::unique_ptr<eng::OffscreenCanvas> canvas_;
    eng::Scene* scene_ = nullptr;  // retained
    int maxSide_ = 0;
};

}  // namespace contact
