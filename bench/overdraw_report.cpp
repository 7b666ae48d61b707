// Where a game's shaded pixels go. The bots play a match headless as game_frame does; at
// frames spread over the measured stretch, the whole scene is drawn once as it is (the total
// game_frame counts) and then every node is drawn again on its own, inside the clip rectangle
// it would have, to count the pixels it alone shades. The nodes are listed, biggest first,
// with the path of kinds, tags and names down to them, their picture and what they cost in
// screens (the frame's pixels). Colour layers hidden behind later opaque ones in the same
// batch cost less in the whole frame than alone, so the nodes may add up to more than the
// total; stencil-clipped nodes are counted unclipped (marked "stencil").
//
//   build/default/bench/overdraw_report [frames] [--size 640x1136] [--games mole,hockey]
//       [--min 0.005] [--screenshot DIR]
#include <cxxabi.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "MatchProbe.h"
#include "core/Autoplay.h"
#include "core/Global.h"
#include "engine/director/Director.h"
#include "engine/render/ClippingNodes.h"
#include "engine/render/GL.h"
#include "engine/render/OffscreenCanvas.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/store/FileUtils.h"
#include "games/GameList.h"
#include "match/BaseGame.h"
#include "match/SideContainer.h"

namespace {

using bench::bothSidesReady;
using bench::resourceRoot;
using bench::runningGame;

// Each step advances the match by the same sixtieth of a second, however long drawing it takes, so
// slow measuring does not change how far the match gets.
constexpr float kDt = 1.0f / 60;
constexpr int kSamples = 10;  // frames of the stretch looked at node by node

std::string kindOf(const eng::Node* node) {
    const char* raw = typeid(*node).name();
    int status = 0;
    // The demangled text is allocated with malloc and is ours to free. On failure the pointer is
    // null, the raw name is used instead, and free accepts the null.
    char* pretty = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string name = status == 0 && pretty ? pretty : raw;
    std::free(pretty);
    if (name.rfind("eng::", 0) == 0) name = name.substr(5);
    return name;
}

// Frame names by frame, read from every frame list of the data folder ("frame NAME ...").
std::unordered_map<const eng::SpriteFrame*, std::string> frameNames() {
    // Keyed by the cache's own pointers, so it is only useful while those frames stay cached, and
    // only covers frames loaded before this call.
    std::unordered_map<const eng::SpriteFrame*, std::string> names;
    auto& cache = eng::SpriteFrameCache::getInstance();
    const std::filesystem::path root = resourceRoot();
    std::error_code error;
    // With the error_code overload a folder that can't be opened gives an empty loop instead of an
    // exception; pictures then go unnamed.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
        if (entry.path().extension() != ".plist") continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("frame ", 0) != 0) continue;
            std::istringstream words(line.substr(6));
            std::string name;
            words >> name;
            // A list on disk may name frames that were not loaded, so the cache is asked first and
            // only frames it holds get an entry.
            if (cache.hasSpriteFrame(name)) names[cache.getSpriteFrameByName(name)] = name;
        }
    }
    return names;
}

// Totals of one node over all looks; print divides them by the number of looks. Path and picture
// are kept as text, so a row can be printed after its node is gone.
struct Row {
    std::string path, picture;
    double pixels = 0;  // summed over the samples
    double drawCalls = 0;
    // Counts only the looks in which the node shaded at least one pixel, so it can be lower than
    // the number of looks.
    int seen = 0;
    bool stencil = false;
    int order = 0;  // first drawing position seen
};

// Gathers rows across several calls of sample, then print turns them into averages. The node
// pointers serve only as map keys and are not followed when printing, so nodes may be destroyed in
// between. The renderer is borrowed and must outlive the report.
class Report {
public:
    Report(eng::Renderer& renderer, eng::Size frame, eng::Size design)
        : renderer_(renderer), frame_(frame), design_(design), names_(frameNames()) {}

    // Draws every node of the scene on its own and adds what each shaded.
    void sample(eng::Node* root) {
        // Positions start again at each look, so they number the nodes within one drawing of the
        // scene.
        order_ = 0;
        walk(root, eng::AffineTransform::identity(), "", nullptr, false);
        ++samples_;
    }

