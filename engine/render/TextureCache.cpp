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

std::optional<Image> TextureCache::loadPicture(const std::string& name, const std::string& path) {
    auto bytes = FileUtils::readFile(path);
    if (bytes && isSealedPicture(*bytes)) {
        bytes = openSealed(*bytes, name, path);
        if (!bytes) return std::nullopt;
    }
    auto image = bytes ? decodePng(*bytes) : std::nullopt;
    if (!image) log("texture: %s is not a readable PNG", path.c_str());
    return image;
}

std::optional<std::string> TextureCache::openSealed(const std::string& sealed,
                                                    const std::string& name,
                                                    const std::string& path) {
    auto png = archiveKey_ ? openSealedPicture(sealed, *archiveKey_) : std::nullopt;
    if (png) return png;
    if (refusedSealed_.insert(path).second) {
        log(archiveKey_ ? "texture: %s is sealed and does not open with the archive key (wrong "
                          "key or damaged file)"
                        : "texture: %s is sealed and no archive key is set",
            path.c_str());
    }
    MissingAssets::report("texture", name);
    return std::nullopt;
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
    auto image = loadPicture(name, path);
    if (!image) return nullptr;
    Texture* texture = Texture::create(std::move(*image));
    texture->setPath(path);
    texture->setReloader([this, name, path] { return loadPicture(name, path); });
    textures_[path] = texture;
    return texture;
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
}

}  // namespace eng
