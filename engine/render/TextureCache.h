#pragma once

#include <cstdint>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/base/Ref.h"
#include "engine/crypto/Crypto.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"

namespace eng {

// Loads each picture once. Textures are keyed by their full path (or by the key a made-up
// picture was given); the cache holds one reference, so a texture that only the cache holds
// is unused and goes on removeUnusedTextures().
//
// Files may be plain PNGs or sealed pictures (see Image.h); the sealed ones need the archive
// key. Without it, or with the wrong one, a sealed file gives null, one log line saying why
// and a missing-asset report ("texture").
class TextureCache {
public:
    static TextureCache& getInstance();

    // The 128-bit key of the sealed pictures as four 32-bit parts, most significant first:
    // the key's bytes are k0's four bytes high to low, then k1's, k2's and k3's. Set it before
    // the first sealed picture loads; textures already loaded stay as they are.
    void setArchiveKey(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3);
    void clearArchiveKey();
    bool hasArchiveKey() const { return archiveKey_.has_value(); }

    // Finds the picture along the search path and loads it, or returns the loaded one.
    // A missing file is reported ("texture") and gives null; a damaged one gives null.
    Texture* addImage(const std::string& name);
    // Starts reading and decoding a picture file on a worker thread, so that its pixels are
    // ready by the time addImage asks for them (the launch reads the splash picture while the
    // driver starts). addImage then takes them, waiting if the worker is not done yet, and
    // logs and reports exactly as it does for a file it reads itself (a picture read ahead
    // with another archive key than the one set by then is read again). Does nothing for a
    // picture loaded or on its way, or for a name that leads to no file.
    void prefetch(const std::string& name);
    bool isPrefetching(const std::string& nameOrKey) const;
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
    enum class Fault { kNone, kUnreadable, kSealedShut };
    // What reading a picture file gave, before anything is logged about it.
    struct Opened {
        std::optional<std::string> png;  // the PNG bytes, opened if sealed
        Fault fault = Fault::kNone;
    };
    struct Decoded {
        std::optional<Image> image;  // premultiplied
        Fault fault = Fault::kNone;
    };

    TextureCache() = default;
    std::string keyFor(const std::string& nameOrKey) const;
    // These two touch nothing of the cache: prefetching runs them on a worker thread.
    static Opened openFile(const std::string& path, std::optional<crypto::AesKey> key);
    static Decoded decodeFile(const std::string& path, std::optional<crypto::AesKey> key);
    // The picture's PNG bytes, saying what went wrong, if anything, as loading does.
    std::optional<std::string> loadPng(const std::string& name, const std::string& path);
    // Says what went wrong, if anything; true when nothing did.
    bool accept(Fault fault, const std::string& name, const std::string& path);
    Texture* insert(Texture* texture, const std::string& name, const std::string& path);

    std::unordered_map<std::string, RefPtr<Texture>> textures_;
    struct Prefetch {
        std::future<Decoded> work;
        std::optional<crypto::AesKey> key;  // the archive key it opens sealed files with
    };
    std::unordered_map<std::string, Prefetch> prefetched_;  // by full path
    std::optional<crypto::AesKey> archiveKey_;
    std::set<std::string> refusedSealed_;  // told once per file and key
};

}  // namespace eng