    // Averages are over all looks, not just those a node drew in: half a screen shaded in 2 of 10
    // looks prints as 0.100 with a share of 20%.
    void print(double minScreens, double totalScreens, double drawCalls) const {
        std::vector<const Row*> rows;
        double sum = 0;
        for (const auto& [node, row] : rows_) {
            // Added before the threshold test, so the "nodes alone" figure includes the small
            // nodes that are left out of the list.
            sum += row.pixels;
            if (row.pixels / samples_ / screen() >= minScreens) rows.push_back(&row);
        }
        std::sort(rows.begin(), rows.end(),
                  [](const Row* a, const Row* b) { return a->pixels > b->pixels; });
        std::printf("  whole frame: %.2f screens shaded, %.1f draw calls; nodes alone: %.2f\n",
                    totalScreens, drawCalls, sum / samples_ / screen());
        for (const Row* row : rows) {
            // The last piece closes the bracket only if a picture opened one, and carries the
            // stencil mark in either case.
            std::printf("  %6.3f  %4.1f dc  %3d%%  #%-4d %s%s%s%s\n",
                        row->pixels / samples_ / screen(), row->drawCalls / samples_,
                        row->seen * 100 / samples_, row->order, row->path.c_str(),
                        row->picture.empty() ? "" : "  [", row->picture.c_str(),
                        row->picture.empty() ? (row->stencil ? "  (stencil)" : "")
                                             : (row->stencil ? "]  (stencil)" : "]"));
        }
    }

private:
    // Pixels in one frame, the unit of the report: at 640x1136 that is 727040, so a node shading
    // 363520 pixels costs 0.5 screens.
    double screen() const { return frame_.width * frame_.height; }

    // Tag and name appear only when set: a Sprite with tag 7 and name hat reads Sprite:7'hat'.
    std::string label(const eng::Node* node) const {
        std::string text = kindOf(node);
        if (node->getTag() != eng::Node::kInvalidTag) text += ":" + std::to_string(node->getTag());
        if (!node->getName().empty()) text += "'" + node->getName() + "'";
        return text;
    }

    // The casts also match derived classes. A frame missing from the name table is shown as
    // "picture" with its size, and a node that is neither sprite nor colour layer gives an empty
    // text.
    std::string picture(const eng::Node* node) const {
        if (const auto* sprite = dynamic_cast<const eng::Sprite*>(node)) {
            const eng::SpriteFrame* frame = sprite->getSpriteFrame();
            if (!frame) return "no frame";
            auto found = names_.find(frame);
            char size[64];
            std::snprintf(size, sizeof size, " %gx%g", frame->getOriginalSize().width,
                          frame->getOriginalSize().height);
            return (found != names_.end() ? found->second : std::string("picture")) + size;
        }
        if (const auto* layer = dynamic_cast<const eng::LayerColor*>(node)) {
            char text[96];
            std::snprintf(text, sizeof text, "%gx%g opacity %d", layer->getContentSize().width,
                          layer->getContentSize().height, layer->getOpacity());
            return text;
        }
        return "";
    }

    // The drawing order of Node::visit, with the scissor rectangle a clipping node would set
    // (they do not nest: the innermost wins) and stencils left out.
    void walk(eng::Node* node, const eng::AffineTransform& parentToWorld, const std::string& path,
              const eng::Rect* clip, bool stencil) {
        // Returning before the children are reached leaves out the whole subtree of an invisible
        // node.
        if (!node->isVisible()) return;
        const eng::AffineTransform toWorld = parentToWorld * node->getNodeToParentTransform();
        const std::string here = path.empty() ? label(node) : path + " > " + label(node);
        eng::Rect ownClip;
        if (auto* rect = dynamic_cast<eng::ClippingRectNode*>(node);
            rect && rect->isClippingEnabled()) {
            // The rectangle lives in this call, and clip is a local copy of the pointer: it stays
            // valid for all the recursion below, while siblings of this node keep the outer clip.
            ownClip = rect->getClipRect();
            clip = &ownClip;
        }
        if (dynamic_cast<eng::ClippingNode*>(node)) stencil = true;
        // Sorting must come before the split below, which relies on children with negative z order
        // standing first.
        node->sortAllChildren();
        const std::vector<eng::Node*> children = node->getChildren();
        size_t i = 0;
        // The index carries on into the second loop: with z orders -2, -1, 0 and 3, two children
        // are drawn, then the node itself, then the other two.
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
            walk(children[i], toWorld, here, clip, stencil);
        measure(node, toWorld, here, clip, stencil);
        for (; i < children.size(); ++i)
            walk(children[i], toWorld, here, clip, stencil);
    }

