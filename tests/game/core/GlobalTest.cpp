/*
 * Covers the rest of Global: the game registry, match history, stored values, strings, start-up
 * and per-match loading, label fonts, shared actions and the star burst. Data files are written
 * first, then Global is asked to load, and the result is read from its public fields, the sprite
 * frame cache, the search path or the log. Start-up loading runs on a timer, so its test moves
 * time on one tick at a time. Loading for a match follows curGameMacro, which must be set before
 * loadRes; endGame takes the match's sheets and folder away again.
 */
#include <cctype>
#include <climits>
#include <cstdio>

#include "Controls/CSNode.h"
#include "core/BaseScene.h"
#include "core/BuildSettings.h"
#include "core/Global.h"
#include "core/SceneAP.h"
#include "core/ScreenFactory.h"
#include "engine/base/Log.h"
#include "engine/director/Transition.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "game/core/GlobalFixture.h"
#include "games/hockey/HockeyGame.h"
#include "games/mole/MoleGame.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"

// --- registry and match parameters -------------------------------------------------------------

TEST_F(GlobalTest, RegistryNamesStoreIdsAndFolders) {
    struct Case {
        int macro;
        const char* name;
        int storeId;
    };
    // Macro 13 has a name but is no game. Numbers outside the table, such as 14 and -1, give an
    // empty name and store id 2, the same id as "rocket" and "random".
    const Case cases[] = {
        {0, "stick", 5},     {1, "baseball", 10}, {2, "race", 6},       {3, "rocket", 2},
        {4, "hockey", 4},    {5, "marine", 7},    {6, "butterfly", 3},  {7, "wire", 9},
        {8, "icecream", 11}, {9, "curling", 8},   {10, "platform", 12}, {11, "crazyhit", 13},
        {12, "mole", 14},    {13, "random", 2},   {14, "", 2},          {-1, "", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Global::chooseGameNameByGameMacro(c.macro), c.name) << c.macro;
        EXPECT_EQ(Global::getGDIndexByGameMacro(c.macro), c.storeId) << c.macro;
    }
    EXPECT_EQ(Global::getGameMacroByName("mole"), 12);
    EXPECT_EQ(Global::getGameMacroByName("random"), -1) << "not a game";
    global->curGameMacro = MoleGame::kMacro;
    EXPECT_EQ(global->getGameSpecFolder(), "pawtumble/mole");
    screens::hideGame(MoleGame::kMacro);
    EXPECT_EQ(global->genGameScene(), nullptr) << "a game that is not built has no scene";
    // The builders are put back so that the null scene below comes from macro 13 itself and not
    // from the game hidden above.
    screens::resetBuilders();
    global->curGameMacro = 13;
    EXPECT_EQ(global->genGameScene(), nullptr) << "the random entry is not a game";
}

TEST_F(GlobalTest, MatchHistoryTakesTwoPlayerMatchesOnly) {
    global->curGameMacro = HockeyGame::kMacro;
    global->topScore = 5;
    global->bottomScore = 3;
    global->singleMode = false;
    global->pushCurGamePara();
    ASSERT_EQ(global->matchHistory.size(), 1u);
    EXPECT_EQ(global->matchHistory[0].topScore, 5);
    EXPECT_EQ(global->matchHistory[0].bottomScore, 3);
    EXPECT_EQ(global->matchHistory[0].gameMacro, 4);

    // The same scores are pushed again with singleMode set, and the history stays at one entry.
    global->singleMode = true;
    global->pushCurGamePara();
    EXPECT_EQ(global->matchHistory.size(), 1u);
}

