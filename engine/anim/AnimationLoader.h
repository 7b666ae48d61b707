#pragma once

#include <string>

#include "engine/anim/Timeline.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Node.h"

namespace eng {

// What loading an animation file gives: the node tree and its timeline, both autoreleased
// and never null. Add the root somewhere and run the timeline on a node that lives as long as
// the tree (its holder, or the root itself):
//
//   LoadedAnimation anim = AnimationLoader::load("ingame/ingame_readygo.csb");
//   holder->addChild(anim.root);
//   holder->runAction(anim.timeline);
//   anim.timeline->playAll(false);
struct LoadedAnimation {
    Node* root = nullptr;
    Timeline* timeline = nullptr;
    bool loaded = false;  // false: the file was missing or damaged, root and timeline are empty
};

// Builds node trees and timelines from runtime animation files (FORMAT.md).
//
// A missing or damaged file gives an empty node and an empty timeline, a log line saying what
// is wrong and a "missing: animation <name>" report; a nested file that fails leaves its node
// empty and the rest of the tree intact. Each file is read and checked once; later loads of
// the same file build from the checked data.
class AnimationLoader {
public:
    static LoadedAnimation load(const std::string& fileName);
    // Bytes already in memory; `name` is used for logs and reports. Nested files are still
    // looked up along the search path.
    static LoadedAnimation loadFromBytes(const std::string& bytes, const std::string& name);

    // The frame-folder override: while it holds a folder O, every sprite-frame name read from
    // a file (sprite nodes and frame keys) is rewritten before it is looked up: the part up to
    // and including the first "/" is dropped; if the rest still has a "/", the part of the
    // rest before it becomes O. With O = "4p": "roles/1p/body.png" -> "4p/body.png",
    // "ingame/star.png" -> "star.png", "body.png" -> "body.png". Empty at start; set the
    // empty text to switch it off. The role figures set it to their skin folder.
    static void setFrameFolderOverride(const std::string& folder);
    static const std::string& getFrameFolderOverride();
    // The rewrite itself; an empty folder leaves the name as it is.
    static std::string rewriteFrameName(const std::string& name, const std::string& folder);
    // A frame named in a file, after the rewrite; null (and reported) when missing.
    static SpriteFrame* findFrame(const std::string& nameInFile);

    // Forgets the checked data kept from earlier loads (tests that rewrite a file use it).
    static void clearCache();
};

}  // namespace eng
