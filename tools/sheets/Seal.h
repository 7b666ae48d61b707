#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Png.h"

namespace sheets {

using ArchiveKey = std::array<uint8_t, 16>;

// The key as the build setting writes it: 32 hex digits (surrounding white space is fine).
// The error never repeats the text, which is a secret.
std::optional<ArchiveKey> parseArchiveKey(const std::string& text, std::string& error);

// The sealed picture the engine's texture cache opens with the same key: the PNG encrypted
// with AES-128 in counter mode and checked with HMAC-SHA256. The layout is written down in
// engine/render/SEALED_PICTURES.md. The same PNG and key give the same bytes.
std::optional<std::string> sealPicture(const std::string& png, const ArchiveKey& key,
                                       std::string& error);

// Writes the picture of the sheet at `sheetPath` beside it and gives the picture's file name:
// a PNG (the sheet's name ending ".png"), or with a key the sealed picture (ending ".pawx"),
// in which case a plain PNG left there by an earlier build is removed.
std::optional<std::string> writeSheetPicture(const std::string& sheetPath, const Picture& picture,
                                             const std::optional<ArchiveKey>& key,
                                             std::string& error);

}  // namespace sheets