TEST_F(GlobalTest, SecureValuesNeverGoBelowZeroOrWrapRound) {
    ValueSystem* store = ValueSystem::GetInstance();
    ASSERT_EQ(store->getSecureData(ValueSystem::kCredits), ValueSystem::kFirstCredits);
    // 300 - 500 stops at 0, and the shortfall is not remembered: adding 800 next gives 800, not
    // 600. Adding INT_MAX to that would overflow an int, so the sum stops at INT_MAX.
    global->addValueToSecureData(ValueSystem::kCredits, -500);
    EXPECT_EQ(store->getSecureData(ValueSystem::kCredits), 0);
    global->addValueToSecureData(ValueSystem::kCredits, 800);
    EXPECT_EQ(store->getSecureData(ValueSystem::kCredits), 800);
    global->addValueToSecureData(ValueSystem::kCredits, INT_MAX);
    EXPECT_EQ(store->getSecureData(ValueSystem::kCredits), INT_MAX);
}

// --- strings -----------------------------------------------------------------------------------

TEST_F(GlobalTest, StringsFileLines) {
    struct Case {
        std::string line;
        const char* key;  // null: the line holds no entry
        const char* text;
    };
    // The "Long" row keeps the raw pointer from c_str(), so this string must stay alive and
    // unchanged until the last check. Its 3000 characters would show a line cut to a shorter
    // length.
    const std::string longText(3000, 'x');
    // Blanks around the key and the text are dropped, "<br>" becomes a line break and only the
    // first "=" splits the line, so "Two=a=b" gives "a=b". A line with no key or no text makes no
    // entry. Both "Twice" rows expect "second", because the checks come after the whole file is
    // read and the later line wins.
    const std::vector<Case> cases = {
        {"  Title_Rate =  Rate us<br>now   ", "Title_Rate", "Rate us\nnow"},
        {"Two=a=b", "Two", "a=b"},
        {"=starts with equals", nullptr, nullptr},
        {"EndsRightAfter=", nullptr, nullptr},
        {"OnlyBlanks =   ", nullptr, nullptr},
        {"no equals sign here", nullptr, nullptr},
        {"# a comment", nullptr, nullptr},
        {"Windows=line end\r", "Windows", "line end"},
        {"Long=" + longText, "Long", longText.c_str()},
        {"Twice=first", "Twice", "second"},
        {"Twice=second", "Twice", "second"},
    };
    std::string file;
    size_t entries = 0;
    for (const Case& c : cases)
        file += c.line + "\n";
    writeData("strings_en", file);
    global->loadStrings();

    for (const Case& c : cases) {
        if (!c.key) continue;
        ++entries;
        ASSERT_TRUE(global->stringTable.count(c.key)) << c.line;
        EXPECT_EQ(global->stringTable.at(c.key), c.text) << c.line;
    }
    // Six rows have a key and two of them share "Twice", so the table holds five entries.
    EXPECT_EQ(global->stringTable.size(), entries - 1) << "the repeated key is one entry";
    EXPECT_EQ(global->getString("Two"), "a=b");
}

TEST_F(GlobalTest, StringsFollowTheLanguageAndMissingOnesShowTheirKey) {
    writeData("strings", "Title_Settings=设置\n");
    writeData("strings_en", "Title_Settings=Settings\n");
    // Only the language part of the code matters here: "zh_CN" reads "strings" and "en_GB" reads
    // "strings_en". The table is loaded again after each change of language.
    Utility::setDeviceLanguage("zh_CN");
    global->loadStrings();
    EXPECT_EQ(global->getString("Title_Settings"), "设置");
    Utility::setDeviceLanguage("en_GB");
    global->loadStrings();
    EXPECT_EQ(global->getString("Title_Settings"), "Settings");

    test::LogCapture log;
    // A missing key comes back as its own text and is logged, so a gap in the file shows on screen
    // without stopping the game.
    EXPECT_EQ(global->getString("Title_Nothing"), "Title_Nothing");
    EXPECT_TRUE(log.contains("missing: string Title_Nothing"));
}

