/*
 * Flows headings and rows of cells down a page with a cursor that starts at the top margin.
 * layOutPages feeds the sections in order to one PageFlow, which opens a new page when the next
 * piece does not fit and hands the pages over at the end. The result is positions, not pictures.
 * Stage.cpp predicts a section's height with columnsFor as well, so its answer must stay the one
 * the flow uses.
 */
#include "Layout.h"

#include <algorithm>
#include <cmath>

namespace contact {

int columnsFor(const SectionShape& section, const LayoutRules& rules) {
    // The last column needs no gap after it, so one gap is added: with maxSide 2048, margin 24 and
    // gap 8 this is 2008, and cells 192 wide give 2008 / 200 = 10 columns.
    const float usable = rules.maxSide - 2 * rules.margin + rules.gap;
    int columns =
        std::max(1, static_cast<int>(std::floor(usable / (section.cellWidth + rules.gap))));
    // Ten columns in groups of 3 become 9. A page too narrow for one group keeps its columns.
    if (section.columnGroup > 1 && columns >= section.columnGroup)
        columns -= columns % section.columnGroup;
    // At least 1 even for a section without cells, as callers divide by it.
    return std::min(columns, std::max(1, section.cellCount));
}

namespace {

class PageFlow {
public:
    explicit PageFlow(const LayoutRules& rules) : rules_(rules) { startPage(); }

    std::vector<Page> finish() {
        closePage();
        return std::move(pages_);
    }

    void addSection(int index, const SectionShape& section) {
        const int columns = columnsFor(section, rules_);
        const int rows = (section.cellCount + columns - 1) / columns;
        const float rowWidth = columns * section.cellWidth + (columns - 1) * rules_.gap;
        // A section that fits a page of its own is not split.
        const float whole = section.headingHeight + rows * (section.cellHeight + rules_.gap);
        if (!fits(whole) && whole <= rules_.maxSide - 2 * rules_.margin && !isEmpty()) newPage();
        int row = 0;
        bool continued = false;
        // Runs once even with no rows, so a section without cells still gets its heading.
        do {
            const float firstRow = rows > 0 ? section.cellHeight : 0;
            if (!fits(section.headingHeight + firstRow) && !isEmpty()) newPage();
            current().headings.push_back({index, continued, rules_.margin, cursor_});
            cursor_ += section.headingHeight;
            widen(rules_.margin + std::max(rowWidth, section.headingWidth));
            // At least one row on a page, however tall.
            bool placedRow = false;
            // placedRow lets a row taller than the page through; without it such a row would open
            // new pages for ever.
            while (row < rows && (fits(section.cellHeight) || !placedRow)) {
                placeRow(index, section, row, columns);
                ++row;
                placedRow = true;
            }
            if (row < rows) {
                newPage();
                continued = true;
            }
        } while (row < rows);
        cursor_ += rules_.sectionGap - rules_.gap;
    }

private:
    Page& current() { return pages_.back(); }
    bool isEmpty() { return current().headings.empty(); }
    bool fits(float height) const { return cursor_ + height <= rules_.maxSide - rules_.margin; }
    void widen(float right) {
        current().width =
            std::min(rules_.maxSide, std::max(current().width, right + rules_.margin));
    }

    void placeRow(int index, const SectionShape& section, int row, int columns) {
        const int first = row * columns;
        const int last = std::min(section.cellCount, first + columns);
        for (int cell = first; cell < last; ++cell) {
            const float x = rules_.margin + (cell - first) * (section.cellWidth + rules_.gap);
            current().cells.push_back({index, cell, x, cursor_});
        }
        cursor_ += section.cellHeight + rules_.gap;
        maxBottom_ = std::max(maxBottom_, cursor_ - rules_.gap);
    }

    void startPage() {
        pages_.emplace_back();
        cursor_ = rules_.margin;
        maxBottom_ = rules_.margin;
    }
    void closePage() {
        Page& page = current();
        // On a page that ends inside a section no section gap follows the last row, so maxBottom_
        // decides.
        page.height = std::max(maxBottom_, cursor_ - rules_.sectionGap) + rules_.margin;
        page.height = std::ceil(page.height);
        page.width = std::ceil(std::max(page.width, 2 * rules_.margin));
    }
    void newPage() {
        closePage();
        startPage();
    }

    const LayoutRules& rules_;
    std::vector<Page> pages_;
    float cursor_ = 0;
    float maxBottom_ = 0;
};

}  // namespace

std::vector<Page> layOutPages(const std::vector<SectionShape>& sections, const LayoutRules& rules) {
    if (sections.empty()) return {};
    PageFlow flow(rules);
    for (size_t i = 0; i < sections.size(); ++i)
        flow.addSection(static_cast<int>(i), sections[i]);
    return flow.finish();
}

}  // namespace contact
