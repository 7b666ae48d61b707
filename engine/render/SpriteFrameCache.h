#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/SpriteFrame.h"

namespace eng {

// Named frames from sprite sheets.
//
// A sheet is a text file (the game names them like "ingame/sprite.pv.plist") beside its
// picture. One entry per line, '#' starts a comment:
//
//   picture sprite.pv.png
//   frame ingame_btn_play.png 10 12 200 96
//   frame cat_head.png 220 12 80 90 1 -2 3 96 100
//   frame end_poster_en.png 300 12 328 452 0 0 0 170 232 2
//
// `picture` names the PNG, relative to the sheet's folder (without it: the sheet's name
// with ".plist" replaced by ".png"). A frame line gives name, x, y, width, height in the
// picture's pixels (y down) and optionally: rotated (0 or 1, a quarter turn clockwise in
// the picture), offset x and y, original width and height, and after those the pixels per
// design unit the frame was drawn at (see SpriteFrame). Offset and original size are in
// design units. Without a density the frame has 1 pixel per unit, and without an original
// size it is its rect as shown. A frame at 2 pixels per unit covers twice its size in the
// picture in each direction: "end_poster_en.png" above shows as 170 x 232 (its clear
// border trimmed to 164 x 226) from 328 x 452 pixels. A density that is not a positive
// number is reported and taken as 1. Frame names have no spaces. A later frame of the same
// name replaces an earlier one.
//
// A sheet may name smaller copies of itself, drawn with fewer pixels per design unit:
//
//   smaller 0.5 sprite.pv.half.plist
//
// (the copy's pixels per unit over the sheet's, then its sheet file beside this one). On a
// screen of few pixels per unit the smallest copy that still has about as many pixels per
// unit as the screen is loaded in its place, under the sheet's name; its frames show at the
// same sizes.
class SpriteFrameCache {
public:
    static SpriteFrameCache& getInstance();

    // The screen's pixels per design unit, set once at launch; 0 (the default) always loads
    // the sheets themselves. A copy is picked when its pixels per unit are at least the
    // screen's over kMostMagnified.
    void setScreenPixelsPerUnit(float pixelsPerUnit) { screenPixelsPerUnit_ = pixelsPerUnit; }
    float getScreenPixelsPerUnit() const { return screenPixelsPerUnit_; }
    static constexpr float kMostMagnified = 1.25f;
    // The copy factor (1 for the sheet itself) picked for a sheet's text on this screen.
    float pickDensity(const std::string& sheetText, std::string* copyFile = nullptr) const;

    // Loads a sheet found along the search path; loading a loaded sheet again does nothing,
    // but a name that now leads to another file (the search path changed) loads that file
    // in place of the old one.
    // A missing sheet or picture is reported as missing ("file", "texture"). False when
    // nothing was added.
    bool addSpriteFramesWithFile(const std::string& sheetName);
    // Parses sheet text; frames cut from `texture`. Returns the number of frames added.
    size_t addSpriteFramesWithText(const std::string& text, Texture* texture,
                                   const std::string& sheetName);
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);

    // Drops the frames that came from that sheet (ones replaced since stay).
    void removeSpriteFramesFromFile(const std::string& sheetName);
    void removeSpriteFrameByName(const std::string& name);
    void removeAll();
    bool isSheetLoaded(const std::string& sheetName) const;

    // Null when absent; the look-up counts as a missing asset ("frame").
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    // The quiet question: no missing-asset report.
    bool hasSpriteFrame(const std::string& name) const { return frames_.count(name) > 0; }
    size_t getFrameCount() const { return frames_.size(); }

private:
    SpriteFrameCache() = default;

    struct Entry {
        RefPtr<SpriteFrame> frame;
        std::string sheet;
    };
    std::unordered_map<std::string, Entry> frames_;
    std::unordered_map<std::string, std::vector<std::string>> framesBySheet_;
    std::unordered_map<std::string, std::string> sheetPaths_;  // sheet name -> file loaded
    float screenPixelsPerUnit_ = 0;
};

}  // namespace eng
