#pragma once

#include <string>

#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace eng {

// Text from a picture of fixed-size cells: cell 0 shows `firstChar`, the next cell the next
// character code, row by row. Characters without a cell draw nothing and take no room.
// The content size is (cells shown x cell width, cell height).
class LabelAtlas : public Node {
public:
    static LabelAtlas* create(const std::string& text, const std::string& atlasFile, int cellWidth,
                              int cellHeight, char firstChar);
    static LabelAtlas* createWithTexture(const std::string& text, Texture* atlas, int cellWidth,
                                         int cellHeight, char firstChar);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // Whether the atlas has a cell for the character.
    bool hasCell(char c) const;

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    LabelAtlas();

private:
    std::string text_;
    RefPtr<Texture> atlas_;
    int cellWidth_ = 0, cellHeight_ = 0;
    int firstChar_ = 0;
};

}  // namespace eng
