// The digit-atlas tool of the asset pipeline.
//   paw_fonts atlas <plan.font> <out.png>       paint an atlas
//   paw_fonts check <plan.font> <atlas.png>     check a painted atlas against its plan
//   paw_fonts preview <plan.font> <atlas.png> <out.png> [zoom]   the atlas on light and dark
//   paw_fonts sample <font> <face> <px> <text> <out.png>   one line of text, to compare fonts
//   paw_fonts --self-test <folder of .font plans>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AtlasCheck.h"
#include "AtlasPainter.h"
#include "AtlasPlan.h"
#include "Png.h"

namespace {

using fonts::AtlasPlan;
using fonts::Picture;

// Turns a list of messages into an exit status: 0 for an empty list, which prints nothing, and 1
// otherwise. Callers can therefore hand over the result of a check without testing it first, as
// checkCommand and testAtlas do.
int reportErrors(const std::string& where, const std::vector<std::string>& errors) {
    for (const std::string& error : errors)
        std::fprintf(stderr, "%s: %s\n", where.c_str(), error.c_str());
    return errors.empty() ? 0 : 1;
}

// Each stage runs only if the one before it succeeded: parse, paint, check, write. The first
// failure prints its messages and becomes exit status 1.
int paintCommand(const std::string& planPath, const std::string& outPath) {
    fonts::PlanResult parsed = fonts::readAtlasPlan(planPath);
    if (!parsed.plan) return reportErrors("paw_fonts", parsed.errors);
    fonts::PaintResult painted = fonts::paintAtlas(*parsed.plan);
    if (!painted.picture) return reportErrors(planPath, painted.errors);
    // The check comes before writePng, so an atlas that breaks its own plan is reported and never
    // written to outPath.
    std::vector<std::string> problems = fonts::checkAtlas(*parsed.plan, *painted.picture);
    if (!problems.empty()) return reportErrors(planPath, problems);
    std::string error;
    if (!fonts::writePng(*painted.picture, outPath, error))
        return reportErrors("paw_fonts", {error});
    return 0;
}

int checkCommand(const std::string& planPath, const std::string& atlasPath) {
    fonts::PlanResult parsed = fonts::readAtlasPlan(planPath);
    if (!parsed.plan) return reportErrors("paw_fonts", parsed.errors);
    std::string error;
    std::optional<Picture> picture = fonts::readPng(atlasPath, error);
    if (!picture) return reportErrors("paw_fonts", {error});
    // Keeps the status rather than returning at once, because the summary line belongs only to an
    // atlas without problems.
    int failed = reportErrors(atlasPath, fonts::checkAtlas(*parsed.plan, *picture));
    if (!failed)
        std::printf("%s: %d cells of %dx%d, fine\n", atlasPath.c_str(), parsed.plan->getCellCount(),
                    parsed.plan->cellWidth, parsed.plan->cellHeight);
    return failed;
}

// Expects well-formed UTF-8. The lead byte gives the number of continuation bytes, and each of
// those adds six bits. For "é", bytes C3 A9, extra is 1, the mask 0x3F >> 1 is 0x1F, C3 leaves 3,
// and (3 << 6) | 0x29 gives U+00E9.
std::u32string decodeUtf8(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        // char may be signed, and then a byte above 0x7F would be negative and pass the byte <
        // 0x80 test as plain ASCII.
        auto byte = static_cast<unsigned char>(text[i]);
        int extra = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
        char32_t code = extra == 0 ? byte : byte & (0x3F >> extra);
        // The bound on i + k keeps a sequence cut short at the end of the text from reading past
        // it; the bits gathered so far are still pushed.
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(code);
        // Steps over the lead byte and its continuation bytes together. After a cut-off sequence
        // this lands past the end, which ends the loop.
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// Needs exactly five arguments in the order font, face, pixel size, text, output. main has checked
// the count and dropped the command name, so the indices start at the font.
int sampleCommand(const std::vector<std::string>& args) {
    fonts::PaintResult painted =
        fonts::paintSample(args[0], std::stoi(args[1]), std::stof(args[2]), decodeUtf8(args[3]));
    if (!painted.picture) return reportErrors("paw_fonts", painted.errors);
    std::string error;
    if (!fonts::writePng(*painted.picture, args[4], error))
        return reportErrors("paw_fonts", {error});
    return 0;
}

// Nearest-neighbour enlargement, for looking at edges closely.
Picture enlarged(const Picture& picture, int zoom) {
    // The integer divisions below map each block of zoom x zoom output pixels to one source pixel:
    // at zoom 3, output columns 3, 4 and 5 all read source column 1. The zoom must be at least 1,
    // which main's clamp ensures.
    Picture out(picture.width * zoom, picture.height * zoom);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int k = 0; k < 4; ++k)
                out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + k] =
                    picture
                        .rgba[(static_cast<size_t>(y / zoom) * picture.width + x / zoom) * 4 + k];
    return out;
}