    // Gives the node a renderer frame of its own, so the renderer's last-frame counters afterwards
    // hold this node's cost alone. They are overwritten each time, so whole-scene figures have to
    // be read before a look starts.
    void measure(eng::Node* node, const eng::AffineTransform& toWorld, const std::string& path,
                 const eng::Rect* clip, bool stencil) {
        // Counted before it is known whether the node shades anything, so printed positions can
        // have gaps where containers and empty nodes stand.
        ++order_;
        renderer_.beginFrame(static_cast<int>(frame_.width), static_cast<int>(frame_.height),
                             design_);
        if (clip) renderer_.enableScissor(*clip);
        // Only the node's own drawing is called here; walk measures its children separately, so
        // their pixels are not counted twice.
        node->draw(renderer_, toWorld);
        renderer_.endFrame();
        const double pixels = renderer_.getLastFrameShadedPixels();
        // Leaving before the map is touched keeps nodes that shade nothing out of the report.
        if (pixels <= 0) return;
        Row& row = rows_[node];
        if (row.seen == 0) {
            row.path = path;
            row.order = order_;
        }
        // Replaced at each look, so an animated sprite is listed with the last picture it was seen
        // with, while path and position stay those of the first.
        row.picture = picture(node);
        row.pixels += pixels;
        row.drawCalls += renderer_.getLastFrameDrawCalls();
        row.stencil = stencil;
        ++row.seen;
    }

    eng::Renderer& renderer_;
    eng::Size frame_, design_;
    std::unordered_map<const eng::SpriteFrame*, std::string> names_;
    std::map<const eng::Node*, Row> rows_;
    int samples_ = 0;
    int order_ = 0;
};

struct Options {
    int frames = 300;
    eng::Size size{640, 1136};
    // Nodes averaging less than this many screens are not listed; at 640x1136 the default is about
    // 3635 pixels.
    double minScreens = 0.005;
    std::string screenshots;
};

