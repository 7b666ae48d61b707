#pragma once

#include <string>
#include <unordered_map>

#include "engine/base/Ref.h"
#include "engine/render/Texture.h"

namespace eng {

// Loads each picture once. Textures are keyed by their full path (or by the key a made-up
// picture was given); the cache holds one reference, so a texture that only the cache holds
// is unused and goes on removeUnusedTextures().
class TextureCache {
public:
    static TextureCache& getInstance();

    // Finds the picture along the search path and loads it, or returns the loaded one.
    // A missing file is reported ("texture") and gives null; so does a damaged one.
    Texture* addImage(const std::string& name);
    // Registers a picture made in code under a key.
    Texture* addImage(const Image& straightAlpha, const std::string& key);
    Texture* getTextureForKey(const std::string& nameOrKey) const;

    // Drops textures nothing else holds; returns how many went.
    size_t removeUnusedTextures();
    void removeTexture(Texture* texture);
    void removeTextureForKey(const std::string& nameOrKey);
    void removeAllTextures();
    size_t getTextureCount() const { return textures_.size(); }

private:
    TextureCache() = default;
    std::string keyFor(const std::string& nameOrKey) const;

    std::unordered_map<std::string, RefPtr<Texture>> textures_;
};

}  // namespace eng
