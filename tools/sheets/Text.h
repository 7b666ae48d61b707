#pragma once

#include <optional>
#include <string>

namespace sheets {

std::optional<std::string> readTextFile(const std::string& path);
// Writes beside the target and renames, so a failed run never leaves half a file.
bool writeTextFile(const std::string& path, const std::string& text);

}  // namespace sheets
