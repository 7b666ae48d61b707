/*
 * Loads sheets, text files that name rectangles of a picture, and hands out the frames by name.
 * Loading a file finds its path, may swap the text for a smaller copy suited to the screen, loads
 * the picture and then parses the entries. Three maps must stay in step: frames by name with the
 * sheet each came from, the names each sheet added, and the path each sheet was loaded from.
 * Removal relies on the first two, and recognising a sheet that is already loaded on the last two.
 */
#include "engine/render/SpriteFrameCache.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"

namespace eng {

namespace {

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    // The slash is kept so that a file name can be appended directly; a path without one gives an
    // empty folder.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string defaultPictureFor(const std::string& sheetPath) {
    const std::string suffix = ".plist";
    // "ui/menu.plist" becomes "ui/menu.png"; a path without the suffix just gets ".png" added.
    if (sheetPath.size() > suffix.size() &&
        sheetPath.compare(sheetPath.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return sheetPath.substr(0, sheetPath.size() - suffix.size()) + ".png";
    }
    return sheetPath + ".png";
}

// The "picture" line, if the text has one.
std::string pictureNamed(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword, name;
        // The first match wins, and the name ends at the first white space.
        if (words >> keyword >> name && keyword == "picture") return name;
    }
    return {};
}

// The pixels per design unit written after a frame's original size; 0 for anything but a
// positive number.
float densityOf(const std::string& word) {
    float value = 0;
    const char* end = word.data() + word.size();
    auto [stop, fault] = std::from_chars(word.data(), end, value);
    // The whole word has to be a number: "0.5" passes, while "2x" stops early and gives 0.
    // Infinity parses as a number, hence the finite check.
    if (fault != std::errc() || stop != end || !std::isfinite(value) || value <= 0) return 0;
    return value;
}

}  // namespace

// Looks through the "smaller" lines for the lowest factor that still suffices for the screen, and
// returns 1 when the sheet itself should be used. copyFile is written only when the result is
// below 1, which is what the caller tests before using it.
float SpriteFrameCache::pickDensity(const std::string& text, std::string* copyFile) const {
    float picked = 1;
    if (screenPixelsPerUnit_ <= 0) return picked;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword, factorWord, file;
        if (!(words >> keyword) || keyword != "smaller") continue;
        if (!(words >> factorWord >> file)) continue;
        float factor = densityOf(factorWord);
        // Only a factor below the best so far counts, so the lines may come in any order and one
        // of 1 or more is never picked.
        if (factor <= 0 || factor >= picked) continue;
        // Skips a copy so coarse that even enlarged by kMostMagnified it would fall short of the
        // screen's pixels per unit.
        if (factor * kMostMagnified < screenPixelsPerUnit_) continue;
        picked = factor;
        if (copyFile) *copyFile = file;
    }
    return picked;
}

SpriteFrameCache& SpriteFrameCache::getInstance() {
    static SpriteFrameCache* cache = new SpriteFrameCache();  // lives to the end of the process
    return *cache;
}

bool SpriteFrameCache::isSheetLoaded(const std::string& sheetName) const {
    return framesBySheet_.count(sheetName) > 0;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheetName) {
    std::string sheetPath = FileUtils::instance().fullPathFor(sheetName);
    if (isSheetLoaded(sheetName)) {
        // Games share sheet names ("sprite.pv.plist"): the same name in another folder is
        // another sheet, and takes the place of the one loaded under that name.
        auto loaded = sheetPaths_.find(sheetName);
        // The loaded sheet is kept when the path is the same, when the name no longer resolves to
        // a file, or when no path was recorded because the frames came straight from text.
        if (sheetPath.empty() || loaded == sheetPaths_.end() || loaded->second == sheetPath)
            return true;
        removeSpriteFramesFromFile(sheetName);
    }
    auto text = sheetPath.empty() ? std::nullopt : FileUtils::readFile(sheetPath);
    if (!text) {
        MissingAssets::report("file", sheetName);
        return false;
    }
    std::string textPath = sheetPath;
    std::string copyFile;
    if (pickDensity(*text, &copyFile) < 1) {
        std::string copyPath = folderOf(sheetPath) + copyFile;
        if (auto copy = FileUtils::readFile(copyPath)) {
            text = std::move(copy);
            // From here the copy stands in for the sheet, so its picture is looked for by the
            // copy's own text and file name.
            textPath = copyPath;
        } else {
            log("sheet %s: its smaller copy %s is missing; loading the sheet itself",
                sheetName.c_str(), copyFile.c_str());
        }
    }
    std::string picture = pictureNamed(*text);
    std::string picturePath =
        picture.empty() ? defaultPictureFor(textPath) : folderOf(textPath) + picture;
    Texture* texture = TextureCache::getInstance().addImage(picturePath);
    if (!texture) return false;
    if (addSpriteFramesWithText(*text, texture, sheetName) == 0) return false;
    // Records the path of the sheet, not of the smaller copy, because the check at the top
    // compares it with what fullPathFor returns.
    sheetPaths_[sheetName] = sheetPath;
    return true;
}

