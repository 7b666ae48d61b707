// Every shared data file the game names is in the build and loads: pictures decode, the digit
// atlases are exact cell grids, the label font and its fallback write every string of both
// languages, both strings files have every key, and every sound decodes.
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AllAssetsFixture.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/TextRenderer.h"

namespace {

using assets_all_test::AllAssets;

// Both are read straight from disk and through the texture cache in
// PicturesDecodeAsTheGameLoadsThem, so a name added here gets both checks.
const std::vector<std::string> kPictures = {"Default.png", "particle_star.png"};
// This list and the animations below are used for the presence test, which looks each name up
// through the game's search path.
const std::vector<std::string> kSheets = {"roles/roles.pv.plist", "ingame/sprite.pv.plist"};
const std::vector<std::string> kAnimations = {"roles/anim_idle.csb",
                                              "roles/anim_lost.csb",
                                              "roles/anim_win.csb",
                                              "roles/anim_ready.csb",
                                              "roles/anim_curling.csb",
                                              "roles/anim_icecream_back.csb",
                                              "ingame/ingame_readygo.csb",
                                              "ingame/ingame_cool.csb",
                                              "ingame/ingame_wrong.csb",
                                              "ingame/ingame_gameset.csb",
                                              "ingame/ingame_draw.csb",
                                              "ingame/ingame_collide_effect.csb",
                                              "ingame/ingame_btn_mainmenu.csb",
                                              "ingame/ingame_btn_replay.csb"};
// One outline font and four digit atlases. The cell sizes of the atlases are listed in
// DigitAtlasesAreOneRowOfExactCells, so a new atlas needs an entry there as well.
const std::vector<std::string> kFonts = {"font/HKHB.ttf", "font/showg_128.png",
                                         "font/showg_150.png", "font/toushi_70.png",
                                         "font/score_120.png"};
// Used twice, for presence and for decoding, and each track has to last longer than 15 seconds.
const std::vector<std::string> kMusic = {"bgm/intro.mp3", "bgm/mainmenu.mp3", "bgm/tuto.mp3",
                                         "bgm/game.mp3",  "bgm/ai1.mp3",      "bgm/ai2.mp3",
                                         "bgm/ai3.mp3",   "bgm/end.mp3"};
const std::vector<std::string> kStrings = {"strings", "strings_en"};
// Beside the pre-loaded effects: the menus' click and the wheel's prize.
const std::vector<std::string> kOtherEffects = {"sfx_swooshing.mp3", "fireworks.mp3"};

std::vector<std::string> allEffects() {
    // The list is put together on each call, and the additions go into this local vector, not into
    // the one Global works with.
    std::vector<std::string> effects = Global::getSoundList();
    effects.insert(effects.end(), kOtherEffects.begin(), kOtherEffects.end());
    return effects;
}

TEST_F(AllAssets, EveryFileTheGameNamesIsThere) {
    // Pins the size of the game's own list, without the two in kOtherEffects, so a sound added or
    // dropped there has to be changed here too.
    EXPECT_EQ(Global::getSoundList().size(), 56u);
    // Missing names are collected instead of failing at the first, so one run shows the whole
    // list.
    std::vector<std::string> missing;
    for (const auto* names : {&kPictures, &kSheets, &kAnimations, &kFonts, &kMusic, &kStrings})
        for (const std::string& name : *names)
            if (!eng::FileUtils::instance().exists(name)) missing.push_back(name);
    for (const std::string& name : allEffects())
        if (!eng::FileUtils::instance().exists(name)) missing.push_back(name);
    EXPECT_TRUE(missing.empty()) << "missing from the build:" << listed(missing);
}

TEST_F(AllAssets, PicturesDecodeAsTheGameLoadsThem) {
    for (const std::string& name : kPictures) {
        const std::optional<eng::Image> image =
            eng::readPng(eng::FileUtils::instance().fullPathFor(name));
        // Fatal, because the image is dereferenced for its width below.
        ASSERT_TRUE(image && !image->isEmpty()) << name;
        const eng::Texture* texture = eng::TextureCache::getInstance().addImage(name);
        ASSERT_NE(texture, nullptr) << name;
        // The cache must give the size of the file itself, which shows that it loaded this picture
        // and not something in its place.
        EXPECT_EQ(texture->getPixelsWide(), image->width) << name;
    }
    // The splash is scaled to the window's height: a picture for a portrait screen.
    const eng::Texture* splash = eng::TextureCache::getInstance().addImage("Default.png");
    // Needs no null check: the loop above has already stopped the test if Default.png gave no
    // texture.
    EXPECT_GT(splash->getPixelsHigh(), splash->getPixelsWide());
}

// Opaque pixels inside one cell of an atlas.
int inkInCell(const eng::Image& atlas, int cell, int cellWidth) {
    // An atlas is a single row, so a cell takes the full height and only x depends on its number:
    // cell 2 at width 99 covers x 198 to 296. Pixels at half opacity or less are left out, so a
    // faint edge or haze does not count as a drawn digit.
    int ink = 0;
    for (int y = 0; y < atlas.height; ++y)
        for (int x = cell * cellWidth; x < (cell + 1) * cellWidth; ++x)
            ink += atlas.pixelAt(x, y).a > 128;
    return ink;
}

TEST_F(AllAssets, DigitAtlasesAreOneRowOfExactCells) {
    // The expected layout of one atlas beside the Global function that makes labels from it, so
    // the picture and the code that cuts it up are checked against the same numbers.
    struct Case {
        const char* file;
        int cellWidth, cellHeight;
        char first;
        eng::LabelAtlas* (*make)(const std::string&);
    };
    for (const Case& c : {Case{"font/showg_128.png", 99, 128, '.', Global::genFont_128},
                          Case{"font/showg_150.png", 110, 150, '.', Global::genFont_150},
                          Case{"font/toushi_70.png", 50, 70, '.', Global::genFont_70},
                          Case{"font/score_120.png", 70, 120, '+', Global::genFont_score120}}) {
        SCOPED_TRACE(c.file);
        // The cells follow the character codes without gaps. From '.' that is '.', '/' and ten
        // digits, 12 cells, so showg_128 must be 12 * 99 = 1188 pixels wide. From '+' it is 15
        // cells, and score_120 must be 1050 wide.
        const int cells = '9' - c.first + 1;  // the first character up to "9"
        const std::optional<eng::Image> atlas =
            eng::readPng(eng::FileUtils::instance().fullPathFor(c.file));
        ASSERT_TRUE(atlas);
        EXPECT_EQ(atlas->width, cells * c.cellWidth);
        EXPECT_EQ(atlas->height, c.cellHeight);
        // At least a fiftieth of the cell has to be inked, more than 253 pixels for a cell of 99
        // by 128. This holds for the punctuation cells too and also catches digits drawn into the
        // wrong cells.
        for (int cell = 0; cell < cells; ++cell)
            EXPECT_GT(inkInCell(*atlas, cell, c.cellWidth), c.cellWidth * c.cellHeight / 50)
                << "cell " << cell << " (" << static_cast<char>(c.first + cell) << ") is empty";

        eng::RefPtr<eng::LabelAtlas> label(c.make("2048"));
        // Four characters take four full cells, so "2048" in the first font must measure 396 by
        // 128.
        EXPECT_EQ(label->getContentSize(),
                  eng::Size(4.0f * c.cellWidth, static_cast<float>(c.cellHeight)));
        // Only the score font shows a leading plus.
        EXPECT_EQ(label->hasCell('+'), c.first == '+');
        EXPECT_TRUE(label->hasCell('9'));
    }
}

// Keys the game asks for, by family.
std::vector<std::string> requiredKeys() {
    // These are matched letter for letter against both tables, Cotent_Rate as much as the rest, so
    // a key renamed in only one place is reported as missing.
    std::vector<std::string> keys = {"Common_Unlock",
                                     "Common_WinAI",
                                     "Common_VideoUnavail",
                                     "Common_CreGame",
                                     "Common_CreRole",
                                     "Common_CurrentCredits",
                                     "Common_Music",
                                     "Common_SFX",
                                     "Common_Privacy",
                                     "Common_WheelOpen",
                                     "Common_WheelIns",
                                     "Common_WheelNotNetwork",
                                     "Common_WheelUnavail",
                                     "Content_Coins",
                                     "Content_AICantChallenge",
                                     "Content_AIHelp",
                                     "Content_Clear",
                                     "Content_NotEnoughCredits",
                                     "Cotent_Rate",
                                     "Title_Coins",
                                     "Title_AI",
                                     "Title_AICantChallenge",
                                     "Title_Clear",
                                     "Title_FreeCredits",
                                     "Title_NotEnoughCredits",
                                     "Title_Rate",
                                     "Title_Settings",
                                     "Title_UnlockGame",
                                     "Title_UnlockRole",
                                     "Intro_Credits",
                                     "Intro_CreditsContent",
                                     "Intro_Single",
                                     "Intro_Multi",
                                     "Sys_Exit",
                                     "Game_Name_Question"};
    // Games count from 1 up to and including kGameCount, so raising the count asks for a name and
    // a tutorial text for the new game in both languages.
    for (int game = 1; game <= Global::kGameCount; ++game) {
        keys.push_back("Game_Name_" + std::to_string(game));
        keys.push_back("Game_Tuto_" + std::to_string(game));
    }
    // Skin numbers jump from 10 to 100, so they come from the list and not from a counting loop.
    for (int skin : assets_all_test::allSkins())
        keys.push_back("RoleBubble_" + std::to_string(skin));
    return keys;
}

std::map<std::string, std::string> stringsIn(const std::string& language) {
    // The language has to be set before loadStrings(), which fills the table for it. It stays set
    // after the call, and the fixture puts it back in TearDown.
    Utility::setDeviceLanguage(language);
    Global* global = Global::GetInstance();
    global->loadStrings();
    // Returned as a copy, because the next call loads the other language into the same Global and
    // a reference would then show that one.
    return global->stringTable;
}

TEST_F(AllAssets, BothStringsFilesHaveEveryKeyAndTheyDiffer) {
    const std::map<std::string, std::string> chinese = stringsIn("zh_CN");
    const std::map<std::string, std::string> english = stringsIn("en_US");
    std::vector<std::string> missing;
    for (const std::string& key : requiredKeys()) {
        // Each entry names the file as well as the key, since the same key may be missing from one
        // language only.
        if (!chinese.count(key)) missing.push_back("strings: " + key);
        if (!english.count(key)) missing.push_back("strings_en: " + key);
    }
    EXPECT_TRUE(missing.empty()) << listed(missing);
    // Two languages, not one file twice.
    for (const char* key : {"Intro_Single", "Title_Settings", "Game_Name_5", "Sys_Exit"})
        if (chinese.count(key) && english.count(key)) {
            // Reached only when both tables have the key: at() would throw on a missing one, which
            // has been reported above already.
            EXPECT_NE(chinese.at(key), english.at(key)) << key;
        }
}

TEST_F(AllAssets, LabelFontWithItsFallbackWritesEveryStringOfBothLanguages) {
    eng::RefPtr<eng::Label> label(Global::genSysLabel("Pawtumble 2048", 48));
    EXPECT_GT(label->getContentSize().width, 100);
    // A font that could not be found would be listed here, even if the label still came out with
    // some width.
    EXPECT_TRUE(reported("font").empty()) << listed(reported("font"));

    eng::TextStyle style;
    style.fontSize = 32;
    for (const char* language : {"zh_CN", "en_US"}) {
        std::vector<std::string> unwritable;
        // The map returned by stringsIn is a temporary, and the range-for keeps it alive until the
        // loop ends, so key and text stay valid.
        for (const auto& [key, text] : stringsIn(language)) {
            const eng::TextLayout layout =
                eng::TextRenderer::getInstance().layout(text, "font/HKHB.ttf", style);
            // Glyph index 0 is the "missing character" glyph of a font, so finding it in the
            // layout means that neither the label font nor its fallback has the character.
            for (const eng::TextLayout::Glyph& glyph : layout.glyphs)
                if (glyph.index == 0) {
                    unwritable.push_back(key + " = " + text);
                    // One such glyph is enough, and stopping here lists each string once however
                    // many characters it lacks.
                    break;
                }
        }
        EXPECT_TRUE(unwritable.empty())
            << language << ": characters no font has, shown as boxes:" << listed(unwritable);
    }
}

// Sets an environment variable while it lives.
class Environment {
public:
    // The old value is copied at once, because the text getenv points to may change with the
    // setenv that follows. The name is kept as a bare pointer, so it should be a literal or
    // outlive this object.
    Environment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~Environment() {
        // A variable that was not set before is removed again, not left behind as an empty one,
        // which programs can tell apart.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct Heard {
    double seconds = 0;
    double peak = 0;  // of full scale
};

// The effect decoded the way the mixer holds it.
std::optional<Heard> listen(const std::string& path) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // Fails unless the mixer is open, and also when its format is not native 16-bit, because the
    // samples are read as int16_t below. Mix_LoadWAV converts to the opened format, so rate and
    // channels from here describe the decoded data and not the file.
    if (!Mix_QuerySpec(&rate, &format, &channels) || format != AUDIO_S16SYS) return std::nullopt;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) return std::nullopt;
    const auto* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
    // alen counts bytes and the channels are interleaved. At 44100 Hz in stereo, 176400 bytes are
    // 88200 samples, and dividing by 2 and by 44100 gives one second.
    const size_t count = chunk->alen / sizeof(int16_t);
    Heard heard;
    heard.seconds = static_cast<double>(count) / channels / rate;
    // Dividing by 32768 puts the lowest sample at exactly 1.0. std::abs works on an int here, so
    // -32768 does not overflow.
    for (size_t i = 0; i < count; ++i)
        heard.peak = std::max(heard.peak, std::abs(samples[i]) / 32768.0);
    Mix_FreeChunk(chunk);
    return heard;
}

