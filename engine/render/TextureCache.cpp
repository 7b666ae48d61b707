#include "engine/render/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/store/FileUtils.h"

namespace eng {

TextureCache& TextureCache::getInstance() {
    static TextureCache* cache = new TextureCache();  // lives to the end of the process
    return *cache;
}

std::string TextureCache::keyFor(const std::string& nameOrKey) const {
    if (textures_.count(nameOrKey)) return nameOrKey;
    std::string path = FileUtils::instance().fullPathFor(nameOrKey);
    return path.empty() ? nameOrKey : path;
}

void TextureCache::setArchiveKey(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3) {
    const uint32_t parts[4] = {k0, k1, k2, k3};
    crypto::AesKey key{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(parts[i / 4] >> (24 - 8 * (i % 4)));
    archiveKey_ = key;
    refusedSealed_.clear();
}

void TextureCache::clearArchiveKey() {
    archiveKey_.reset();
    refusedSealed_.clear();
}

TextureCache::Decoded TextureCache::decodeFile(const std::string& path,
                                               std::optional<crypto::AesKey> key,
                                               bool premultiply) {
    Decoded decoded;
    auto bytes = FileUtils::readFile(path);
    if (bytes && isSealedPicture(*bytes)) {
        bytes = key ? openSealedPicture(*bytes, *key) : std::nullopt;
        if (!bytes) {
            decoded.fault = Decoded::Fault::kSealedShut;
            return decoded;
        }
    }
    decoded.image = bytes ? decodePng(*bytes) : std::nullopt;
    if (!decoded.image) {
        decoded.fault = Decoded::Fault::kUnreadable;
    } else if (premultiply) {
        decoded.image->premultiplyAlpha();
    }
    return decoded;
}

std::optional<Image> TextureCache::accept(Decoded decoded, const std::string& name,
                                          const std::string& path) {
    switch (decoded.fault) {
        case Decoded::Fault::kNone:
            break;
        case Decoded::Fault::kUnreadable:
            log("texture: %s is not a readable PNG", path.c_str());
            break;
        case Decoded::Fault::kSealedShut:
            if (refusedSealed_.insert(path).second) {
                log(archiveKey_ ? "texture: %s is sealed and does not open with the archive key "
                                  "(wrong key or damaged file)"
                                : "texture: %s is sealed and no archive key is set",
                    path.c_str());
            }
            MissingAssets::report("texture", name);
            break;
    }
    return std::move(decoded.image);
}

std::optional<Image> TextureCache::loadPicture(const std::string& name, const std::string& path) {
    return accept(decodeFile(path, archiveKey_, false), name, path);
}

Texture* TextureCache::insert(Texture* texture, const std::string& name, const std::string& path) {
    texture->setPath(path);
    texture->setReloader([this, name, path] { return loadPicture(name, path); });
    textures_[path] = texture;
    return texture;
}

void TextureCache::prefetch(const std::string& name) {
    if (name.empty() || textures_.count(name)) return;
    std::string path = FileUtils::instance().fullPathFor(name);
    if (path.empty() || textures_.count(path) || prefetched_.count(path)) return;
    prefetched_[path] = {std::async(std::launch::async, decodeFile, path, archiveKey_, true),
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
        Decoded decoded = ahead->second.work.get();
        const bool sameKey = ahead->second.key == archiveKey_;
        prefetched_.erase(ahead);
        if (sameKey) {
            auto image = accept(std::move(decoded), name, path);
            if (!image) return nullptr;
            return insert(Texture::createPremultiplied(std::move(*image)), name, path);
        }
    }
    auto image = loadPicture(name, path);
    if (!image) return nullptr;
    return insert(Texture::create(std::move(*image)), name, path);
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
