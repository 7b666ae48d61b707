/*
 * Sorts the files of the data folder into a catalog and builds from it the books of frames,
 * pictures, animations and roles. A cell holds a function that makes its node when the stage asks,
 * possibly more than once, so it captures copies of what it needs, and cells for a game's own
 * files set the search path again. Problems are shown in the sections and gathered in the caller's
 * list, and the work goes on to the next file. frameBook loads the catalogued sheets into the
 * shared sprite frame cache, where the later checks look; frames that are not loaded by then count
 * as missing.
 */
#include "Subjects.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/anim/AnimationFile.h"
#include "engine/anim/AnimationLoader.h"
#include "engine/base/Log.h"
#include "engine/render/Label.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "persistence/Utility.h"

namespace contact {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRoleSheet = "roles/roles.pv.plist";
constexpr const char* kPosePrefix = "roles/anim_";
constexpr const char* kDataFolder = "pawtumble";
// The skins the game makes figures in; more found in the role sheet are shown too.
const std::vector<int> kSkins = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 101, 102};

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Log lines said while it lives are kept instead of printed.
class LogCatcher {
public:
    // The sink holds this object's address, so a catcher must stay where it was built until it is
    // destroyed.
    LogCatcher() {
        previous_ = eng::setLogSink([this](const std::string& line) { lines_.push_back(line); });
    }
    // Puts the earlier sink back, so nested catchers must end in reverse order, as scopes do.
    ~LogCatcher() { eng::setLogSink(previous_); }
    std::string said() const {
        std::string all;
        for (const std::string& line : lines_)
            all += (all.empty() ? "" : "; ") + line;
        return all;
    }

private:
    eng::LogSink previous_;
    std::vector<std::string> lines_;
};

// A sheet's frame names and the picture it cuts them from, read from its text.
struct SheetText {
    std::vector<std::string> frames;
    std::string picture;  // relative to the data folder
};

SheetText readSheetText(const std::string& name, const std::string& text) {
    SheetText sheet;
    const fs::path folder = fs::path(name).parent_path();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word, value;
        words >> word >> value;
        if (word == "frame" && !value.empty()) sheet.frames.push_back(value);
        // The picture is named relative to its sheet. Joined with the sheet's folder it can be
        // compared with the paths scanResources collects.
        if (word == "picture" && !value.empty()) sheet.picture = (folder / value).string();
    }
    // Without a picture line the sheet's own name is used: "roles/roles.pv.plist" gives
    // "roles/roles.pv.png". The name must end in ".plist", as its length is cut off unchecked.
    if (sheet.picture.empty())
        sheet.picture = name.substr(0, name.size() - std::string(".plist").size()) + ".png";
    return sheet;
}

bool looksLikeSheet(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (startsWith(line, "frame ")) return true;
    return false;
}

// Skin 3 has its frames under "3p/"; skinsInRoleSheet reads the same form backwards.
std::string skinFolder(int index) {
    return std::to_string(index) + "p";
}

std::string sizeText(eng::Size size) {
    char text[48];
    std::snprintf(text, sizeof text, "%gx%g", size.width, size.height);
    return text;
}

// A game's own files sit in a folder named after it and are found through the search path
// the game sets while it is played.
struct Lookup {
    std::string name;    // as the game names it
    std::string folder;  // the game's folder, or empty
};

Lookup lookupFor(const std::string& relative) {
    // Only the first folder is tested. If it is a game's name, the rest of the path becomes the
    // name and the folder goes to GameSearchPath; otherwise the path stays whole and the folder is
    // empty.
    const size_t slash = relative.find('/');
    if (slash != std::string::npos && Global::getGameMacroByName(relative.substr(0, slash)) >= 0)
        return {relative.substr(slash + 1), relative.substr(0, slash)};
    return {relative, ""};
}

class GameSearchPath {
public:
    // The path holds until the end of the scope, also on an early return. The object needs a name
    // of its own: an unnamed temporary would put the old path back at once. An empty folder leaves
    // the current path in force.
    explicit GameSearchPath(const std::string& folder) {
        eng::FileUtils& files = eng::FileUtils::instance();
        saved_ = files.searchPaths();
        if (!folder.empty())
            files.setSearchPaths({kDataFolder, std::string(kDataFolder) + "/" + folder});
    }
    ~GameSearchPath() { eng::FileUtils::instance().setSearchPaths(saved_); }

private:
    std::vector<std::string> saved_;
};