TEST_F(AllAssets, EveryEffectAndTrackDecodes) {
    // SDL reads this when audio is opened, so it has to be set before init(). With the dummy
    // driver the test needs no sound device.
    Environment driver("SDL_AUDIODRIVER", "dummy");
    eng::AudioEngine& audio = eng::AudioEngine::getInstance();
    // An engine that is already open would keep its driver, so it is closed first and opened again
    // under the variable.
    audio.shutdown();
    if (!audio.init()) GTEST_SKIP() << "no audio driver, not even SDL's dummy one";

    for (const std::string& effect : allEffects()) {
        SCOPED_TRACE(effect);
        // First the engine's own way of loading, then a separate decode, because preloadEffect
        // only tells whether it worked and not what is in the sound.
        EXPECT_TRUE(audio.preloadEffect(effect));
        const std::optional<Heard> heard = listen(eng::FileUtils::instance().fullPathFor(effect));
        ASSERT_TRUE(heard);
        // Effects are short, and something is heard.
        EXPECT_GT(heard->seconds, 0.05);
        EXPECT_LT(heard->seconds, 4.0);
        // A tenth of full scale is a sample value of about 3277, so a file that decodes to silence
        // or near silence fails.
        EXPECT_GT(heard->peak, 0.1);
    }
    for (const std::string& track : kMusic) {
        SCOPED_TRACE(track);
        EXPECT_TRUE(audio.preloadMusic(track));
        // Loaded a second time for its length only. This copy belongs to the test and is freed
        // below, before the engine shuts down.
        Mix_Music* music = Mix_LoadMUS(eng::FileUtils::instance().fullPathFor(track).c_str());
        ASSERT_NE(music, nullptr);
        // An unknown duration comes back as a negative number and fails here too.
        EXPECT_GT(Mix_MusicDuration(music), 15.0);  // a tune, not a jingle
        Mix_FreeMusic(music);
    }
    EXPECT_TRUE(reported("sound").empty()) << listed(reported("sound"));
    // Closed while the dummy driver is still set. The variable gets its old value back when the
    // test body ends.
    audio.shutdown();
}

}  // namespace
