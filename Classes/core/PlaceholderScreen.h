#pragma once

#include <functional>
#include <string>

#include "core/BaseScene.h"

// Stands in for a screen that is not built yet: its name and a line under it on a warm
// gradient, so a screenshot says at once where the game is. A tap anywhere runs the action,
// if one is given.
class PlaceholderScreen : public BaseScene {
public:
    static constexpr int kTitleTag = 1;
    static constexpr int kSubtitleTag = 2;

    static PlaceholderScreen* create(const std::string& title, const std::string& subtitle,
                                     std::function<void()> onTap = nullptr);

protected:
    PlaceholderScreen() = default;
    bool initWithText(const std::string& title, const std::string& subtitle,
                      std::function<void()> onTap);

private:
    std::function<void()> onTap_;
};
