/*
 * Turns the command line into an Options value, or into one error message when an argument is
 * unknown, lacks its value or is out of range. parseOptions walks the arguments once, left to
 * right, and numbers go through small parsers that write their result only when the whole text is
 * valid. An option that is not given leaves its default in place, and one given twice keeps the
 * later value. Parsing stops at the first mistake; the one rule that spans two options is checked
 * after the loop.
 */
#include "Options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/Global.h"

namespace {

// Accepts a whole decimal number from min to max, both included, and leaves out untouched
// otherwise. Null counts as a failure, so the result of a missing argument can be passed straight
// in.
bool parseLong(const char* text, long min, long max, long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtol reports overflow through errno and never clears it, so an old error would otherwise
    // reject a good number. The test of *end refuses leftovers: 12abc stops at the a, and a lone
    // minus sign stops where it began.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno || *end || v < min || v > max) return false;
    out = v;
    return true;
}

bool parseDouble(const char* text, double min, double max, double& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    // strtod also reads nan, which fails every comparison. Negating the test for being inside the
    // range refuses it, where v < min || v > max would let it through.
    if (errno || *end || !(v >= min && v <= max)) return false;
    out = v;
    return true;
}

// Splits at the first x and needs a number from 16 to 16384 on both sides: 640x1136 gives 640 and
// 1136, while 640x1136x2 fails because the second half ends in x2. w and h are written together
// once both halves pass, so a failure changes neither.
bool parseSize(const char* text, int& w, int& h) {
    if (!text) return false;
    const char* x = std::strchr(text, 'x');
    if (!x) return false;
    long lw = 0, lh = 0;
    std::string first(text, x);
    if (!parseLong(first.c_str(), 16, 16384, lw) || !parseLong(x + 1, 16, 16384, lh)) return false;
    w = static_cast<int>(lw);
    h = static_cast<int>(lh);
    return true;
}

bool isGameName(const std::string& name) {
    // A negative macro means an unknown name here. The name of the random choice is accepted
    // separately, whatever the lookup says about it.
    return Global::getGameMacroByName(name) >= 0 ||
           name == Global::chooseGameNameByGameMacro(Global::kRandomMacro);
}

bool isWebAddress(const std::string& url) {
    for (const char* scheme : {"http://", "https://"}) {
        const size_t length = std::strlen(scheme);
        if (url.size() > length && url.compare(0, length, scheme) == 0) {
            // Printable ASCII from ! to ~ passes. Bytes of 128 and up fail whether char is signed
            // (negative, so below the space) or unsigned (above the ~).
            for (char c : url)
                if (c <= ' ' || c > '~') return false;
            return true;
        }
    }
    return false;
}

}  // namespace

