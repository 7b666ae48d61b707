// PNG files through libpng. Writing uses fixed settings and no time stamp, so the same
// pixels always give the same bytes.
#pragma once

#include <optional>
#include <string>

#include "AtlasPainter.h"

namespace fonts {

bool writePng(const Picture& picture, const std::string& path, std::string& error);
std::optional<Picture> readPng(const std::string& path, std::string& error);
// The encoded bytes, for comparing two paintings.
std::optional<std::string> encodePng(const Picture& picture);

}  // namespace fonts
