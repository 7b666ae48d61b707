#pragma once

namespace eng {
class Scene;
}

// What the window shows until the game's own first scene is wired in: the game's name on
// a warm gradient, so a screenshot is clearly the game and clearly not blank.
eng::Scene* createPlaceholderScene();