// What an animation file holds, read straight from its bytes.
struct FileFacts {
    // Either this is set or problem says why not, so callers test data alone.
    std::optional<eng::AnimationData> data;
    std::string problem;
};

FileFacts readFacts(const std::string& name) {
    FileFacts facts;
    const std::optional<std::string> bytes = eng::FileUtils::instance().readAll(name);
    if (!bytes) {
        facts.problem = "the file is missing";
        return facts;
    }
    std::string error;
    facts.data = eng::AnimationFile::read(*bytes, error);
    if (!facts.data) facts.problem = "damaged: " + error;
    return facts;
}

std::vector<std::string> framesNamedIn(const eng::AnimationData& data) {
    // Frames come from two places: the picture a sprite starts with and the keys that swap it
    // later. The set drops repeats and sorts the names, so a frame is reported once per file and
    // in a steady order.
    std::set<std::string> names;
    for (const eng::AnimNode& node : data.nodes)
        if (node.kind == eng::AnimNodeKind::Sprite) names.insert(node.resource);
    for (const eng::AnimTrack& track : data.tracks)
        if (track.property == eng::AnimProperty::Frame)
            for (const eng::AnimKey& key : track.keys)
                names.insert(key.text);
    return {names.begin(), names.end()};
}

// Frames a file names that the cache lacks when read with the given folder override.
std::vector<std::string> missingFrames(const eng::AnimationData& data, const std::string& folder) {
    std::vector<std::string> missing;
    for (const std::string& name : framesNamedIn(data)) {
        // The rewritten name is what gets looked up and reported, so one frame of a pose can be
        // missing for one skin and present for another.
        const std::string looked = eng::AnimationLoader::rewriteFrameName(name, folder);
        if (!eng::SpriteFrameCache::getInstance().hasSpriteFrame(looked)) missing.push_back(looked);
    }
    return missing;
}

struct Sample {
    int frame;
    std::string note;
};

// Start, middle and end of a named animation; a few more points of a whole timeline.
std::vector<Sample> samplesOf(int start, int end, bool whole) {
    // A range without length gives a single cell, so callers must not count on three or five
    // samples.
    if (end <= start) return {{start, "still"}};
    if (!whole) return {{start, "start"}, {(start + end) / 2, "middle"}, {end, "end"}};
    const int length = end - start;
    // Quarter points are rounded down, and 3 * length is taken before dividing: a length of 10
    // gives 2, 5 and 7, where 3 * (10 / 4) would give 6. Very short ranges may show the same frame
    // twice.
    return {{start, "start"},
            {start + length / 4, "1/4"},
            {start + length / 2, "middle"},
            {start + 3 * length / 4, "3/4"},
            {end, "end"}};
}

struct Played {
    std::string name;  // empty: the whole timeline
    int start = 0, end = 0;
};

// Every named animation; the whole timeline too when the names leave frames out (a pose the
// game also plays whole, like the losing cat's fall before its loops).
std::vector<Played> playsOf(const eng::AnimationData& data) {
    std::vector<Played> plays;
    for (const eng::AnimRange& range : data.animations)
        plays.push_back({range.name, static_cast<int>(range.start), static_cast<int>(range.end)});
    // Sorted in a copy, so the sections keep the order the file lists its animations in.
    std::vector<Played> byStart = plays;
    std::sort(byStart.begin(), byStart.end(),
              [](const Played& a, const Played& b) { return a.start < b.start; });
    int covered = 0;
    bool gap = false;
    for (const Played& play : byStart) {
        // Ranges 0-20 and 25-40 leave a gap, since 25 > 20, and so does a first range that starts
        // after frame 0. The max below keeps a short range inside a longer one from pulling
        // covered back: after 0-40, a range 10-15 leaves it at 40.
        gap = gap || play.start > covered;
        covered = std::max(covered, play.end);
    }
    // With no named animations covered is still 0, so a file of any length gets its whole timeline
    // here.
    if (gap || covered < static_cast<int>(data.duration))
        plays.push_back({"", 0, static_cast<int>(data.duration)});
    return plays;
}

// Leaves node null, which makes the stage write the problem where the picture would be.
Cell problemCell(const std::string& caption, const std::string& problem) {
    return {caption, [problem] {
                CellContent content;
                content.problem = problem;
                return content;
            }};
}

