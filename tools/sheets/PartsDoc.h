#pragma once

#include <string>

namespace sheets {

// The table of role parts for the animation author: each frame's size, where its box sits
// in the figure, the pivot where it joins, and the anchor and position that put it there
// in the engine (y up). Read from roles/parts.txt and the part pictures beside it. Extra
// pictures of one kind ("cloak_picture" -> extras/cloak_*.svg) must share one box.
bool partsTable(const std::string& partsPath, std::string& table, std::string& error);

// The table as it stands in a document, between its two marker lines.
constexpr const char* kPartsTableStart = "<!-- parts table: made by paw_sheets parts-doc -->";
constexpr const char* kPartsTableEnd = "<!-- end of parts table -->";
bool tableInDocument(const std::string& document, std::string& table);

}  // namespace sheets