int previewCommand(const std::string& planPath, const std::string& atlasPath,
                   const std::string& outPath, int zoom) {
    fonts::PlanResult parsed = fonts::readAtlasPlan(planPath);
    if (!parsed.plan) return reportErrors("paw_fonts", parsed.errors);
    std::string error;
    std::optional<Picture> atlas = fonts::readPng(atlasPath, error);
    // One error string serves both steps. If reading failed, the || stops before *atlas is touched
    // and the string holds the reader's message; otherwise it holds the writer's.
    if (!atlas ||
        !fonts::writePng(enlarged(fonts::previewAtlas(*parsed.plan, *atlas), zoom), outPath, error))
        return reportErrors("paw_fonts", {error});
    return 0;
}

// ---- self-test ----

int passed = 0, failed = 0;

// Counts and carries on instead of stopping, so one run reports every failure it meets. A test
// that goes on to use the value it just checked needs its own guard after the call, as testAtlas
// has.
void expect(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::fprintf(stderr, "self-test FAILED: %s\n", what.c_str());
}

// Matches a substring, so the tests pin down only the telling part of a message, and further
// messages in the list do no harm. An empty list gives false.
bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

const char* kGoodPlan =
    "# a comment line\n"
    "package = fonts-dejavu-core\n"
    "font = /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf\n"
    "size = 60\n"
    "cell = 50 x 70\n"
    "first = .\n"
    "chars = ./0123456789\n"
    "fill = #ffffff #ffcc00\n"
    "outline = #201010 5\n"
    "shadow = #00000080 0 3 1\n";

void testParsing() {
    fonts::PlanResult good = fonts::parseAtlasPlan(kGoodPlan);
    expect(good.plan.has_value() && good.errors.empty(), "the good plan parses");
    if (good.plan) {
        const AtlasPlan& s = *good.plan;
        expect(s.cellWidth == 50 && s.cellHeight == 70, "cell size read");
        // The characters run without a gap from '.' (0x2E) to '9' (0x39), which makes 0x39 - 0x2E
        // + 1 = 12 cells.
        expect(s.getFirstCharacter() == '.' && s.getCellCount() == 12, "characters read");
        expect(s.fillBottom.g == 0xcc && s.fillBottom.a == 255, "gradient bottom colour read");
        expect(s.shadowColor.a == 0x80 && s.shadowDy == 3 && s.shadowBlur == 1, "shadow read");
        // The plan names no columns, so all 12 cells go side by side: 12 * 50 = 600 pixels.
        expect(s.getColumns() == 12 && s.getRows() == 1 && s.getPictureWidth() == 600,
               "one row by default");
    }

    struct BadCase {
        std::string replace, with, expectedError;
    };
    // Each case swaps one fragment of the good plan for a faulty one and names part of the message
    // that must result. The fragment has to occur in kGoodPlan letter for letter, so a change to
    // that text must be carried over here.
    const BadCase cases[] = {
        {"font = /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf\n", "", "missing key: font"},
        {"cell = 50 x 70", "cell = 50x70", "cell: needs \"width x height\""},
        {"chars = ./0123456789", "chars = ./0123456789+", "consecutive"},
        {"chars = ./0123456789", "chars = /0123456789", "begin with the first"},
        {"first = .", "first = ..", "first: needs one character"},
        {"fill = #ffffff #ffcc00", "fill = #fffff", "fill: needs one or two colours"},
        {"size = 60", "size = big", "size: needs one number"},
        {"size = 60", "colour = red", "unknown key"},
        {"size = 60", "size 60", "line 4: expected key = value"},
        {"shadow = #00000080 0 3 1", "shadow = #00000080 0 3 -1", "shadow: needs"},
    };
    for (const BadCase& bad : cases) {
        std::string text = kGoodPlan;
        // A fragment that is not found makes find return npos, and replace then throws
        // std::out_of_range, so an outdated case cannot pass unnoticed.
        text.replace(text.find(bad.replace), bad.replace.size(), bad.with);
        fonts::PlanResult result = fonts::parseAtlasPlan(text);
        // Both halves matter: the plan must be refused, and for the expected reason rather than
        // for some other mistake.
        expect(!result.plan && anyContains(result.errors, bad.expectedError),
               "bad plan gives \"" + bad.expectedError + "\"");
    }

    // With five columns, the 12 cells fill two rows and start a third, so the picture is 5 * 50 =
    // 250 wide and 3 * 70 = 210 high.
    AtlasPlan grid = *good.plan;
    grid.columns = 5;
    expect(grid.getRows() == 3 && grid.getPictureWidth() == 250 && grid.getPictureHeight() == 210,
           "12 cells in rows of 5 make a 5x3 grid");
}

