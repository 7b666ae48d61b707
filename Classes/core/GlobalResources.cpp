// Global's loading, strings, sounds, fonts, shared actions and the star burst.
#include <array>
#include <cstdlib>

#include "core/BuildSettings.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/render/Label.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"

namespace {

// The scheduler finds the loading timer by this key together with the Global instance, so
// preLoadRes and loadingSch must pass the same pair or the timer would go on ticking after the
// last step.
constexpr const char* kLoadingKey = "Global.loadingSch";
constexpr float kLoadingInterval = 0.1f;
constexpr const char* kRoleSheet = "roles/roles.pv.plist";
// Both game sheet names are relative and are looked up through the search path, so the same two
// names can bring in different sheets for each game once loadRes has set that path.
constexpr const char* kGameSheet = "sprite.pv.plist";
constexpr const char* kGameInGameSheet = "ingame/sprite.pv.plist";
constexpr const char* kSystemFont = "font/HKHB.ttf";

eng::Director& director() {
    return *eng::Director::getInstance();
}

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // Text made only of blanks ends here, so below there is at least one character to keep and
    // find_last_not_of cannot fail. Trimming "\r" too lets files with Windows line ends parse like
    // the others.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// One line of a strings file: "key = text", where "<br>" in the text breaks the line.
// False for lines that hold no entry (no "=", or nothing on one side of it).
bool parseStringLine(const std::string& line, std::string& key, std::string& text) {
    const std::string entry = trimmed(line);
    // Only the first "=" separates, so a text may hold more of them: "a = b=c" gives the key "a"
    // and the text "b=c".
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) return false;
    key = trimmed(entry.substr(0, equals));
    text = trimmed(entry.substr(equals + 1));
    Utility::trim(text, "\n");
    // The breaks go in after the trimming, so a "<br>" at either end of a text survives as a real
    // line break.
    Utility::replaceStr(text, "<br>", "\n");
    // Key and text may already have been written when this is false; the caller must use them only
    // on true.
    return !key.empty() && !text.empty();
}

}  // namespace

// --- loading -----------------------------------------------------------------------------------

std::array<uint32_t, 4> Global::getTextureKeyParts() {
    std::array<uint32_t, 4> parts{};
    const std::string hex = build::kTextureKeyHex;
    // Each part takes eight hex digits, so part 1 reads characters 8 to 15, and "0000001F" becomes
    // 31. The text needs 32 digits to fill all four parts; substr throws when a part would start
    // beyond its end.
    for (size_t i = 0; i < parts.size(); ++i)
        parts[i] = static_cast<uint32_t>(std::strtoul(hex.substr(i * 8, 8).c_str(), nullptr, 16));
    return parts;
}

void Global::preLoadRes() {
    // Once the last step has run, another call neither loads the role sheet again nor starts a new
    // timer.
    if (loadingDone) return;
    // The sheet pictures are sealed; the loader needs the key before the first sheet.
    const std::array<uint32_t, 4> key = getTextureKeyParts();
    eng::TextureCache::getInstance().setArchiveKey(key[0], key[1], key[2], key[3]);
    loadingStep = 0;
    eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile(kRoleSheet);
    director().getScheduler().schedule(kLoadingKey, this, kLoadingInterval,
                                       [this](float) { loadingSch(); });
}

// Runs one step per timer tick, so the work is spread over frames instead of blocking in one go.
// The step counter picks the case and goes up after each tick: 0 to 3 do the cases below, and 4
// falls to the default, which stops the timer and sets loadingDone. At 0.1 s a tick that takes
// about half a second.
void Global::loadingSch() {
    switch (loadingStep) {
        case 0:
            ValueSystem::GetInstance()->read();
            break;
        case 1:
            break;  // one quiet tick
        case 2:
            loadStrings();
            eng::log("loadingpro 2");
            break;
        case 3:
            loadSounds();
            eng::log("loadingpro 3");
            break;
        default:
            director().getScheduler().unschedule(kLoadingKey, this);
            loadingDone = true;
            break;
    }
    ++loadingStep;
}

namespace {

// The in-game words the animation files name by their English frames. On a Chinese device each
// English name is given the picture genLanSpec names instead, so every animation shows the
// player's language without knowing of it.
constexpr const char* kLocalisedWords[] = {"ingame_txt_ready", "ingame_txt_go",
                                           "ingame_txt_gameset", "ingame_txt_draw",
                                           "ingame_txt_cool"};

// Needs the in-game sheet loaded already, since it looks up the localised frames among those
// present. The picture is registered again under the English name plus ".png", the name the
// animations ask for.
void showWordsInDeviceLanguage(eng::SpriteFrameCache& frames) {
    for (const char* word : kLocalisedWords) {
        const std::string localised = Utility::genLanSpec(word, "png");
        if (!frames.hasSpriteFrame(localised)) continue;  // the English word is the default
        frames.addSpriteFrame(frames.getSpriteFrameByName(localised), std::string(word) + ".png");
    }
}

// The words given another picture belong to no sheet: they would keep the in-game sheet's
// picture alive after the sheet itself has gone.
void forgetWordsInDeviceLanguage(eng::SpriteFrameCache& frames) {
    // The same test as when the words were replaced, so an English frame with no localised partner
    // is left to its sheet. It can only find the partners while the in-game sheet is still loaded.
    for (const char* word : kLocalisedWords)
        if (frames.hasSpriteFrame(Utility::genLanSpec(word, "png")))
            frames.removeSpriteFrameByName(std::string(word) + ".png");
}

}  // namespace

