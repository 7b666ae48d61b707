/*
 * Looks pictures up by name, loads them on a miss and hands out one shared Texture per full path.
 * A load goes from openFile, which reads and unseals, through accept, which turns a fault into log
 * lines and reports, to insert, which files the texture under its path with a way to read it
 * again. A prefetch reads and decodes on a worker that gets copies of the path and key, and
 * addImage collects the result, so the maps, the key and the reporting stay on the calling thread.
 */
#include "engine/render/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/store/FileUtils.h"

namespace eng {

TextureCache& TextureCache::getInstance() {
    static TextureCache* cache = new TextureCache();  // lives to the end of the process
    return *cache;
}

// An exact key wins over the search path, so pictures made in code are found without a file
// search. A name that leads nowhere comes back unchanged and then matches no entry.
std::string TextureCache::keyFor(const std::string& nameOrKey) const {
    if (textures_.count(nameOrKey)) return nameOrKey;
    std::string path = FileUtils::instance().fullPathFor(nameOrKey);
    return path.empty() ? nameOrKey : path;
}

void TextureCache::setArchiveKey(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3) {
    const uint32_t parts[4] = {k0, k1, k2, k3};
    crypto::AesKey key{};
    // Byte i comes from part i / 4, highest byte first: i = 5 takes k1 >> 16, the second byte from
    // the top of k1.
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(parts[i / 4] >> (24 - 8 * (i % 4)));
    archiveKey_ = key;
    // A file refused under the old key may fail again under the new one, and that is worth a new
    // log line.
    refusedSealed_.clear();
}

void TextureCache::clearArchiveKey() {
    archiveKey_.reset();
    refusedSealed_.clear();
}

TextureCache::Opened TextureCache::openFile(const std::string& path,
                                            std::optional<crypto::AesKey> key) {
    Opened opened;
    opened.png = FileUtils::readFile(path);
    // Whenever the fault stays kNone, png holds a value; decodeFile dereferences it on that
    // promise.
    if (opened.png && isSealedPicture(*opened.png)) {
        opened.png = key ? openSealedPicture(*opened.png, *key) : std::nullopt;
        if (!opened.png) opened.fault = Fault::kSealedShut;
    } else if (!opened.png) {
        opened.fault = Fault::kUnreadable;
    }
    return opened;
}

TextureCache::Decoded TextureCache::decodeFile(const std::string& path,
                                               std::optional<crypto::AesKey> key) {
    Decoded decoded;
    Opened opened = openFile(path, key);
    decoded.fault = opened.fault;
    if (opened.fault != Fault::kNone) return decoded;
    decoded.image = decodePng(*opened.png);
    if (decoded.image) {
        decoded.image->premultiplyAlpha();
    } else {
        decoded.fault = Fault::kUnreadable;
    }
    return decoded;
}

bool TextureCache::accept(Fault fault, const std::string& name, const std::string& path) {
    switch (fault) {
        case Fault::kNone:
            return true;
        case Fault::kUnreadable:
            log("texture: %s is not a readable PNG", path.c_str());
            return false;
        case Fault::kSealedShut:
            // The set limits the log to one line per path until the key changes, while the
            // missing-asset report goes out on every refusal.
            if (refusedSealed_.insert(path).second) {
                log(archiveKey_ ? "texture: %s is sealed and does not open with the archive key "
                                  "(wrong key or damaged file)"
                                : "texture: %s is sealed and no archive key is set",
                    path.c_str());
            }
            MissingAssets::report("texture", name);
            return false;
    }
    return false;
}

std::optional<std::string> TextureCache::loadPng(const std::string& name, const std::string& path) {
    Opened opened = openFile(path, archiveKey_);
    if (!accept(opened.fault, name, path)) return std::nullopt;
    return std::move(opened.png);
}

Texture* TextureCache::insert(Texture* texture, const std::string& name, const std::string& path) {
    texture->setPath(path);
    // The captured this stays valid because the cache is never destroyed. A reload uses whatever
    // archive key is set by then, so a sealed picture needs its key for as long as it may be read
    // again.
    texture->setReloader([this, name, path] { return loadPng(name, path); });
    textures_[path] = texture;
    return texture;
}

void TextureCache::prefetch(const std::string& name) {
    if (name.empty() || textures_.count(name)) return;
    std::string path = FileUtils::instance().fullPathFor(name);
    if (path.empty() || textures_.count(path) || prefetched_.count(path)) return;
    // The key is stored beside the future as well, so that addImage can tell whether it has
    // changed since.
    prefetched_[path] = {std::async(std::launch::async, decodeFile, path, archiveKey_),
                         archiveKey_};
}

bool TextureCache::isPrefetching(const std::string& nameOrKey) const {
    return prefetched_.count(FileUtils::instance().fullPathFor(nameOrKey)) > 0;
}

Texture* TextureCache::addImage(const std::string& name) {
    if (name.empty()) return nullptr;
    if (auto it = textures_.find(name); it != textures_.end()) return it->second;
    std::string path = FileUtils::instance().fullPathFor(name);
    if (path.empty()) {
        MissingAssets::report("texture", name);
        return nullptr;
    }
    if (auto it = textures_.find(path); it != textures_.end()) return it->second;
    if (auto ahead = prefetched_.find(path); ahead != prefetched_.end()) {
        // get() blocks until the worker is done and works only once, so the entry is erased right
        // after, even if a changed key means the result is dropped and the file read below.
        Decoded decoded = ahead->second.work.get();
        const bool sameKey = ahead->second.key == archiveKey_;
        prefetched_.erase(ahead);
        if (sameKey) {
            if (!accept(decoded.fault, name, path)) return nullptr;
            return insert(Texture::createPremultiplied(std::move(*decoded.image)), name, path);
        }
    }
    std::optional<std::string> png = loadPng(name, path);
    if (!png) return nullptr;
    // Decoded when first drawn, a band of rows at a time, straight into the driver's copy.
    Texture* texture = Texture::createFromPng(std::move(*png), nullptr);
    if (!texture) {
        accept(Fault::kUnreadable, name, path);
        return nullptr;
    }
    return insert(texture, name, path);
}

Texture* TextureCache::addImage(const Image& straightAlpha, const std::string& key) {
    Texture* texture = Texture::create(straightAlpha);
    texture->setPath(key);
    textures_[key] = texture;
    return texture;
}

Texture* TextureCache::getTextureForKey(const std::string& nameOrKey) const {
    auto it = textures_.find(keyFor(nameOrKey));
    return it == textures_.end() ? nullptr : it->second.get();
}

size_t TextureCache::removeUnusedTextures() {
    size_t removed = 0;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second->referenceCount() == 1) {
            it = textures_.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

// Only the cache's reference goes: holders elsewhere keep the texture, and the next addImage of
// that picture makes a second one.
void TextureCache::removeTexture(Texture* texture) {
    for (auto it = textures_.begin(); it != textures_.end(); ++it) {
        if (it->second.get() == texture) {
            textures_.erase(it);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& nameOrKey) {
    textures_.erase(keyFor(nameOrKey));
}

void TextureCache::removeAllTextures() {
    textures_.clear();
    prefetched_.clear();  // waits for the workers still reading
}

}  // namespace eng