// The checker guards the build, so it must catch the faults it names.
void testCheckerCatches(const AtlasPlan& plan, const Picture& good, const std::string& name) {
    // Zeroes only the alpha bytes and leaves the colours alone. The cell is counted along the top
    // row, with no row offset, so this works for a cell that lies in the first row of the atlas.
    auto clearCell = [&](Picture& p, int cell) {
        for (int y = 0; y < plan.cellHeight; ++y)
            for (int x = 0; x < plan.cellWidth; ++x)
                p.rgba[(static_cast<size_t>(y) * p.width + cell * plan.cellWidth + x) * 4 + 3] = 0;
    };
    // The cell index is the distance from the first character: in a plan starting at '.', '0' is
    // cell 2, and with 50-pixel cells it begins at column 100. The plan has to include '0'.
    const int zero = '0' - plan.getFirstCharacter();

    // Every fault is planted in a fresh copy of the good atlas, so that one cannot hide or cause
    // the message expected for another.
    Picture empty = good;
    clearCell(empty, zero);
    expect(anyContains(fonts::checkAtlas(plan, empty), "cell '0' is empty"),
           name + ": empty cell caught");

    Picture edge = good;
    // One opaque pixel in the cell's leftmost column, halfway down. With 50 x 70 cells in a
    // 600-pixel row that is column 100 of row 35, and its alpha is byte (35 * 600 + 100) * 4 + 3.
    edge.rgba[(static_cast<size_t>(plan.cellHeight / 2) * edge.width + zero * plan.cellWidth) * 4 +
              3] = 255;
    expect(anyContains(fonts::checkAtlas(plan, edge), "touches its cell edge"),
           name + ": edge ink caught");

    // The "0" moved down by a tenth of the cell: a wobbling baseline.
    Picture dropped = good;
    // The copy below starts at row `drop`, so without this the rows above it would keep their old
    // ink.
    clearCell(dropped, zero);
    // For a 70-pixel cell this is 7 rows. The division is whole, so a cell under ten rows high
    // would not move at all.
    const int drop = plan.cellHeight / 10;
    for (int y = 0; y + drop < plan.cellHeight; ++y)
        for (int x = 0; x < plan.cellWidth; ++x)
            for (int k = 0; k < 4; ++k) {
                size_t from =
                    (static_cast<size_t>(y) * good.width + zero * plan.cellWidth + x) * 4 + k;
                size_t to =
                    (static_cast<size_t>(y + drop) * good.width + zero * plan.cellWidth + x) * 4 +
                    k;
                // Reads from the untouched atlas, not from `dropped`, so rows already moved are
                // not picked up again. The bottom `drop` rows of the cell have no place to go and
                // are left out.
                dropped.rgba[to] = good.rgba[from];
            }
    expect(anyContains(fonts::checkAtlas(plan, dropped), "uneven baseline"),
           name + ": baseline wobble caught");

    // One cell too narrow for the plan. The pixels do not matter here, since only the message
    // about the size is looked for.
    Picture narrow(good.width - plan.cellWidth, good.height);
    expect(anyContains(fonts::checkAtlas(plan, narrow), "the grid needs"),
           name + ": wrong size caught");
}