// Textures nobody uses go first, so the last match's pictures do not sit in memory beside the new
// ones. The search path must be set before the sheets load, because their names are resolved
// through it.
void Global::loadRes() {
    eng::TextureCache::getInstance().removeUnusedTextures();
    refreshRoleDepot();
    // The game's own folder after the shared one: it supplies what the shared one lacks.
    eng::FileUtils::instance().setSearchPaths({kDataFolder, getGameSpecFolder()});
    loadGameSheets();
}

void Global::loadGameSheets() {
    eng::SpriteFrameCache& frames = eng::SpriteFrameCache::getInstance();
    frames.addSpriteFramesWithFile(kGameSheet);
    frames.addSpriteFramesWithFile(kGameInGameSheet);
    showWordsInDeviceLanguage(frames);
}

void Global::unloadGameOwnSheet() {
    eng::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(kGameSheet);
}

void Global::unloadRes() {
    eng::SpriteFrameCache& frames = eng::SpriteFrameCache::getInstance();
    // Must come before the in-game sheet is removed: the test inside looks for the localised
    // frames, which go with that sheet.
    forgetWordsInDeviceLanguage(frames);
    frames.removeSpriteFramesFromFile(kGameSheet);
    frames.removeSpriteFramesFromFile(kGameInGameSheet);
    // Replaces the whole list, so the game's folder drops out and only the shared one stays. The
    // role sheet and the depots are left alone.
    eng::FileUtils::instance().setSearchPaths({kDataFolder});
}

// --- strings -----------------------------------------------------------------------------------

void Global::loadStrings() {
    // Cleared before the file is read, so if reading fails the table stays empty and getString
    // answers with the keys themselves.
    stringTable.clear();
    const std::string name = Utility::isChinese() ? "strings" : "strings_en";
    eng::FileUtils& files = eng::FileUtils::instance();
    const std::optional<std::string> content = files.readAll(name);
    if (!content) {
        eng::MissingAssets::report("file", name);
        return;
    }
    // A plain copy beside the progress file, for tools that read the writable folder.
    Utility::copyFileFromPathToPath(name, files.writableDir() + name);

    // Whole lines, however long: a long text must not spill into a second entry.
    size_t start = 0;
    // The last line needs no newline: for "a=1\nb=2" the first end is 3 and start becomes 4, then
    // end is set to the size, 7, and start becomes 8, which ends the loop. Lines without an entry
    // are skipped, and when a key appears twice the later line wins.
    while (start < content->size()) {
        size_t end = content->find('\n', start);
        if (end == std::string::npos) end = content->size();
        std::string key, text;
        if (parseStringLine(content->substr(start, end - start), key, text))
            stringTable[key] = text;
        start = end + 1;
    }
}

std::string Global::getString(const std::string& key) const {
    auto found = stringTable.find(key);
    if (found != stringTable.end()) return found->second;
    // A missing key is reported but not fatal: the key itself shows up on screen where the text
    // should be.
    eng::MissingAssets::report("string", key);
    return key;
}

// --- sounds ------------------------------------------------------------------------------------

const std::vector<std::string>& Global::getSoundList() {
    // Built on the first call and kept, so the reference handed out stays valid for callers.
    static const std::vector<std::string> sounds = {
        "applause.mp3",   "board.mp3",      "btn.mp3",         "carinview.mp3",  "cash.mp3",
        "cat1.mp3",       "cat2.mp3",       "cat3.mp3",        "cat4.mp3",       "cat5.mp3",
        "cat6.mp3",       "cat7.mp3",       "cat8.mp3",        "cat9.mp3",       "cat10.mp3",
        "catdie1.mp3",    "catdie2.mp3",    "change.mp3",      "collide.mp3",    "cool.mp3",
        "curling.mp3",    "drift.mp3",      "drive.mp3",       "drivemiss.mp3",  "endaiwin.mp3",
        "endcheer.mp3",   "endscore.wav",   "error.mp3",       "explode.mp3",    "falldown.mp3",
        "gameset.mp3",    "hit.mp3",        "hockeyscore.mp3", "inwater.mp3",    "park.mp3",
        "readygo.mp3",    "roc.wav",        "seawave.mp3",     "shipinview.mp3", "snowwind.mp3",
        "star.mp3",       "taptostart.mp3", "train.mp3",       "turret.mp3",     "tutoready.mp3",
        "universe.mp3",   "unlock.mp3",     "wheel.mp3",       "wild.mp3",       "wire.mp3",
        "wireturret.mp3", "jump1.mp3",      "jump2.mp3",       "dogbark.mp3",    "low.mp3",
        "fishenter.mp3",
    };
    return sounds;
}

