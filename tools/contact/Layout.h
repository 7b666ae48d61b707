// Flows sections of equal-sized cells into pages no larger than a given side.
#pragma once

#include <vector>

namespace contact {

struct SectionShape {
    float cellWidth = 0, cellHeight = 0;
    int cellCount = 0;
    int columnGroup = 1;  // rows hold whole groups when the page is wide enough for one
    float headingHeight = 0;
    float headingWidth = 0;  // the title's own width; a page is at least this wide
};

// Page coordinates run from the top-left corner, y downwards.
struct PlacedHeading {
    int section = 0;
    bool continued = false;  // the section began on an earlier page
    float x = 0, y = 0;
};
struct PlacedCell {
    int section = 0, cell = 0;
    float x = 0, y = 0;
};
struct Page {
    float width = 0, height = 0;
    std::vector<PlacedHeading> headings;
    std::vector<PlacedCell> cells;
};

struct LayoutRules {
    float maxSide = 2048;
    float margin = 24;      // round the page
    float gap = 8;          // between cells
    float sectionGap = 36;  // after a section
};

// Sections keep their order. One that fits a page but not the rest of this one starts the next
// page; one taller than a page goes on, with its heading again, on the next. A cell larger
// than a page still gets a page of its own.
std::vector<Page> layOutPages(const std::vector<SectionShape>& sections, const LayoutRules& rules);

// Cells per row for a section on a page of the rules' width.
int columnsFor(const SectionShape& section, const LayoutRules& rules);

}  // namespace contact
