/*
 * Builds node trees with their timelines from animation files, and an empty animation where a file
 * can't be used. loadFile() resolves the path, refuses loops and deep nesting, gets the checked
 * data and hands it to build(); a nested node leads back to loadFile() through makeNode() and
 * makeNested(). Before the outermost load builds anything, LoadSize walks the same files and adds
 * up what they would make. The cache, the open files, the load counter and the frame folder are
 * statics without locks, so loads must not run in parallel.
 */
#include "engine/anim/AnimationLoader.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/anim/AnimationFile.h"
#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/store/FileUtils.h"

namespace eng {

namespace {

using DataPtr = std::shared_ptr<const AnimationData>;

// Files nest files, but not deeper than this.
constexpr size_t kMaxNesting = 8;
// What one load may build, nested files included. Files that nest a file several times each
// multiply: a handful of small files can ask for millions of nodes. Real files build a few
// hundred; past these something is wrong with the data and the load is refused.
constexpr size_t kMaxNodesPerLoad = 20000;
constexpr size_t kMaxKeysPerLoad = AnimationFile::kMaxKeys;

std::string& frameFolder() {
    static std::string folder;
    return folder;
}

// Keyed by full path, so different names for one file share an entry. Data goes in after
// AnimationFile::read() has accepted it, and build() relies on that.
std::unordered_map<std::string, DataPtr>& checkedFiles() {
    static std::unordered_map<std::string, DataPtr> files;
    return files;
}

// The files being built right now, outermost first.
std::vector<std::string>& openFiles() {
    static std::vector<std::string> files;
    return files;
}

// Loads under way, outermost first; the size of a load is checked once, by the outermost.
int& loadsRunning() {
    static int running = 0;
    return running;
}

// Ties the count to a scope, so it drops again when the load returns. Meanwhile the loads started
// by makeNested() see a count above 0 and skip the size check.
struct RunningLoad {
    RunningLoad() { ++loadsRunning(); }
    ~RunningLoad() { --loadsRunning(); }
};

void reportBroken(const std::string& name, const std::string& why) {
    log("animation %s: %s", name.c_str(), why.c_str());
    MissingAssets::report("animation", name);
}

DataPtr decode(const std::string& bytes, const std::string& name) {
    std::string error;
    std::optional<AnimationData> data = AnimationFile::read(bytes, error);
    if (!data) {
        reportBroken(name, error);
        return nullptr;
    }
    return std::make_shared<const AnimationData>(std::move(*data));
}

// A failed file is not cached, so the next attempt reads and reports it again. Cached data is
// const and shared by the trees built from it.
DataPtr readChecked(const std::string& name, const std::string& fullPath) {
    auto& cache = checkedFiles();
    if (auto it = cache.find(fullPath); it != cache.end()) return it->second;
    std::optional<std::string> bytes = FileUtils::readFile(fullPath);
    if (!bytes) {
        reportBroken(name, "unreadable");
        return nullptr;
    }
    DataPtr data = decode(*bytes, name);
    if (data) cache.emplace(fullPath, data);
    return data;
}

// The data gets one default node to match the one root, as the timeline's node list runs parallel
// to data->nodes. The last field is false here and true in build().
LoadedAnimation emptyAnimation(const std::string& name) {
    auto data = std::make_shared<AnimationData>();
    data->nodes.emplace_back();
    Node* root = Node::create();
    return {root, Timeline::create(std::move(data), {RefPtr<Node>(root)}, name), false};
}

// Leaves out the content size, because def.size is not applied to sprites; makeNode() and
// makeNested() set it for the other two kinds.
void applyCommon(Node* node, const AnimNode& def) {
    node->setName(def.name);
    node->setPosition(def.position);
    node->setScale(def.scale.x, def.scale.y);
    node->setRotation(def.rotation);
    node->setAnchorPoint(def.anchor);
    node->setOpacity(def.opacity);
    node->setColor(def.color);
    node->setVisible(def.visible);
    node->setCascadeOpacityEnabled((def.flags & kAnimCascadeOpacity) != 0);
    node->setCascadeColorEnabled((def.flags & kAnimCascadeColor) != 0);
}

Node* makeSprite(const AnimNode& def) {
    Sprite* sprite = Sprite::createWithSpriteFrame(AnimationLoader::findFrame(def.resource));
    sprite->setFlippedX((def.flags & kAnimFlipX) != 0);
    sprite->setFlippedY((def.flags & kAnimFlipY) != 0);
    if (def.flags & kAnimAdditive) sprite->setBlendFunc(BlendFunc::additive());
    return sprite;
}

LoadedAnimation loadFile(const std::string& fileName);

// The nested file's tree under a node of its own, its timeline running there under the action
// tag the game finds it by: the node's actionTag, else the nested file's, else the node's tag.
Node* makeNested(const AnimNode& def, std::vector<Timeline*>& nested) {
    Node* holder = Node::create();
    holder->setContentSize(def.size);
    // May come back to this function for files nested further down. A failed load still has a root
    // and a timeline, so neither is tested.
    LoadedAnimation inner = loadFile(def.resource);
    holder->addChild(inner.root);
    Timeline* timeline = inner.timeline;
    // build() has already given the timeline its own file's tag. With 7 there and a node tag of 3
    // it keeps 7; a node actionTag of 9 would replace it.
    if (def.actionTag != kAnimNoTag)
        timeline->setTag(def.actionTag);
    else if (timeline->getTag() == kAnimNoTag)
        timeline->setTag(def.tag);
    holder->runAction(timeline);
    bool loop = (def.flags & kAnimAutoplayLoop) != 0;
    if (def.autoplay == AnimAutoplay::All) timeline->playAll(loop);
    if (def.autoplay == AnimAutoplay::Named) timeline->play(def.autoplayName, loop);
    nested.push_back(timeline);
    return holder;
}

Node* makeNode(const AnimNode& def, std::vector<Timeline*>& nested) {
    Node* node = nullptr;
    switch (def.kind) {
        case AnimNodeKind::Plain:
            node = Node::create();
            node->setContentSize(def.size);
            break;
        case AnimNodeKind::Sprite:
            node = makeSprite(def);
            break;
        case AnimNodeKind::Nested:
            node = makeNested(def, nested);
            break;
    }
    applyCommon(node, def);
    return node;
}

// Makes the nodes in file order, so nodes[i] belongs to data->nodes[i], the index the tracks use.
// The data must be checked first: without a root, or with a parent that comes later, the lookups
// here would go outside the vector.
LoadedAnimation build(const DataPtr& data, const std::string& name) {
    std::vector<RefPtr<Node>> nodes;
    std::vector<Timeline*> nested;
    nodes.reserve(data->nodes.size());
    for (const AnimNode& def : data->nodes) {
        Node* node = makeNode(def, nested);
        if (def.parent < 0)
            node->setTag(def.tag);
        else
            nodes[static_cast<size_t>(def.parent)]->addChild(node, def.zOrder, def.tag);
        nodes.emplace_back(node);
    }
    // Fetched before the vector is moved into the timeline.
    Node* root = nodes[0].get();
    Timeline* timeline = Timeline::create(data, std::move(nodes), name);
    timeline->setTag(data->actionTag);
    for (Timeline* inner : nested)
        timeline->addNested(inner);
    timeline->gotoFrameAndPause(0);  // the first frame's pose until someone plays it
    return {root, timeline, true};
}

// What building a file would make, nested files counted as the loader would build them;
// stops counting once past the limits, so a file that multiplies costs no more than the limit.
class LoadSize {
public:
    // Counts this file, then each nested one, with `open` as the chain of files above. A file
    // nested twice counts twice, as its nodes are built twice. Five nodes, one of them nesting a
    // file of ten, make 15; if that file is missing, its empty root makes it 6.
    bool add(const AnimationData& data, std::vector<std::string>& open) {
        nodes_ += data.nodes.size();
        for (const AnimTrack& track : data.tracks)
            keys_ += track.keys.size();
        if (over()) return false;
        for (const AnimNode& node : data.nodes) {
            if (node.kind != AnimNodeKind::Nested) continue;
            ++nodes_;  // the nested file's own empty root, when it cannot be built
            std::string fullPath = FileUtils::instance().fullPathFor(node.resource);
            // The same tests as in loadFile(), which builds an empty animation in these cases.
            // Change both together, or the count no longer matches the build.
            if (fullPath.empty() || open.size() >= kMaxNesting ||
                std::find(open.begin(), open.end(), fullPath) != open.end())
                continue;
            DataPtr inner = peek(fullPath);
            if (!inner) continue;
            --nodes_;
            open.push_back(fullPath);
            bool fits = add(*inner, open);
            open.pop_back();
            if (!fits) return false;
        }
        return !over();
    }
private:
    bool over() const { return nodes_ > kMaxNodesPerLoad || keys_ > kMaxKeysPerLoad; }

