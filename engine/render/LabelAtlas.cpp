/*
 * Draws text as a row of quads cut from a grid of equal cells in one texture. Measuring and
 * drawing both ask hasCell about each byte of the text, which keeps the content width equal to the
 * room the quads take. Cells are measured in texture pixels and drawn at the same number of node
 * units.
 */
#include "engine/render/LabelAtlas.h"

#include "engine/render/TextureCache.h"

namespace eng {

LabelAtlas::LabelAtlas() {
    setAnchorPoint({0, 0});
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& atlasFile, int cellWidth,
                               int cellHeight, char firstChar) {
    return createWithTexture(text, TextureCache::getInstance().addImage(atlasFile), cellWidth,
                             cellHeight, firstChar);
}

LabelAtlas* LabelAtlas::createWithTexture(const std::string& text, Texture* atlas, int cellWidth,
                                          int cellHeight, char firstChar) {
    auto* label = new LabelAtlas();
    label->atlas_ = atlas;
    // At least 1, since the column and row counts divide by these.
    label->cellWidth_ = cellWidth > 0 ? cellWidth : 1;
    label->cellHeight_ = cellHeight > 0 ? cellHeight : 1;
    label->firstChar_ = static_cast<unsigned char>(firstChar);
    label->text_ = text;
    // Must come after the atlas, cell size and first character are set, because measuring reads
    // them all.
    label->setString(text);
    return autoreleased(label);
}

bool LabelAtlas::hasCell(char c) const {
    if (!atlas_) return false;
    int columns = atlas_->getPixelsWide() / cellWidth_;
    int rows = atlas_->getPixelsHigh() / cellHeight_;
    // Going through unsigned char keeps codes above 127 from turning negative. With ten cells
    // starting at '0', '7' gives 7, ':' gives 10 and has no cell, and a space gives -16.
    int index = static_cast<unsigned char>(c) - firstChar_;
    return index >= 0 && index < columns * rows;
}

void LabelAtlas::setString(const std::string& text) {
    text_ = text;
    int shown = 0;
    for (char c : text_)
        if (hasCell(c)) ++shown;
    setContentSize({static_cast<float>(shown * cellWidth_), static_cast<float>(cellHeight_)});
}

void LabelAtlas::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!atlas_ || getDisplayedOpacity() == 0) return;
    int columns = atlas_->getPixelsWide() / cellWidth_;
    auto tw = static_cast<float>(atlas_->getPixelsWide());
    auto th = static_cast<float>(atlas_->getPixelsHigh());
    Color4B color = premultipliedColor(getDisplayedColor(), getDisplayedOpacity());
    float x = 0;
    auto cw = static_cast<float>(cellWidth_), ch = static_cast<float>(cellHeight_);
    for (char c : text_) {
        // Also guards the division below: an atlas narrower than one cell has 0 columns, and then
        // no character has a cell.
        if (!hasCell(c)) continue;
        int index = static_cast<unsigned char>(c) - firstChar_;
        // With 10 columns, index 13 is column 3 of row 1.
        float u = static_cast<float>(index % columns) * cw,
              v = static_cast<float>(index / columns) * ch;
        Vertex quad[4];
        setQuadPositions(quad, nodeToWorld, {x, 0, cw, ch});
        setQuadTexCoords(quad, u / tw, v / th, (u + cw) / tw, (v + ch) / th);
        setQuadColor(quad, color);
        renderer.drawQuad(atlas_.get(), quad, BlendFunc::normal());
        x += cw;
    }
}

}  // namespace eng
