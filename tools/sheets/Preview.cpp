/*
 * Draws poses of a figure as one SVG, with a row for each pose and a column for each skin.
 * writePreview first turns the parts text into pivots and the poses text into a list of poses,
 * then reads each skin's layout to find where a part lies on the sheet and where it sits in the
 * figure. Each part becomes a window onto the skin's sheet.png, wrapped in a transform about its
 * pivot, inside a group that places the whole figure in its cell. The text is gathered in memory
 * and written at the end.
 */
#include "Preview.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SkinSheet.h"
#include "Text.h"

namespace sheets {

namespace {

// In figure units, with y running down as in the SVG. A frame with no pivot of its own turns about
// the figure's origin.
struct Pivot {
    double x = 0, y = 0;
};

// The defaults leave a part where its box puts it. With hasAround set, the around point replaces
// the part's pivot for this pose only.
struct PoseItem {
    std::string frame;
    double rotate = 0, moveX = 0, moveY = 0, scaleX = 1, scaleY = 1;
    bool hasAround = false;
    double aroundX = 0, aroundY = 0;
};

// shift and rotate move the figure as a whole. Items are drawn in list order, so a later one
// covers an earlier one.
struct Pose {
    std::string name;
    double shiftX = 0, shiftY = 0, rotate = 0;
    std::vector<PoseItem> items;
};

// A cell of the preview sheet, and the ground line in it.
struct Cell {
    double width, height, groundY;
};
// The figure's origin stands on the ground line at half the cell's width, here at 210,500, which
// leaves 60 units below it.
constexpr Cell kSheetCell{420, 560, 500};
// A lone figure gets room for raised arms and a tilt.
constexpr Cell kFigureCell{640, 640, 580};

// A line holds a name, a source and the pivot's x and y. After the source "extra" comes one more
// word, as in "cloak extra cloak_picture 0 -80", which gives a pivot of 0,-80. Lines without both
// numbers are passed over, and the last line for a name wins.
std::map<std::string, Pivot> readPivots(const std::string& text) {
    std::map<std::string, Pivot> pivots;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, source;
        Pivot pivot;
        if (!(words >> name) || name[0] == '#') continue;
        words >> source;
        if (source == "extra") words >> source;
        if (words >> pivot.x >> pivot.y) pivots[name] = pivot;
    }
    return pivots;
}

// A "pose" line opens a pose, and the frame lines after it belong to that pose until the next one
// opens. "pose wave shift 10 0" followed by "arm rotate 30" gives one pose with one turned part.
bool readPoses(const std::string& text, std::vector<Pose>& poses, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so the number in an error matches the line in the
        // text.
        ++number;
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#') continue;
        if (word == "pose") {
            Pose pose;
            words >> pose.name;
            std::string option;
            while (words >> option) {
                if (option == "shift") words >> pose.shiftX >> pose.shiftY;
                if (option == "rotate") words >> pose.rotate;
            }
            poses.push_back(pose);
            continue;
        }
        if (poses.empty()) {
            error = "poses line " + std::to_string(number) + ": a frame before any pose";
            return false;
        }
        PoseItem item;
        item.frame = word;
        std::string option;
        while (words >> option) {
            if (option == "rotate") {
                words >> item.rotate;
            } else if (option == "around") {
                // The flag is set only when both coordinates were read.
                item.hasAround = static_cast<bool>(words >> item.aroundX >> item.aroundY);
            } else if (option == "move") {
                words >> item.moveX >> item.moveY;
            } else if (option == "scale") {
                // One number scales both ways, two scale x and y apart. In "scale 2 rotate 10" the
                // second read fails on "rotate"; clearing the failure lets the loop go on and read
                // that word as the next option.
                words >> item.scaleX;
                item.scaleY = item.scaleX;
                double sy;
                if (words >> sy)
                    item.scaleY = sy;
                else
                    words.clear();
            } else {
                error = "poses line " + std::to_string(number) + ": unknown '" + option + "'";
                return false;
            }
        }
        poses.back().items.push_back(item);
    }
    return true;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

bool writePreview(const PreviewRequest& request, const std::string& outPath, std::string& error) {
    const std::map<std::string, Pivot> pivots = readPivots(request.partsText);
    std::vector<Pose> poses;
    if (!readPoses(request.posesText, poses, error)) return false;
    const bool plain = !request.onlyPose.empty();
    if (plain) {
        // Poses that share the name are all kept, and each gets its own row.
        std::erase_if(poses, [&](const Pose& pose) { return pose.name != request.onlyPose; });
        if (poses.empty()) {
            error = "no pose " + request.onlyPose;
            return false;
        }
    }

    const Cell cell = plain ? kFigureCell : kSheetCell;
    // These are unscaled units and go into the viewBox; only the outer width and height are
    // scaled. Three skins and two poses make 1260 x 1120, shown at 630 x 560 with a scale of 0.5.
    const double width = cell.width * static_cast<double>(request.skins.size());
    const double height = cell.height * static_cast<double>(poses.size());
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      number(width * request.scale) + "\" height=\"" +
                      number(height * request.scale) + "\" viewBox=\"0 0 " + number(width) + " " +
                      number(height) + "\">\n";
    if (!plain) svg += "<rect width=\"100%\" height=\"100%\" fill=\"#eaf4fb\"/>\n";
    for (size_t row = 0; row < poses.size(); ++row) {
        const Pose& pose = poses[row];
        for (size_t column = 0; column < request.skins.size(); ++column) {
            const std::string& skin = request.skins[column];
            SkinLayout layout;
            auto layoutText = readTextFile(request.workDir + "/" + skin + "/layout.txt");
            if (!layoutText || !parseLayout(*layoutText, layout, error)) {
                error = "no usable layout for skin " + skin;
                return false;
            }
            const double left = cell.width * static_cast<double>(column);
            const double top = cell.height * static_cast<double>(row);
            // Cells whose row and column add up to an even number get a lighter ground, which
            // gives a chequered sheet.
            if (!plain && (row + column) % 2 == 0) {
                svg += "<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\"" +
                       number(cell.width) + "\" height=\"" + number(cell.height) +
                       "\" fill=\"#f6fbff\"/>\n";
            }
            if (!plain) {
                svg += "<text x=\"" + number(left + 12) + "\" y=\"" + number(top + 30) +
                       "\" font-family=\"DejaVu Sans\" font-size=\"26\" fill=\"#3a4a5a\">" + skin +
                       " " + pose.name + "</text>\n";
            }
            // The translation comes first in the text, so the rotation turns the figure about its
            // own origin and not about the corner of the sheet. In row 1, column 2 of the full
            // sheet the origin lands at 840 + 210 = 1050 and 560 + 500 = 1060.
            svg += "<g transform=\"translate(" + number(left + cell.width / 2 + pose.shiftX) + " " +
                   number(top + cell.groundY + pose.shiftY) + ") rotate(" + number(pose.rotate) +
                   ")\">\n";
            for (const PoseItem& item : pose.items) {
                const LaidOutPart* part = nullptr;
                for (const LaidOutPart& candidate : layout.parts) {
                    if (candidate.name == item.frame) part = &candidate;
                }
                if (!part) continue;  // an extra this skin does not have
                Pivot pivot = pivots.count(item.frame) ? pivots.at(item.frame) : Pivot{};
                if (item.hasAround) pivot = {item.aroundX, item.aroundY};
                // Read from right to left: the pivot goes to the origin, the part is scaled and
                // turned there, then it goes back with the move added. With a pivot of 10,-80 and
                // a scale of 2, the point 15,-80 becomes 5,0, then 10,0, then 20,-80, while the
                // pivot itself stays put.
                svg += "  <g transform=\"translate(" + number(pivot.x + item.moveX) + " " +
                       number(pivot.y + item.moveY) + ") rotate(" + number(item.rotate) +
                       ") scale(" + number(item.scaleX) + " " + number(item.scaleY) +
                       ") translate(" + number(-pivot.x) + " " + number(-pivot.y) + ")\">";
                // The inner svg sits at the part's box in the figure, and its viewBox picks the
                // part's area of the sheet. Both have the same size, so nothing is stretched, and
                // the hidden overflow keeps neighbouring parts out. The image takes the layout's
                // width and height so that the layout's coordinates fit it.
                svg += "<svg x=\"" + number(part->viewX) + "\" y=\"" + number(part->viewY) +
                       "\" width=\"" + number(part->width) + "\" height=\"" + number(part->height) +
                       "\" viewBox=\"" + number(part->x) + " " + number(part->y) + " " +
                       number(part->width) + " " + number(part->height) +
                       "\" overflow=\"hidden\"><image href=\"" + skin + "/sheet.png\" width=\"" +
                       number(layout.width) + "\" height=\"" + number(layout.height) +
                       "\"/></svg></g>\n";
            }
            svg += "</g>\n";
        }
    }
    svg += "</svg>\n";
    // Nothing is written before this point, so a failure above leaves an existing preview as it
    // was.
    if (!writeTextFile(outPath, svg)) {
        error = "cannot write " + outPath;
        return false;
    }
    return true;
}

}  // namespace sheets