Cell animationCell(const Lookup& lookup, const Played& play, const Sample& sample) {
    const std::string caption = play.name.empty() ? "whole timeline" : play.name;
    return {caption, [lookup, play, sample] {
                // Set again here because the path that was in force while the book was built has
                // been restored by the time the cell is drawn.
                GameSearchPath path(lookup.folder);
                CellContent content;
                CSNode* node = CSNode::create(lookup.name, play.name, false);
                if (!node) {
                    content.problem = "CSNode::create failed";
                    return content;
                }
                content.node = node;
                // Borrowed from the node, so it can be used only as long as the node lives.
                content.timeline = node->getTimeline();
                content.frame = sample.frame;
                content.frameNote = sample.note;
                return content;
            }};
}

std::string placesNote(eng::Node* root) {
    eng::Node* body = root ? root->getChildByTag(Global::kBodyTag) : nullptr;
    // A figure that could not be made arrives as a null root and gets the same note as one without
    // the body child.
    if (!body) return "no root child 200: cloak and hair have nowhere to hang";
    std::string missing;
    if (!body->getChildByTag(Global::kCloakTag)) missing += " 201 (cloak)";
    if (!body->getChildByTag(Global::kHairTag)) missing += " 202 (hair)";
    return missing.empty() ? "" : "root child 200 lacks" + missing;
}

std::vector<int> skinsInRoleSheet() {
    // The known skins are listed even when the sheet is missing or lacks them, so their gaps show
    // up as missing frames.
    std::vector<int> skins = kSkins;
    const std::optional<std::string> text = eng::FileUtils::instance().readAll(kRoleSheet);
    if (!text) return skins;
    for (const std::string& frame : readSheetText(kRoleSheet, *text).frames) {
        const size_t p = frame.find("p/");
        // "12p/cloak.png" yields skin 12. A name that begins with "p/" must be dropped here: its
        // number would be empty, all_of accepts an empty string and stoi would then throw.
        if (p == std::string::npos || p == 0) continue;
        const std::string number = frame.substr(0, p);
        if (!std::all_of(number.begin(), number.end(), ::isdigit)) continue;
        const int index = std::stoi(number);
        if (std::find(skins.begin(), skins.end(), index) == skins.end()) skins.push_back(index);
    }
    std::sort(skins.begin(), skins.end());
    return skins;
}

std::string extrasOf(int index) {
    const eng::SpriteFrameCache& frames = eng::SpriteFrameCache::getInstance();
    std::string extras;
    if (frames.hasSpriteFrame(skinFolder(index) + "/cloak.png")) extras += "+cloak";
    if (frames.hasSpriteFrame(skinFolder(index) + "/hair.png")) extras += " +hair";
    return extras;
}

Cell roleCell(int index, const std::string& pose, const Played& play, const Sample& sample) {
    const std::string caption =
        skinFolder(index) + "  " + (play.name.empty() ? "whole timeline" : play.name);
    return {caption, [index, pose, play, sample] {
                CellContent content;
                CSNode* figure =
                    Global::GetInstance()->genPlayer_index(index, pose, play.name, false);
                if (!figure) {
                    content.problem = "genPlayer_index gave no figure";
                    return content;
                }
                content.node = figure;
                content.timeline = figure->getTimeline();
                content.frame = sample.frame;
                content.frameNote = sample.note;
                // Tells from the caption whether a cloak or hair should be seen on this skin.
                content.detail = extrasOf(index);
                return content;
            }};
}

Cell spriteCell(const std::string& caption, eng::SpriteFrame* frame) {
    // The counted reference travels with the function, so the frame is still there when the cell
    // is drawn, even if the cache has let it go.
    eng::RefPtr<eng::SpriteFrame> kept(frame);
    return {caption, [kept] {
                CellContent content;
                content.node = eng::Sprite::createWithSpriteFrame(kept.get());
                content.detail = sizeText(kept->getOriginalSize());
                return content;
            }};
}

// A null from make turns into a problem cell, so makers can simply return nullptr when something
// is missing.
Cell nodeCell(const std::string& caption, std::function<eng::Node*()> make) {
    return {caption, [make] {
                CellContent content;
                content.node = make();
                if (!content.node) content.problem = "could not be made";
                return content;
            }};
}

}  // namespace