    // The checked data, without reporting: the build that follows reports what is wrong.
    DataPtr peek(const std::string& fullPath) {
        auto& cache = checkedFiles();
        if (auto it = cache.find(fullPath); it != cache.end()) return it->second;
        // A broken file that is nested many times is read once per count.
        if (refused_.count(fullPath)) return nullptr;
        std::string error;
        std::optional<std::string> bytes = FileUtils::readFile(fullPath);
        std::optional<AnimationData> data =
            bytes ? AnimationFile::read(*bytes, error) : std::nullopt;
        if (!data) {
            refused_.insert(fullPath);
            return nullptr;
        }
        DataPtr checked = std::make_shared<const AnimationData>(std::move(*data));
        cache.emplace(fullPath, checked);
        return checked;
    }

    size_t nodes_ = 0;
    size_t keys_ = 0;
    std::unordered_set<std::string> refused_;
};

bool fitsOneLoad(const DataPtr& data, const std::string& fullPath, const std::string& name) {
    std::vector<std::string> open;
    // Data loaded from bytes has no path. loadFromBytes() doesn't enter it in openFiles() either,
    // so count and build start at the same depth.
    if (!fullPath.empty()) open.push_back(fullPath);
    LoadSize size;
    if (size.add(*data, open)) return true;
    reportBroken(name, "its nested files would make more than " + std::to_string(kMaxNodesPerLoad) +
                           " nodes or " + std::to_string(kMaxKeysPerLoad) +
                           " key frames in one load; refused");
    return false;
}

LoadedAnimation loadFile(const std::string& fileName) {
    std::string fullPath = FileUtils::instance().fullPathFor(fileName);
    if (fullPath.empty()) {
        MissingAssets::report("animation", fileName);
        return emptyAnimation(fileName);
    }
    auto& open = openFiles();
    if (std::find(open.begin(), open.end(), fullPath) != open.end()) {
        reportBroken(fileName, "nests itself");
        return emptyAnimation(fileName);
    }
    // The outermost file counts too: a chain of eight files loads, and a ninth becomes an empty
    // animation.
    if (open.size() >= kMaxNesting) {
        reportBroken(fileName, "nested more than " + std::to_string(kMaxNesting) +
                                   " files deep (in " + open.front() + ")");
        return emptyAnimation(fileName);
    }
    DataPtr data = readChecked(fileName, fullPath);
    if (!data) return emptyAnimation(fileName);
    // An inner load was already counted by the outermost one. The test has to stand before
    // RunningLoad, which raises the counter it looks at.
    if (loadsRunning() == 0 && !fitsOneLoad(data, fullPath, fileName))
        return emptyAnimation(fileName);
    RunningLoad running;
    open.push_back(fullPath);
    LoadedAnimation loaded = build(data, fileName);
    open.pop_back();
    return loaded;
}

}  // namespace

LoadedAnimation AnimationLoader::load(const std::string& fileName) {
    return loadFile(fileName);
}

LoadedAnimation AnimationLoader::loadFromBytes(const std::string& bytes, const std::string& name) {
    DataPtr data = decode(bytes, name);
    if (!data || (loadsRunning() == 0 && !fitsOneLoad(data, "", name))) return emptyAnimation(name);
    RunningLoad running;
    return build(data, name);
}

void AnimationLoader::setFrameFolderOverride(const std::string& folder) {
    frameFolder() = folder;
}

const std::string& AnimationLoader::getFrameFolderOverride() {
    return frameFolder();
}

// Puts `folder` in place of the first two parts of the name: with "x", "a/b/c.png" becomes
// "x/c.png". With a single slash the first part is dropped and no folder is added, so "a/c.png"
// gives "c.png". A name without a slash stays as it is.
std::string AnimationLoader::rewriteFrameName(const std::string& name, const std::string& folder) {
    if (folder.empty()) return name;
    size_t first = name.find('/');
    if (first == std::string::npos) return name;
    std::string rest = name.substr(first + 1);
    size_t second = rest.find('/');
    if (second == std::string::npos) return rest;
    return folder + rest.substr(second);
}

SpriteFrame* AnimationLoader::findFrame(const std::string& nameInFile) {
    return SpriteFrameCache::getInstance().getSpriteFrameByName(
        rewriteFrameName(nameInFile, frameFolder()));
}

// Later loads read their files again. Data still shared elsewhere lives on until its last holder
// lets go.
void AnimationLoader::clearCache() {
    checkedFiles().clear();
}

}  // namespace eng
