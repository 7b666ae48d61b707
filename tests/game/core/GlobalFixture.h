/*
 * Lets tests of Global build cat figures from two tiny animations and one body frame per skin. The
 * animations name their torso frame in folder 1p, while the cache holds a different frame for each
 * skin, so the frame found by torsoFrameOf shows which skin a figure was really drawn in. A test
 * sets the role with setRoleChoice, and Global works out the skin from it when asked.
 */
#pragma once

#include <string>
#include <vector>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/render/Sprite.h"
#include "game/core/GameFixture.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"

namespace globaltest {

// A cat in the shape of the role files: the body group (200) with places for a cloak (201)
// and a hair piece (202); frames are named in skin folder 1p.
inline const char* kIdleCat = R"(
animation idle_1 0 20
animation idle_2 20 40
node cat
  node body
    tag 200
    sprite torso
      frame roles/1p/body.png
    node cloak
      tag 201
    node hair
      tag 202
)";

// There are no places 201 and 202 here, so this cat has nowhere to hang a cloak or a hair piece.
inline const char* kLostCat = R"(
animation lost 0 30
node cat
  node body
    tag 200
    sprite torso
      frame roles/1p/body.png
)";

// Skins 1 to 10 come from the players' choices, 100 to 102 from computer levels 0 to 2.
inline const std::vector<int> kSkins = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 101, 102};

inline std::string bodyFrame(int skin) {
    return std::to_string(skin) + "p/body.png";
}

inline eng::SpriteFrame* torsoFrameOf(CSNode* figure) {
    auto* torso = dynamic_cast<eng::Sprite*>(
        test::findNode(figure->getRootNode(), {200, std::string("torso")}));
    return torso ? torso->getSpriteFrame() : nullptr;
}

}  // namespace globaltest

class GlobalTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Utility::setDeviceLanguage("en");
        writeAnimation("roles/anim_idle.csb", globaltest::kIdleCat);
        writeAnimation("roles/anim_lost.csb", globaltest::kLostCat);
        for (int skin : globaltest::kSkins)
            addFrame(globaltest::bodyFrame(skin));
        ValueSystem::GetInstance()->read();
        // Fetched only after GameTest::SetUp, which destroys the old instance; a pointer taken
        // earlier would dangle.
        global = Global::GetInstance();
    }
    void TearDown() override {
        Utility::setDeviceLanguage("");
        GameTest::TearDown();
    }
    void setRoleChoice(bool side, int choice) {
        ValueSystem::GetInstance()->setSecureData(
            side ? ValueSystem::kRoleOfPlayer2 : ValueSystem::kRoleOfPlayer1, choice);
    }

    Global* global = nullptr;
};