// Compares runs of digits by value and other characters one by one, so "run9" comes before
// "run10", where plain text order would put it after. The two positions move separately because
// equal numbers can differ in length.
bool naturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei])))
                ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej])))
                ++ej;
            const std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            const unsigned long long va = std::stoull(na), vb = std::stoull(nb);
            // "07" and "7" are equal here and the comparison goes on behind them; names that
            // differ in nothing else count as equal for sorting.
            if (va != vb) return va < vb;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name has run out: the one with less left comes first, so "run" precedes "run2", and
    // equal names give false, as std::sort requires.
    return a.size() - i < b.size() - j;
}

Catalog scanResources(const std::string& dataDir) {
    Catalog catalog;
    std::set<std::string> sheetPictures;
    std::vector<std::string> pngs;
    std::error_code error;
    // The error code overloads end the walk instead of throwing, so a folder that cannot be opened
    // gives an empty catalog.
    for (fs::recursive_directory_iterator it(dataDir, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        // generic_string writes forward slashes on each platform, which the prefix tests and
        // lookupFor rely on.
        const std::string relative = fs::relative(it->path(), dataDir, error).generic_string();
        if (endsWith(relative, ".csb")) {
            (startsWith(relative, kPosePrefix) ? catalog.poses : catalog.animations)
                .push_back(relative);
        } else if (endsWith(relative, ".png")) {
            // Held back until the walk is over: a picture may turn up before the sheet that cuts
            // frames from it.
            pngs.push_back(relative);
        } else if (endsWith(relative, ".plist")) {
            std::ifstream in(it->path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            if (!looksLikeSheet(text)) continue;  // particle settings, not a sheet
            catalog.sheets.push_back(relative);
            sheetPictures.insert(readSheetText(relative, text).picture);
        }
    }
    for (const std::string& png : pngs)
        if (!sheetPictures.count(png)) catalog.pictures.push_back(png);
    // A directory walk has no promised order; sorting keeps the pages the same from run to run.
    for (auto* list : {&catalog.sheets, &catalog.pictures, &catalog.animations, &catalog.poses})
        std::sort(list->begin(), list->end(), naturalLess);
    return catalog;
}

Book frameBook(const Catalog& catalog, std::vector<std::string>& problems) {
    Book book{"frames", {}};
    eng::SpriteFrameCache& cache = eng::SpriteFrameCache::getInstance();
    for (const std::string& sheetName : catalog.sheets) {
        const Lookup lookup = lookupFor(sheetName);
        GameSearchPath path(lookup.folder);
        Section section;
        section.framing = Framing::EachAlone;
        section.maxPictureSide = 180;
        const std::optional<std::string> text = eng::FileUtils::instance().readAll(sheetName);
        const SheetText sheet = readSheetText(sheetName, text.value_or(""));
        {
            // Collects what the loader logs, so that the reason appears in the section's note and
            // in the problem list.
            LogCatcher log;
            // A refusal alone is not a failure: a sheet that is already in the cache passes the
            // second test.
            if (!cache.addSpriteFramesWithFile(sheetName) && !cache.isSheetLoaded(sheetName)) {
                const std::string why =
                    sheetName + ": the sheet does not load (" + log.said() + ")";
                section.notes.push_back(why);
                problems.push_back(why);
            }
        }
        size_t shown = 0;
        for (const std::string& frameName : sheet.frames) {
            eng::SpriteFrame* frame =
                cache.hasSpriteFrame(frameName) ? cache.getSpriteFrameByName(frameName) : nullptr;
            // The frame is listed in the sheet's text but has no picture, so it keeps a cell and
            // is left out of the count in the title.
            if (!frame || !frame->getTexture()) {
                section.cells.push_back(problemCell(frameName, "no picture for this frame"));
                continue;
            }
            section.cells.push_back(spriteCell(frameName, frame));
            ++shown;
        }
        // Cells are sorted with their captions, which here are the frame names, so numbered frames
        // stand in playing order.
        std::sort(section.cells.begin(), section.cells.end(),
                  [](const Cell& a, const Cell& b) { return naturalLess(a.caption, b.caption); });
        section.title =
            sheetName + "  (" + std::to_string(shown) + " frames from " + sheet.picture + ")";
        book.sections.push_back(std::move(section));
    }
    return book;
}

Book pictureBook(const Catalog& catalog, std::vector<std::string>& problems) {
    Book book{"pictures", {}};
    Section pictures;
    pictures.title = "Pictures";
    pictures.framing = Framing::EachAlone;
    pictures.maxPictureSide = 420;
    for (const std::string& name : catalog.pictures) {
        const Lookup lookup = lookupFor(name);
        // Looks the texture up when the cell is drawn, with a copy of lookup, since the loop's own
        // is gone by then.
        pictures.cells.push_back(nodeCell(name, [lookup]() -> eng::Node* {
            GameSearchPath path(lookup.folder);
            eng::Texture* texture = eng::TextureCache::getInstance().addImage(lookup.name);
            return texture ? eng::Sprite::createWithTexture(texture) : nullptr;
        }));
        if (!eng::TextureCache::getInstance().addImage(lookup.name))
            problems.push_back(name + ": the picture does not decode");
    }
    book.sections.push_back(std::move(pictures));

    Section fonts;
    fonts.title = "Fonts as the game writes with them";
    fonts.framing = Framing::EachAlone;
    fonts.maxPictureSide = 900;
    fonts.cells.push_back(
        nodeCell("genFont_128", [] { return Global::genFont_128("0123456789./"); }));
    fonts.cells.push_back(
        nodeCell("genFont_150", [] { return Global::genFont_150("0123456789./"); }));
    fonts.cells.push_back(
        nodeCell("genFont_70", [] { return Global::genFont_70("0123456789./"); }));
    fonts.cells.push_back(
        nodeCell("genFont_score120", [] { return Global::genFont_score120("+,-./0123456789"); }));
    fonts.cells.push_back(nodeCell(
        "genSysLabel 64", [] { return Global::genSysLabel("Pawtumble! Ready? 123 Go", 64); }));
    fonts.cells.push_back(nodeCell("genSysLabel 64, outline", [] {
        eng::Label* label = Global::genSysLabel("Player 1 wins! +1000", 64);
        label->setTextColor({255, 210, 0, 255});
        label->enableOutline({194, 100, 38, 240}, 4);
        return label;
    }));
    for (const char* language : {"zh", "en"}) {
        const std::string lang = language;
        fonts.cells.push_back(nodeCell("strings (" + lang + ")", [lang]() -> eng::Node* {
            // The language and the loaded strings are shared state, so each cell sets its own
            // language and loads again whenever it is made. The sample is put together before the
            // setting is changed back.
            Utility::setDeviceLanguage(lang);
            Global* global = Global::GetInstance();
            global->loadStrings();
            std::string sample;
            for (const char* key : {"Intro_Single", "Intro_Multi", "Game_Name_1", "Game_Name_13",
                                    "Title_Settings", "Common_Unlock"})
                sample += global->getString(key) + "  ";
            Utility::setDeviceLanguage("");
            return Global::genSysLabel(sample, 40, {860, 0});
        }));
    }
    book.sections.push_back(std::move(fonts));

    // Small frames the game blows up: they must stay crisp there.
    Section enlarged;
    enlarged.title = "In-game buttons at the size the pause dialog shows them";
    enlarged.framing = Framing::EachAlone;
    enlarged.maxPictureSide = 400;
    for (const auto& [frameName, scale] :
         {std::pair<const char*, float>{"ingame_btn_play.png", 1.5f},
          {"ingame_btn_mainmenu.png", 3.0f},
          {"ingame_btn_pause.png", 1.0f}}) {
        // Copied because a structured binding cannot be captured by a lambda before C++20, and the
        // list it refers to ends with the loop.
        const std::string name = frameName;
        const float times = scale;
        // to_string gives "1.500000"; its first three characters make the caption "x1.5".
        enlarged.cells.push_back(nodeCell(
            name + " x" + std::to_string(times).substr(0, 3), [name, times]() -> eng::Node* {
                if (!eng::SpriteFrameCache::getInstance().hasSpriteFrame(name)) return nullptr;
                eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName(name);
                // This scale is the sprite's own. The stage measures the enlarged box and puts any
                // shrinking on a separate node, so both take effect.
                sprite->setScale(times);
                return sprite;
            }));
    }
    book.sections.push_back(std::move(enlarged));
    return book;
}

Book animationBook(const Catalog& catalog, std::vector<std::string>& problems) {
    Book book{"animations", {}};
    eng::AnimationLoader::setFrameFolderOverride("");
    for (const std::string& file : catalog.animations) {
        const Lookup lookup = lookupFor(file);
        GameSearchPath path(lookup.folder);
        Section section;
        section.markOrigin = true;
        section.maxPictureSide = 420;
        const FileFacts facts = readFacts(lookup.name);
        // A file that cannot be read still gets a section with one problem cell, so the gap is
        // seen on the page as well as in the list.
        if (!facts.data) {
            section.title = file;
            section.notes.push_back(facts.problem);
            section.cells.push_back(problemCell(file, facts.problem));
            problems.push_back(file + ": " + facts.problem);
            book.sections.push_back(std::move(section));
            continue;
        }
        const eng::AnimationData& data = *facts.data;
        for (const std::string& frame : missingFrames(data, "")) {
            section.notes.push_back("missing frame " + frame);
            problems.push_back(file + ": missing frame " + frame);
        }
        const std::vector<Played> plays = playsOf(data);
        section.title =
            file + "  (" +
            (data.animations.empty() ? std::string("no named animations")
                                     : std::to_string(data.animations.size()) + " animations") +
            ", " + std::to_string(data.duration) + " frames)";
        for (const Played& play : plays)
            for (const Sample& sample : samplesOf(play.start, play.end, play.name.empty()))
                section.cells.push_back(animationCell(lookup, play, sample));
        // Matches what samplesOf gives, five points for a whole timeline and three for a named
        // animation, so that a row does not break off in the middle of one. A change there needs
        // one here.
        section.columnGroup = data.animations.empty() ? 5 : 3;
        book.sections.push_back(std::move(section));
    }
    return book;
}

Book roleBook(const Catalog& catalog, std::vector<std::string>& problems) {
    Book book{"roles", {}};
    const std::vector<int> skins = skinsInRoleSheet();
    for (const std::string& file : catalog.poses) {
        // Cuts off the prefix and the four characters of ".csb": "roles/anim_run.csb" leaves
        // "run".
        const std::string pose = file.substr(std::string(kPosePrefix).size(),
                                             file.size() - std::string(kPosePrefix).size() - 4);
        const FileFacts facts = readFacts(file);
        if (!facts.data) {
            Section section;
            section.title = file;
            section.notes.push_back(facts.problem);
            section.cells.push_back(problemCell(file, facts.problem));
            problems.push_back(file + ": " + facts.problem);
            book.sections.push_back(std::move(section));
            continue;
        }
        // Gathered once per pose over all skins, then copied into each section of that pose, while
        // the problem list gets them once.
        std::vector<std::string> notes;
        for (int index : skins)
            for (const std::string& frame : missingFrames(*facts.data, skinFolder(index)))
                notes.push_back("missing frame " + frame);
        {
            // One figure, in skin 1, is built just to look for the places where cloak and hair
            // hang.
            CSNode* figure = Global::GetInstance()->genPlayer_index(1, pose, "", false);
            const std::string places = placesNote(figure ? figure->getRootNode() : nullptr);
            if (!places.empty()) notes.push_back(places);
            // The figure was given no parent, so draining the pool lets it go before the next
            // pose. The note is a string of its own and outlives it.
            eng::AutoreleasePool::drain();
        }
        for (const std::string& note : notes)
            problems.push_back(file + ": " + note);

        for (const Played& play : playsOf(*facts.data)) {
            const bool whole = play.name.empty();
            Section section;
            section.title = file + "  " + (whole ? "whole timeline" : play.name) + "  (frames " +
                            std::to_string(play.start) + "-" + std::to_string(play.end) + ")";
            section.notes = notes;
            section.markOrigin = true;
            section.maxPictureSide = 280;
            const std::vector<Sample> samples = samplesOf(play.start, play.end, whole);
            // One group is one skin's samples, so a row holds whole skins. The loops below must
            // keep skins outside and samples inside, or the groups would mix them.
            section.columnGroup = static_cast<int>(samples.size());
            for (int index : skins)
                for (const Sample& sample : samples)
                    section.cells.push_back(roleCell(index, pose, play, sample));
            book.sections.push_back(std::move(section));
        }
    }
    return book;
}

}  // namespace contact
