// What a contact sheet is made of: sections of labelled cells, each cell one thing to look at
// (a sprite frame, a picture, an animation at one frame, a cat in one pose).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Timeline.h"
#include "engine/scene/Node.h"

namespace contact {

// What a cell shows, made fresh each time the cell is drawn.
struct CellContent {
    eng::Node* node = nullptr;  // drawn about its own origin; null when it could not be made
    std::string problem;        // shown in place of the picture when node is null
    std::string detail;         // second caption line (a size, a skin's extras ...)
    // Played until it stands on `frame` (or at its end) before the picture is taken.
    eng::Timeline* timeline = nullptr;
    int frame = 0;
    std::string frameNote;  // "start", "middle", "end"
};

struct Cell {
    std::string caption;
    std::function<CellContent()> make;
};

enum class Framing {
    EachAlone,  // every cell is scaled and centred on its own (frames, pictures)
    Shared,     // one scale and one box for the whole section, so motion shows
};

struct Section {
    std::string title;
    std::vector<std::string> notes;  // problems found while making it
    std::vector<Cell> cells;
    Framing framing = Framing::Shared;
    float maxPictureSide = 320;  // a cell's picture is scaled down to fit this
    int columnGroup = 1;         // rows hold whole groups of this many cells
    bool markOrigin = false;     // draw each content's origin and hit box
};

// One series of pages, written as <name>_01.png, <name>_02.png ...
struct Book {
    std::string name;
    std::vector<Section> sections;
};

}  // namespace contact