TEST_F(GlobalTest, MissingStringsFileLeavesTheTableEmpty) {
    writeData("strings_en", "Old=kept from before\n");
    global->loadStrings();
    ASSERT_FALSE(global->stringTable.empty());
    // The path is joined without a separator, so dataRoot() has to end with "/".
    std::remove((dataRoot() + "pawtumble/strings_en").c_str());

    test::LogCapture log;
    global->loadStrings();
    EXPECT_TRUE(global->stringTable.empty()) << "no stale copy is read";
    EXPECT_EQ(global->getString("Old"), "Old");
    EXPECT_TRUE(log.contains("missing: file strings_en"));
}

// --- loading -----------------------------------------------------------------------------------

TEST_F(GlobalTest, LoadingRunsOneStepEveryTenthOfASecond) {
    // The fixture has already read the store. Removing its file and clearing the values in memory
    // makes this a first start, so the 300 credits below must come from loading step 0.
    std::remove((writableDir() + ValueSystem::kFileName).c_str());
    ValueSystem::GetInstance()->clearData();
    writeData("strings_en", "Intro_Single=Single Player\n");
    writeSheet("roles/roles.pv.plist", {"1p/cloak.png"});
    test::LogCapture log;
    global->preLoadRes();
    // The roles sheet is there as soon as preLoadRes returns, before the first tick.
    EXPECT_TRUE(eng::SpriteFrameCache::getInstance().isSheetLoaded("roles/roles.pv.plist"));

    step(1, 0.1f);  // step 0: the progress store
    EXPECT_EQ(ValueSystem::GetInstance()->getSecureData(ValueSystem::kCredits), 300);
    step(1, 0.1f);  // step 1: nothing
    EXPECT_TRUE(global->stringTable.empty());
    step(1, 0.1f);  // step 2: strings
    EXPECT_TRUE(log.contains("loadingpro 2"));
    EXPECT_EQ(global->getString("Intro_Single"), "Single Player");
    EXPECT_FALSE(log.contains("loadingpro 3"));
    step(1, 0.1f);  // step 3: sounds
    EXPECT_TRUE(log.contains("loadingpro 3"));
    EXPECT_FALSE(global->loadingDone);
    // The steps are numbered from 0, so the fourth tick runs step 3. It takes one more tick to set
    // loadingDone, which leaves the counter at 5.
    step(1, 0.1f);  // the fifth tick
    EXPECT_TRUE(global->loadingDone);
    EXPECT_EQ(global->loadingStep, 5);
    step(5, 0.1f);
    EXPECT_EQ(global->loadingStep, 5) << "the schedule is gone";

    // A second call starts no new schedule once loading is done: after three more ticks the
    // counter is still 5.
    global->preLoadRes();
    step(3, 0.1f);
    EXPECT_EQ(global->loadingStep, 5) << "loading runs once";
}

TEST_F(GlobalTest, TextureKeyComesFromTheBuildSettingInFourParts) {
    const std::array<uint32_t, 4> parts = Global::getTextureKeyParts();
    char hex[40];
    // Each part is padded to eight digits, as leading zeros would otherwise be lost and the text
    // come out shorter. Four parts make 32 characters and a terminator, which fit in the 40.
    std::snprintf(hex, sizeof hex, "%08x%08x%08x%08x", parts[0], parts[1], parts[2], parts[3]);
    std::string expected = build::kTextureKeyHex;
    // The setting may be written in capitals while %x prints small letters. The cast to unsigned
    // char is needed because tolower is undefined for negative values.
    for (char& c : expected)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(hex, expected);
}

