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

Texture* TextureCache::addImage(const std::string& name) {
    if (name.empty()) return nullptr;
    if (auto it = textures_.find(name); it != textures_.end()) return it->second;
    std::string path = FileUtils::instance().fullPathFor(name);
    if (path.empty()) {
        MissingAssets::report("texture", name);
        return nullptr;
    }
    if (auto it = textures_.find(path); it != textures_.end()) return it->second;
    auto image = readPng(path);
    if (!image) {
        log("texture: %s is not a readable PNG", path.c_str());
        return nullptr;
    }
    Texture* texture = Texture::create(std::move(*image));
    texture->setPath(path);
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
