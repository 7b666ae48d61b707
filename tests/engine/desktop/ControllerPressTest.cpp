#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "Controllers.h"

namespace {

// What counts as a player picking up a controller: a button going down or a stick pushed as
// far as presses a direction. Letting go, a stick resting near its middle and a controller
// plugged in do not (a controller on the desk must not take the keyboard's hints away).
TEST(ControllerPress, ButtonsAndSticksPushedFarPressTheRestDoesNot) {
    struct Case {
        const char* what;
        Uint32 type;
        Sint16 axisValue;
        bool isPress;
    };
    const Case cases[] = {
        {"button down", SDL_CONTROLLERBUTTONDOWN, 0, true},
        {"button up", SDL_CONTROLLERBUTTONUP, 0, false},
        {"stick pushed left", SDL_CONTROLLERAXISMOTION, -Controllers::kStickPress, true},
        {"stick pushed right", SDL_CONTROLLERAXISMOTION, 32767, true},
        {"stick resting near the middle", SDL_CONTROLLERAXISMOTION, 3000, false},
        {"stick just short", SDL_CONTROLLERAXISMOTION, Controllers::kStickPress - 1, false},
        {"controller plugged in", SDL_CONTROLLERDEVICEADDED, 0, false},
        {"a key", SDL_KEYDOWN, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Event event;
        SDL_zero(event);
        event.type = c.type;
        if (c.type == SDL_CONTROLLERAXISMOTION) event.caxis.value = c.axisValue;
        EXPECT_EQ(Controllers::isPress(event), c.isPress);
    }
}

}  // namespace