// The text is one literal, so the pointer stays valid for the whole run. Ranges are typed in by
// hand: a new bound in parseOptions, such as for the 2 to 12 of --dialog, needs the same change
// here.
const char* optionsHelp() {
    return "Usage: pawtumble [options]\n"
           "  --headless           no window; off-screen drawing only when needed\n"
           "  --frames N           run N frames, then quit\n"
           "  --dt SECONDS         fixed time step (default 1/60 when headless)\n"
           "  --size WxH           emulated screen in pixels (default 640x1136)\n"
           "  --render-every N     headless: draw every Nth frame\n"
           "  --screenshot PATH    write the last frame drawn as PNG on exit\n"
           "  --writable-dir DIR   where progress and settings are kept\n"
           "  --seed N             seed the random generator once at start\n"
           "  --lang en|zh         the device language\n"
           "  --resources DIR      folder that holds the game's data files\n"
           "  --zoom F             window: show the screen at this scale (default 0.7)\n"
           "  --fullscreen         fill the screen (F11 switches at any time)\n"
           "  --trace-input        log touches, keys and window changes as they arrive\n"
           "  --trace-launch       log each launch step with the monotonic clock's time\n"
           "  --game NAME          open that game's start screen right after loading\n"
           "                       (stick baseball race rocket hockey marine butterfly wire\n"
           "                       icecream curling platform crazyhit mole, or random)\n"
           "  --autoplay           bots play every human side with synthetic touches\n"
           "  --ai LEVEL           with --game: play against the computer at level 0, 1 or 2\n"
           "  --old-drawing        for measuring: draw as the engine did before its speed-ups\n"
           "  --sheet-density D    auto (from the screen), 1 (full) or 0.5 (half-size sheets)\n"
           "  --dialog KIND        open that dialog window (2..12) over the first screen\n"
           "  --time-url URL       the page whose Date header gives the network time\n"
           "                       (https, or http when given here: a local test server)\n"
           "  --version            print the version\n"
           "  --help               this text\n";
}

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves i on to the value, so the loop does not read it as an option. It takes the next
        // argument whatever that looks like, and gives nullptr after the last one, which every
        // caller refuses.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        long n = 0;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a mistake later on the line still ends in an error.
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--fullscreen") {
            o.fullscreen = true;
        } else if (arg == "--frames") {
            // Starting at 0 keeps the -1 that means no limit out of reach. The upper bound, 2 to
            // the power of 40, needs a 64-bit long. In the return below, the assignment runs first
            // and the comma then yields nullopt.
            if (!parseLong(value(), 0, 1L << 40, n))
                return error = "--frames needs a count", std::nullopt;
            o.frames = n;
        } else if (arg == "--dt") {
            // The lower bound keeps out 0, which is the field's mark for no fixed step.
            if (!parseDouble(value(), 1e-4, 1.0, o.dt))
                return error = "--dt needs seconds between 0.0001 and 1", std::nullopt;
        } else if (arg == "--size") {
            if (!parseSize(value(), o.width, o.height))
                return error = "--size needs WxH, for example 1080x2340", std::nullopt;
            o.windowSizeGiven = true;
        } else if (arg == "--render-every") {
            if (!parseLong(value(), 0, 1000000, n))
                return error = "--render-every needs a count", std::nullopt;
            o.renderEvery = static_cast<int>(n);
        } else if (arg == "--screenshot") {
            const char* v = value();
            if (!v || !*v) return error = "--screenshot needs a path", std::nullopt;
            o.screenshot = v;
        } else if (arg == "--writable-dir") {
            const char* v = value();
            if (!v || !*v) return error = "--writable-dir needs a folder", std::nullopt;
            o.writableDir = v;
        } else if (arg == "--resources") {
            const char* v = value();
            if (!v || !*v) return error = "--resources needs a folder", std::nullopt;
            o.resources = v;
        } else if (arg == "--seed") {
            // 4294967295 is the largest 32-bit unsigned value, so the cast loses nothing there.
            // The optional field keeps a given seed of 0 apart from no seed.
            if (!parseLong(value(), 0, 4294967295L, n))
                return error = "--seed needs a number", std::nullopt;
            o.seed = static_cast<unsigned>(n);
        } else if (arg == "--zoom") {
            if (!parseDouble(value(), 0.1, 4.0, o.zoom))
                return error = "--zoom needs a scale between 0.1 and 4", std::nullopt;
            o.windowSizeGiven = true;
        } else if (arg == "--old-drawing") {
            o.oldDrawing = true;
        } else if (arg == "--sheet-density") {
            const char* v = value();
            if (v && !std::strcmp(v, "auto")) {
                // An explicit 0 differs from the default of -1, which leaves the choice to depend
                // on --old-drawing.
                o.sheetDensity = 0;
            } else if (v && (!std::strcmp(v, "1") || !std::strcmp(v, "0.5"))) {
                // The text was matched exactly above, so atof sees just 1 or 0.5; another spelling
                // such as 1.0 is refused.
                o.sheetDensity = std::atof(v);
            } else {
                return error = "--sheet-density needs auto, 1 or 0.5", std::nullopt;
            }
        } else if (arg == "--autoplay") {
            o.autoplay = true;
        } else if (arg == "--trace-input") {
            o.traceInput = true;
        } else if (arg == "--trace-launch") {
            o.traceLaunch = true;
        } else if (arg == "--lang") {
            const char* v = value();
            if (!v || (std::strcmp(v, "en") != 0 && std::strcmp(v, "zh") != 0))
                return error = "--lang needs en or zh", std::nullopt;
            o.lang = v;
        } else if (arg == "--game") {
            const char* v = value();
            if (!v || !isGameName(v)) return error = "--game needs a game's name", std::nullopt;
            o.game = v;
        } else if (arg == "--ai") {
            if (!parseLong(value(), 0, 2, n))
                return error = "--ai needs a level: 0, 1 or 2", std::nullopt;
            o.aiLevel = static_cast<int>(n);
        } else if (arg == "--dialog") {
            if (!parseLong(value(), 2, 12, n))
                return error = "--dialog needs a window kind from 2 to 12", std::nullopt;
            o.dialog = static_cast<int>(n);
        } else if (arg == "--time-url") {
            const char* v = value();
            if (!v || !isWebAddress(v))
                return error = "--time-url needs an http:// or https:// address", std::nullopt;
            o.timeUrl = v;
        } else {
            error = "unknown option: " + arg;
            return std::nullopt;
        }
    }
    // Checked after the loop so that --ai may come before --game. The default level is -1, so a
    // given level of 0 counts as asked for.
    if (o.aiLevel >= 0 && o.game.empty()) {
        error = "--ai needs --game: the computer plays in a game";
        return std::nullopt;
    }
    return o;
}
