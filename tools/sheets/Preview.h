#pragma once

#include <string>
#include <vector>

namespace sheets {

struct PreviewRequest {
    std::string partsText;  // roles/parts.txt
    std::string posesText;  // roles/poses.txt
    std::string workDir;    // holds <skin>/sheet.png and <skin>/layout.txt
    std::vector<std::string> skins;
    double scale = 0.5;
    // When set: only this pose, on a clear background without labels (one figure for
    // another picture to use).
    std::string onlyPose;
};

// An SVG that shows every skin (columns) in every pose (rows), built from the skins'
// rasterised pictures, each part placed at its box and turned about its pivot. Written into
// workDir, since it refers to the pictures there.
bool writePreview(const PreviewRequest& request, const std::string& outPath, std::string& error);

}  // namespace sheets