TEST_F(GlobalTest, PerMatchLoadingAddsTheGameFolderAndSheetsAndEndGameDropsThem) {
    // Each sheet exists in one folder only: "sprite.pv.plist" in the shared one and
    // "ingame/sprite.pv.plist" in the game's. Finding both frames shows that loadRes asks for both
    // names and that the search goes on to the second folder.
    writeSheet("sprite.pv.plist", {"shared.png"});
    writeSheet("mole/ingame/sprite.pv.plist", {"mole_hole.png"});
    global->curGameMacro = 12;
    global->loadRes();
    EXPECT_EQ(searchPaths(), (std::vector<std::string>{"pawtumble", "pawtumble/mole"}));
    auto& frames = eng::SpriteFrameCache::getInstance();
    EXPECT_TRUE(frames.hasSpriteFrame("shared.png")) << "the shared folder comes first";
    EXPECT_TRUE(frames.hasSpriteFrame("mole_hole.png")) << "the game's folder fills in";
    EXPECT_EQ(global->getRoleDepot(false).size(), Global::kDepotSize);

    // Leaving the match undoes both parts of loadRes: the frames of both sheets go, and the search
    // path is back to the shared folder.
    global->endGame(false);
    EXPECT_FALSE(frames.hasSpriteFrame("shared.png"));
    EXPECT_FALSE(frames.hasSpriteFrame("mole_hole.png"));
    EXPECT_EQ(searchPaths(), (std::vector<std::string>{"pawtumble"}));
}

// On a Chinese device the in-game words show their Chinese pictures under the English names;
// those names belong to no sheet, and must not keep the in-game sheet's picture alive once the
// match is left.
TEST_F(GlobalTest, TheWordsInTheDeviceLanguageGoWithTheInGameSheet) {
    writeSheet("ingame/sprite.pv.plist", {"ingame_txt_ready.png", "ingame_txt_ready_cn.png"});
    writeSheet("mole/sprite.pv.plist", {"mole_hole.png"});
    // The language is set before loadRes, since that is where the English names are pointed at the
    // Chinese frames.
    Utility::setDeviceLanguage("zh_CN");
    scene();  // the start screen, say
    global->curGameMacro = 12;
    global->loadRes();
    auto& frames = eng::SpriteFrameCache::getInstance();
    ASSERT_TRUE(frames.hasSpriteFrame("ingame_txt_ready.png"));
    // The English name gives the very same frame object as the "_cn" name, so one frame is held
    // under two names. Both have to be dropped before the picture can go.
    EXPECT_EQ(frames.getSpriteFrameByName("ingame_txt_ready.png"),
              frames.getSpriteFrameByName("ingame_txt_ready_cn.png"));

    global->endGame(false);
    Utility::setDeviceLanguage("en_GB");
    EXPECT_FALSE(frames.hasSpriteFrame("ingame_txt_ready.png"));
    // The names are gone as soon as endGame returns. The texture is looked for two frames later,
    // when the screen has had time to be replaced.
    step(2);
    EXPECT_EQ(eng::TextureCache::getInstance().getTextureForKey("ingame/sprite.pv.png"), nullptr)
        << "the picture went with the screen that drew it";
}

// --- fonts, actions, the star burst ----------------------------------------------------------

TEST_F(GlobalTest, OnlyTheScoreFontHasAPlusSign) {
    // Atlases with exactly the cells their first character implies: ". / 0-9" or "+ , - . / 0-9".
    struct Font {
        // The cell counts follow from the characters: "." and "/" with ten digits make 12, and "+
        // , - . /" with ten digits make 15. The picture is made exactly that many cells wide.
        const char* picture;
        int cellWidth, cellHeight, cells;
        eng::LabelAtlas* (*make)(const std::string&);
    };
    const Font fonts[] = {
        {"font/showg_128.png", 99, 128, 12, &Global::genFont_128},
        {"font/showg_150.png", 110, 150, 12, &Global::genFont_150},
        {"font/toushi_70.png", 50, 70, 12, &Global::genFont_70},
        {"font/score_120.png", 70, 120, 15, &Global::genFont_score120},
    };
    for (const Font& font : fonts) {
        writeData(font.picture, *eng::encodePng(eng::Image(font.cellWidth * font.cells,
                                                           font.cellHeight, {255, 255, 255, 255})));
    }
    for (const Font& font : fonts) {
        eng::LabelAtlas* label = font.make("+12");
        const bool scoreFont = font.cells == 15;
        EXPECT_EQ(label->hasCell('+'), scoreFont) << font.picture;
        EXPECT_TRUE(label->hasCell('9')) << font.picture;
        EXPECT_TRUE(label->hasCell('.')) << font.picture;
        // A character without a cell takes no width. "+12" is three cells in the score font, 3 *
        // 70 = 210, but only two in the others, for example 2 * 99 = 198.
        EXPECT_EQ(label->getContentSize().width, font.cellWidth * (scoreFont ? 3 : 2))
            << font.picture;
    }
}