size_t SpriteFrameCache::addSpriteFramesWithText(const std::string& text, Texture* texture,
                                                 const std::string& sheetName) {
    std::istringstream lines(text);
    std::string line;
    size_t added = 0;
    int lineNumber = 0;
    // This creates the sheet's list if it is new, which would make isSheetLoaded true; the erase
    // after the loop takes an empty list out again.
    std::vector<std::string>& names = framesBySheet_[sheetName];
    while (std::getline(lines, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::string keyword;
        // Blank lines end here too. The "picture" and "smaller" lines are read by pictureNamed and
        // pickDensity.
        if (!(words >> keyword) || keyword[0] == '#' || keyword == "picture" ||
            keyword == "smaller")
            continue;
        std::string name;
        float x = 0, y = 0, w = 0, h = 0;
        // A faulty entry is logged and skipped, and the rest of the sheet still loads.
        if (keyword != "frame" || !(words >> name >> x >> y >> w >> h) || w < 0 || h < 0) {
            log("sheet %s line %d: not a frame entry", sheetName.c_str(), lineNumber);
            continue;
        }
        int rotated = 0;
        Vec2 offset;
        Size original{w, h};
        float density = 1;
        if (words >> rotated) {
            // Offset and original size count only as a complete set of four numbers. If one is
            // missing, those already read are reset to an untrimmed frame, while the rotation is
            // kept.
            if (!(words >> offset.x >> offset.y >> original.width >> original.height)) {
                offset = {};
                original = {w, h};
            } else if (std::string rest; words >> rest && rest[0] != '#') {
                density = densityOf(rest);
                if (density <= 0) {
                    log("sheet %s line %d: %s is not a pixel density, taken as 1",
                        sheetName.c_str(), lineNumber, rest.c_str());
                    density = 1;
                }
            }
        }
        SpriteFrame* frame =
            SpriteFrame::create(texture, {x, y, w, h}, rotated != 0, offset, original, density);
        // A name already in use now belongs to this sheet. The earlier sheet still lists it, which
        // is why removal compares the sheet stored with the frame.
        frames_[name] = {frame, sheetName};
        names.push_back(name);
        ++added;
    }
    if (names.empty()) framesBySheet_.erase(sheetName);
    return added;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // The name is not entered in any sheet's list, so the frame stays until it is removed by name,
    // replaced or cleared with everything.
    frames_[name] = {frame, std::string()};
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& sheetName) {
    auto sheet = framesBySheet_.find(sheetName);
    if (sheet == framesBySheet_.end()) return;
    // These references keep the pictures alive while the frames that hold them are erased.
    std::vector<RefPtr<Texture>> pictures;
    for (const std::string& name : sheet->second) {
        auto it = frames_.find(name);
        // The name may have been removed, or taken over by another sheet, since this one was
        // loaded; such entries are passed over.
        if (it != frames_.end() && it->second.sheet == sheetName) {
            Texture* picture = it->second.frame->getTexture();
            // Each picture is held just once, since a second reference here would upset the count
            // tested below.
            if (picture && std::find(pictures.begin(), pictures.end(), picture) == pictures.end())
                pictures.emplace_back(picture);
            frames_.erase(it);
        }
    }
    framesBySheet_.erase(sheet);
    sheetPaths_.erase(sheetName);
    // The sheet's picture goes with it unless something still draws it (held here and by
    // the texture cache only).
    for (RefPtr<Texture>& picture : pictures) {
        // This has to wait until the frames are erased, as each holds a reference to its picture.
        // A sprite still showing one of them keeps the frame and so the picture, which brings the
        // count to at least 3.
        if (picture->referenceCount() == 2)
            TextureCache::getInstance().removeTexture(picture.get());
    }
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    // The name stays in its sheet's list and the sheet still counts as loaded, so adding the same
    // file again does not bring the frame back.
    frames_.erase(name);
}

void SpriteFrameCache::removeAll() {
    // Unlike removal by sheet, this leaves the pictures in the texture cache.
    frames_.clear();
    framesBySheet_.clear();
    sheetPaths_.clear();
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    if (it == frames_.end()) {
        MissingAssets::report("frame", name);
        return nullptr;
    }
    // The cache keeps its own reference; a caller that needs the frame beyond its removal must
    // hold one too.
    return it->second.frame.get();
}

}  // namespace eng