// Runs one plan through parsing, painting and checking, then through variations that must succeed
// or be refused. It returns early when there is no plan or no picture, because everything after
// that dereferences them.
void testAtlas(const std::filesystem::path& planPath) {
    const std::string name = planPath.filename().string();
    fonts::PlanResult parsed = fonts::readAtlasPlan(planPath.string());
    expect(parsed.plan.has_value(), name + " parses");
    if (!parsed.plan) {
        reportErrors(name, parsed.errors);
        return;
    }
    const AtlasPlan& plan = *parsed.plan;

    fonts::PaintResult first = fonts::paintAtlas(plan);
    expect(first.picture.has_value(), name + " paints");
    if (!first.picture) {
        reportErrors(name, first.errors);
        return;
    }
    std::vector<std::string> problems = fonts::checkAtlas(plan, *first.picture);
    expect(problems.empty(), name + " passes its check");
    // Prints the details behind a failed expectation above; with no problems it prints nothing.
    // The returned status is not needed, as expect has already counted the failure.
    reportErrors(name, problems);

    // Painting again from the same plan and comparing the encoded files shows up anything that
    // varies between runs, such as uninitialised pixels.
    fonts::PaintResult second = fonts::paintAtlas(plan);
    expect(second.picture && fonts::encodePng(*first.picture) == fonts::encodePng(*second.picture),
           name + " paints the same bytes twice");

    // The grid rule: the same cells in rows of five, the last row part-empty.
    AtlasPlan grid = plan;
    grid.columns = 5;
    fonts::PaintResult gridded = fonts::paintAtlas(grid);
    expect(gridded.picture && gridded.picture->width == 5 * plan.cellWidth &&
               fonts::checkAtlas(grid, *gridded.picture).empty(),
           name + " laid out in rows of five passes its check");

    // The cell keeps its size while the glyphs triple: at 60 pixels in a 70-pixel cell they would
    // become 180. The painter has to refuse and say what to change.
    AtlasPlan huge = plan;
    huge.pixelSize *= 3;
    expect(anyContains(fonts::paintAtlas(huge).errors, "lower the size"),
           name + " at three times the size is refused");

    testCheckerCatches(plan, *first.picture, name);
}

// The plan itself is valid and only its font path is replaced after parsing, so the message looked
// for has to come from paintAtlas.
void testMissingFont() {
    fonts::PlanResult parsed = fonts::parseAtlasPlan(kGoodPlan);
    AtlasPlan plan = *parsed.plan;
    plan.fontPath = "/nonexistent/font.ttf";
    expect(anyContains(fonts::paintAtlas(plan).errors, "/nonexistent/font.ttf"),
           "a missing font file is named in the error");
}

int selfTest(const std::string& planFolder) {
    testParsing();
    testMissingFont();
    std::vector<std::filesystem::path> plans;
    // With an error code the iterator does not throw for an unreadable folder but comes out empty.
    // The code is not inspected, because the expectation that there are plans then fails instead.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(planFolder, ignored))
        if (entry.path().extension() == ".font") plans.push_back(entry.path());
    // Directory order is unspecified; sorting makes the failures come out in the same order on
    // every machine.
    std::sort(plans.begin(), plans.end());
    expect(!plans.empty(), "there are atlas plans in " + planFolder);
    for (const auto& plan : plans)
        testAtlas(plan);
    std::printf("paw_fonts self-test: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

// Returns 2, which lets a calling script tell a wrong command line from the 1 of a command that
// ran and failed.
int usage() {
    std::fprintf(stderr,
                 "usage: paw_fonts atlas <plan.font> <out.png>\n"
                 "       paw_fonts check <plan.font> <atlas.png>\n"
                 "       paw_fonts preview <plan.font> <atlas.png> <out.png> [zoom]\n"
                 "       paw_fonts sample <font> <face> <px> <text> <out.png>\n"
                 "       paw_fonts --self-test <plan folder>\n");
    return 2;
}

}  // namespace

// The counts below include the command name itself. A known command with the wrong number of
// arguments matches no line and falls through to the usage text.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--self-test") return selfTest(args[1]);
    if (args.size() == 3 && args[0] == "atlas") return paintCommand(args[1], args[2]);
    if (args.size() == 3 && args[0] == "check") return checkCommand(args[1], args[2]);
    // atoi gives 0 for text that is not a number, which the clamp raises to 1; a zoom of 12 is
    // lowered to 8.
    if ((args.size() == 4 || args.size() == 5) && args[0] == "preview")
        return previewCommand(args[1], args[2], args[3],
                              args.size() == 5 ? std::clamp(std::atoi(args[4].c_str()), 1, 8) : 1);
    if (args.size() == 6 && args[0] == "sample")
        return sampleCommand(std::vector<std::string>(args.begin() + 1, args.end()));
    return usage();
}