TEST_F(GlobalTest, SharedActionsMoveAsTheirNamesSay) {
    const float height = winSize().height;
    eng::Node* panel = eng::Node::create();
    scene()->addChild(panel);
    // The panel starts one window height below its place. It is still on the way after 0.2 s and
    // exactly at 0 after 0.45 s; the move down then takes it back within the same time.
    panel->setPosition(0, -height);
    panel->runAction(global->genAction_transition_up());
    stepSeconds(0.2);
    EXPECT_GT(panel->getPositionY(), -height);
    EXPECT_LT(panel->getPositionY(), 0);
    stepSeconds(0.25);
    EXPECT_FLOAT_EQ(panel->getPositionY(), 0);
    panel->runAction(global->genAction_transition_down());
    stepSeconds(0.45);
    EXPECT_FLOAT_EQ(panel->getPositionY(), -height);

    eng::Node* swaying = eng::Node::create();
    scene()->addChild(swaying);
    // The second argument is the time for one way: 30 frames of 1/60 s lift the node by 40, and
    // the next 30 bring it back.
    swaying->runAction(global->genSwayForeverAction(40, 0.5f));
    step(30, 1.0f / 60);
    EXPECT_NEAR(swaying->getPositionY(), 40, 0.01);
    step(30, 1.0f / 60);
    EXPECT_NEAR(swaying->getPositionY(), 0, 0.01);

    eng::Node* blinking = eng::Node::create();
    scene()->addChild(blinking);
    blinking->setOpacity(0);
    // One round is 0.5 s in, 0.5 s out and 0.25 s of rest. The 15 frames below cover the rest, and
    // the action still running afterwards shows that the pause is part of the loop and not its
    // end.
    blinking->runAction(global->genFadeForeverAction(0.5f));
    step(30, 1.0f / 60);
    EXPECT_EQ(blinking->getOpacity(), 255);
    step(30, 1.0f / 60);
    EXPECT_EQ(blinking->getOpacity(), 0);
    step(15, 1.0f / 60);
    EXPECT_EQ(blinking->getOpacity(), 0) << "then a rest of half the time";
    EXPECT_EQ(blinking->getNumberOfRunningActions(), 1u);
}

TEST_F(GlobalTest, StarBurstIsSixteenStarsOutOfSight) {
    eng::ParticleSystem* stars = global->genParticle_star();
    const eng::ParticleSettings& s = stars->settings();
    EXPECT_EQ(s.totalParticles, 16);
    EXPECT_FLOAT_EQ(s.life, 0.6f);
    EXPECT_FLOAT_EQ(s.lifeVar, 0.05f);
    EXPECT_FLOAT_EQ(s.angle, 0);
    EXPECT_FLOAT_EQ(s.angleVar, 720);
    EXPECT_FLOAT_EQ(s.speed, 500);
    EXPECT_FLOAT_EQ(s.startSize, 180);
    EXPECT_FLOAT_EQ(s.endSize, 160);
    EXPECT_FLOAT_EQ(s.endSizeVar, 20);
    EXPECT_EQ(s.startColor, (eng::Color4F{1, 1, 1, 1}));
    EXPECT_EQ(s.endColor, (eng::Color4F{1, 1, 1, 0.1f}));
    // The burst is made far outside the 1536 by 2048 stage, so it stays out of sight until the
    // caller gives it a position.
    EXPECT_EQ(stars->getPosition(), (eng::Vec2{-9999, -9999}));
}
