#pragma once

#include <vector>

#include "engine/menu/MenuItem.h"
#include "engine/render/ParticleSystem.h"

// The game's button: one picture with press feedback chosen by bits (darken, grow, sink),
// an optional caption that shrinks to fit, and an optional particle effect on top.
// The picture stands by its centre at the centre of the button; the button takes its size.
class MenuItemSpritePro : public eng::MenuItemSprite {
public:
    static constexpr int kEffectDarken = 1;  // grey (150, 150, 150) while pressed
    static constexpr int kEffectGrow = 2;    // 1.1 times the base scale while pressed
    static constexpr int kEffectSink = 4;    // pressDepth points lower while pressed
    // The running grow and sink are found by these, so that a new press can stop them.
    static constexpr int kGrowActionTag = 7301;
    static constexpr int kSinkActionTag = 7302;

    static MenuItemSpritePro* create(eng::Node* picture, const Callback& callback = nullptr);
    bool initWithPicture(eng::Node* picture, const Callback& callback);

    eng::Node* getPicture() const { return getNormalImage(); }

    void selected() override;
    void unselected() override;

    // Replaces the caption (null: none) and centres it; a caption wider than the picture
    // less 32 points (times the button's x scale) is scaled down to exactly that width.
    void setLabel(eng::Node* label);
    eng::Node* getLabel() const { return label_.get(); }
    // Replaces the particle effect (null: none), centred on the picture.
    void setParticle(eng::ParticleSystem* particle);
    eng::ParticleSystem* getParticle() const { return particle_.get(); }

    void setEffectFlags(int flags) { effectFlags_ = flags; }
    int getEffectFlags() const { return effectFlags_; }
    void setPressDepth(int points) { pressDepth_ = points; }
    int getPressDepth() const { return pressDepth_; }
    // What the press feedback returns to. The grow and sink take them from the button when a
    // press starts with nothing running.
    void setBaseScale(float scale) { baseScale_ = scale; }
    float getBaseScale() const { return baseScale_; }
    void setBasePos(const eng::Vec2& position) { basePos_ = position; }
    const eng::Vec2& getBasePos() const { return basePos_; }
    void setBaseColor(const eng::Color3B& color) { baseColor_ = color; }
    const eng::Color3B& getBaseColor() const { return baseColor_; }
    // Extra nodes (icons on the picture, say) that darken and brighten with the picture.
    void addTintNode(eng::Node* node);
    const std::vector<eng::RefPtr<eng::Node>>& getTintNodes() const { return tintNodes_; }

protected:
    MenuItemSpritePro() = default;

private:
    void tintPressed(bool pressed);
    void startGrow();
    void startSink();

    int effectFlags_ = kEffectDarken;
    int pressDepth_ = 55;
    float baseScale_ = 1;
    eng::Vec2 basePos_;
    eng::Color3B baseColor_ = eng::Color3B::white();
    std::vector<eng::RefPtr<eng::Node>> tintNodes_;
    eng::RefPtr<eng::Node> label_;
    eng::RefPtr<eng::ParticleSystem> particle_;
};