// Sets up the engine, plays one match, prints its table and takes the engine down again, so that
// games can be measured one after another in the same process. Returns true only if a match
// started and was still running at the end of the stretch.
bool report(int macro, const Options& options) {
    eng::Director* director = eng::Director::getInstance();
    director->setFrameSize(options.size);
    director->setDesignResolution(1536, 2048);
    const int wide = static_cast<int>(options.size.width),
              high = static_cast<int>(options.size.height);
    auto canvas = eng::OffscreenCanvas::create(wide, high, 0);
    if (!canvas) return false;
    eng::Renderer& renderer = canvas->getRenderer();
    renderer.setCountingShadedPixels(true);
    // The scale is read after both the frame size and the design resolution are set, and handed
    // over before any resources are loaded.
    eng::SpriteFrameCache::getInstance().setScreenPixelsPerUnit(director->getContentScale());
    // The hook captures locals of this function by reference, so it has to be removed before the
    // function returns.
    director->setDrawHook([&](eng::Scene* scene) {
        renderer.beginFrame(wide, high, director->getWinSize());
        renderer.clear({0, 0, 0, 1});
        renderer.drawScene(scene);
        renderer.endFrame();
        // Waits until the GPU has finished the frame, so drawing work does not pile up from step
        // to step.
        glFinish();
    });

    auto& files = eng::FileUtils::instance();
    files.setResourceRoot(resourceRoot());
    files.setSearchPaths({Global::kDataFolder});
    director->runWithScene(eng::Scene::create());
    Global* global = Global::GetInstance();
    global->preLoadRes();
    // Loading advances with the director's steps; the limit of 600 steps, ten seconds of game
    // time, keeps a stalled load from hanging the run.
    for (int i = 0; i < 600 && !global->loadingDone; ++i)
        director->step(kDt);

    autoplay::enable();
    global->singleMode = false;
    global->startGame(macro, -1, false);
    BaseGame* game = nullptr;
    // Waits at most 3600 steps, a minute of game time. The game is fetched anew after each step,
    // since a step may change which one is running.
    for (int i = 0; i < 60 * 60 && !(game && bothSidesReady(game)); ++i) {
        director->step(kDt);
        game = runningGame();
    }
    bool ok = false;
    if (game) {
        // The same stretch game_frame measures: a little play first, then `frames` frames.
        for (int i = 0; i < 120; ++i)
            director->step(kDt, i % 4 == 0);
        // Made only now because its constructor looks up frame names in the cache, which loading
        // has to have filled.
        Report nodes(renderer, options.size, director->getWinSize());
        double shaded = 0, drawCalls = 0;
        // Places the looks in the middle of equal parts: 300 frames give parts of 30 and looks at
        // frames 15, 45 and so on to 285. The lower bound of 1 keeps the remainder below from
        // dividing by zero.
        const int every = std::max(1, options.frames / kSamples);
        for (int i = 0; i < options.frames; ++i) {
            director->step(kDt, true);
            // Read straight after the step, since a look later in the same pass draws single nodes
            // with this renderer and replaces its counters.
            shaded += renderer.getLastFrameShadedPixels();
            drawCalls += renderer.getLastFrameDrawCalls();
            if (i % every == every / 2 && runningGame()) nodes.sample(director->getRunningScene());
        }
        const std::string name = Global::chooseGameNameByGameMacro(macro);
        std::printf("%s at %dx%d\n", name.c_str(), wide, high);
        nodes.print(options.minScreens,
                    shaded / options.frames / (options.size.width * options.size.height),
                    drawCalls / options.frames);
        if (!options.screenshots.empty()) {
            // Draws the whole scene once more, because the last thing drawn may have been a single
            // node from a look.
            director->step(kDt, true);
            std::filesystem::create_directories(options.screenshots);
            eng::writeScreenshot(renderer, options.screenshots + "/" + name + ".png");
        }
        std::fflush(stdout);
        ok = runningGame() != nullptr;
    }
    autoplay::disable();
    // The teardown runs whether or not a match started. The canvas is a local and still exists
    // while the singletons are destroyed and the caches emptied.
    director->setDrawHook(nullptr);
    Global::destroyInstance();
    eng::Director::destroy();
    eng::SpriteFrameCache::getInstance().removeAll();
    eng::TextureCache::getInstance().removeAllTextures();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::vector<int> games;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            int w = 0, h = 0;
            // A size that does not parse, or is not positive, leaves the default in place.
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0)
                options.size = {static_cast<float>(w), static_cast<float>(h)};
        } else if (!std::strcmp(argv[i], "--games") && i + 1 < argc) {
            std::stringstream list(argv[++i]);
            std::string item;
            // Unknown names are skipped; if none is left, the list stays empty and every built
            // game is measured, as without the option.
            while (std::getline(list, item, ','))
                if (int macro = Global::getGameMacroByName(item); macro >= 0)
                    games.push_back(macro);
        } else if (!std::strcmp(argv[i], "--min") && i + 1 < argc) {
            options.minScreens = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) {
            options.screenshots = argv[++i];
        } else if (std::atoi(argv[i]) > 0) {
            // A bare positive number is the frame count. At least 10 are played, so there is a
            // frame for each of the kSamples looks.
            options.frames = std::max(10, std::atoi(argv[i]));
        } else {
            std::fprintf(stderr,
                         "usage: overdraw_report [frames] [--size WxH] [--games mole,...] "
                         "[--min SCREENS] [--screenshot DIR]\n");
            return 2;
        }
    }
    if (games.empty())
        for (const GameRecord& record : games::all())
            if (record.isBuilt()) games.push_back(record.macro);
    // The process id keeps runs at the same time out of each other's files; the folder is removed
    // once all games are done.
    const std::string tmp = "/tmp/pawtumble-overdraw-" + std::to_string(::getpid()) + "/";
    eng::FileUtils::instance().setWritableDir(tmp);
    std::printf(
        "screens of pixels shaded a frame, per node drawn alone (average over %d looks), "
        "draw calls, share of looks it drew in, drawing position\n",
        kSamples);
    for (int macro : games) {
        std::srand(1);  // the same match whether a game is measured alone or after others
        // A game that fails is reported and the rest still run; the exit code stays 0.
        if (!report(macro, options))
            std::printf("%s could not be measured\n",
                        Global::chooseGameNameByGameMacro(macro).c_str());
    }
    std::filesystem::remove_all(tmp);
    return 0;
}