void Global::loadSounds() {
    for (const std::string& sound : getSoundList())
        Utility::preLoadSFX(sound);
}

// --- fonts and labels --------------------------------------------------------------------------

eng::LabelAtlas* Global::genFont_128(const std::string& text) {
    // The numbers are the width and height of one character cell, and the last argument is the
    // character in the first cell. Cells follow ASCII order, so from "." the digit "0" is the
    // third cell, after "/". Characters before ".", such as "+" or "-", have no picture in this
    // font.
    return eng::LabelAtlas::create(text, "font/showg_128.png", 99, 128, '.');
}

eng::LabelAtlas* Global::genFont_150(const std::string& text) {
    return eng::LabelAtlas::create(text, "font/showg_150.png", 110, 150, '.');
}

eng::LabelAtlas* Global::genFont_70(const std::string& text) {
    return eng::LabelAtlas::create(text, "font/toushi_70.png", 50, 70, '.');
}

eng::LabelAtlas* Global::genFont_score120(const std::string& text) {
    // This picture starts at "+", which puts "." in the fourth cell and "0" in the sixth. The
    // start character and the cell size must match the picture, or the wrong characters show.
    return eng::LabelAtlas::create(text, "font/score_120.png", 70, 120, '+');
}

eng::Label* Global::genSysLabel(const std::string& text, float fontSize,
                                const eng::Size& dimensions, eng::TextHAlignment hAlign,
                                eng::TextVAlignment vAlign) {
    return eng::Label::createWithTTF(text, kSystemFont, fontSize, dimensions, hAlign, vAlign);
}

// --- shared actions and the star burst -------------------------------------------------------

eng::ActionInterval* Global::genAction_transition_up() {
    // Moves to an absolute position and does not set the starting one: the caller has to place the
    // panel one window height down before running it.
    return eng::EaseIn::create(eng::MoveTo::create(0.4f, {0, 0}), 0.5f);
}

eng::ActionInterval* Global::genAction_transition_down() {
    // The window height is read when the action is made. The target is absolute as well, so a
    // panel resting at 0 travels exactly one window height, and ends where the upward action
    // expects to start.
    const float height = director().getWinSize().height;
    return eng::EaseOut::create(eng::MoveTo::create(0.4f, {0, -height}), 0.5f);
}

eng::Action* Global::genFadeForeverAction(float duration) {
    // One round lasts 2.5 times the duration: with 1 s it fades in for 1 s, out for 1 s and stays
    // dark for 0.5 s.
    return eng::RepeatForever::create(
        eng::Sequence::create({eng::FadeIn::create(duration), eng::FadeOut::create(duration),
                               eng::DelayTime::create(duration * 0.5f)}));
}

eng::Action* Global::genSwayForeverAction(float distance, float duration) {
    // The two relative moves cancel out, so the node sways from wherever it stands and does not
    // drift over the rounds. Stopping the action midway leaves the node off its starting place.
    return eng::RepeatForever::create(
        eng::Sequence::create({eng::MoveBy::create(duration, {0, distance}),
                               eng::MoveBy::create(duration, {0, -distance})}));
}

eng::ParticleSystem* Global::genParticle_star() {
    eng::ParticleSystem* stars = eng::ParticleSystem::createExplosion();
    // If the picture cannot be loaded, the burst is still returned, with whatever texture the
    // explosion came with.
    if (eng::Texture* picture = eng::TextureCache::getInstance().addImage("particle_star.png"))
        stars->setTexture(picture);
    stars->setTotalParticles(16);
    // A reference into the system itself, so the values below take effect without being handed
    // back.
    eng::ParticleSettings& settings = stars->settings();
    settings.life = 0.6f;
    settings.lifeVar = 0.05f;
    settings.angle = 0;
    // The spread goes far past a full turn, so the stars fly out in all directions whatever the
    // base angle.
    settings.angleVar = 720;
    settings.speed = 500;
    settings.speedVar = 0;
    settings.startSize = 180;
    settings.startSizeVar = 0;
    settings.endSize = 160;
    // With the variance the final size lies between 140 and 180, so some stars shrink while others
    // nearly keep their size.
    settings.endSizeVar = 20;
    settings.startColor = {1, 1, 1, 1};
    settings.startColorVar = {0, 0, 0, 0};
    settings.endColor = {1, 1, 1, 0.1f};
    settings.endColorVar = {0, 0, 0, 0};
    stars->setPosition(-9999, -9999);
    return stars;
}
