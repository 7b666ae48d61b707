#include "game/support/MatchFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/BaseScene.h"
#include "engine/anim/AnimationLoader.h"
#include "engine/audio/AudioEngine.h"
#include "engine/render/OffscreenCanvas.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "persistence/Utility.h"
#include "services/DesktopActivity.h"

namespace {

constexpr double kLoadingBudgetSeconds = 2;

// Reads the link that Linux keeps to the running program, so the result does not depend on the
// working directory. If the link cannot be read, the path is empty and the folders built from it
// become relative.
std::filesystem::path testProgramDir() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
}

// The desktop's answers, with the banner calls written down.
std::shared_ptr<services::Activity> recordingActivity(
    std::shared_ptr<std::vector<std::string>> calls) {
    // Both handlers hold the shared list by value, so it stays valid for as long as the activity
    // can call them.
    auto activity = std::make_shared<services::DesktopActivity>();
    activity->addMethod("showBanner", services::signature::kTakesText, [calls](const std::string&) {
        calls->push_back("show");
        return std::string();
    });
    activity->addMethod("hideBanner", services::signature::kNoArguments,
                        [calls](const std::string&) {
                            calls->push_back("hide");
                            return std::string();
                        });
    return activity;
}

void forgetGameState() {
    Global::destroyInstance();
    screens::resetBuilders();
    services::ActivityBridge::useDefaultActivity();
    eng::AnimationLoader::setFrameFolderOverride("");
    eng::AnimationLoader::clearCache();
    eng::SpriteFrameCache::getInstance().removeAll();
}

}  // namespace

std::string MatchTest::builtResourceRoot() {
    // A program in out/tests gives out/Resources/. The closing slash matters because callers
    // append relative names directly.
    return (testProgramDir().parent_path() / "Resources").string() + "/";
}

double MatchTest::halfTurnMismatch(const eng::Image& picture) {
    constexpr int kClearly = 32;
    // An empty picture counts as a complete mismatch, which also keeps the division at the end
    // away from zero.
    if (picture.isEmpty()) return 1;
    const int w = picture.width, h = picture.height;
    auto differs = [&](int x, int y, int u, int v) {
        // Pixels are four bytes each, row by row; the cast widens the product before it can
        // overflow an int. The fourth channel is not compared.
        const uint8_t* a = &picture.pixels[4 * (static_cast<size_t>(y) * w + x)];
        const uint8_t* b = &picture.pixels[4 * (static_cast<size_t>(v) * w + u)];
        for (int c = 0; c < 3; ++c)
            if (std::abs(int{a[c]} - int{b[c]}) > kClearly) return true;
        return false;
    };
    // An edge may fall a pixel apart on the two sides; only a pixel with no match anywhere
    // next to its turned place counts.
    size_t differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // In a 4 by 2 picture, pixel (0, 0) is paired with (3, 1).
            const int u = w - 1 - x, v = h - 1 - y;
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    // Clamping keeps the search inside the picture: at the right edge of that
                    // example, 3 + 1 becomes 3 again.
                    const int uu = std::clamp(u + dx, 0, w - 1), vv = std::clamp(v + dy, 0, h - 1);
                    matched = !differs(x, y, uu, vv);
                }
            if (!matched) ++differing;
        }
    return static_cast<double>(differing) / (static_cast<double>(w) * h);
}

std::string MatchTest::screenshotDir() {
    return (testProgramDir() / "screenshots").string() + "/";
}

void MatchTest::SetUp() {
    // A sound device that plays into nothing: quiet, yet music and effects really start.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // The value is copied into a string because setenv may invalidate the pointer that getenv
    // returned.
    savedAudioDriver_ = driver ? std::optional<std::string>(driver) : std::nullopt;
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Comes after the variable is changed, so a device opened earlier under another driver is not
    // kept for this test.
    eng::AudioEngine::getInstance().shutdown();

    EngineTest::SetUp();
    forgetGameState();
    Utility::forgetPhoneXScale();  // the screen is this test's own
    // Must follow forgetGameState, which puts the default activity back.
    services::ActivityBridge::setActivity(recordingActivity(bannerCalls_));

    eng::FileUtils& files = eng::FileUtils::instance();
    files.setResourceRoot(builtResourceRoot());
    files.setSearchPaths({Global::kDataFolder});
    const auto key = Global::getTextureKeyParts();  // the sheet pictures are sealed
    eng::TextureCache::getInstance().setArchiveKey(key[0], key[1], key[2], key[3]);
    ASSERT_TRUE(files.fileExists(builtResourceRoot() + "pawtumble/ingame/sprite.pv.plist"))
        << "build the assets first";

    // Registered after forgetGameState, whose reset of the builders would otherwise drop them.
    standIn(screens::Screen::Start, "start screen", true);
    standIn(screens::Screen::End, "end screen", false);
    standIn(screens::Screen::MainMenu, "main menu", false);

    // What the splash does at launch: the role sheet, the progress store, strings, sounds.
    scene();
    global().preLoadRes();
    // Loading finishes over a number of frames, so it is polled while stepping, and SetUp fails if
    // the budget runs out.
    ASSERT_TRUE(stepSecondsUntil([this] { return global().loadingDone; }, kLoadingBudgetSeconds));
}

void MatchTest::TearDown() {
    // Global's figures and timers and every node go while the director and GL still exist.
    Global::destroyInstance();
    eng::Director::destroy();
    eng::AutoreleasePool::drain();
    forgetGameState();
    eng::TextureCache::getInstance().removeAllTextures();
    eng::AudioEngine::getInstance().shutdown();
    Utility::forgetPhoneXScale();
    canvas_.reset();
    EngineTest::TearDown();
    // An empty optional means the variable was not set at all, which differs from set but empty,
    // so it is removed rather than blanked.
    if (savedAudioDriver_) {
        ::setenv("SDL_AUDIODRIVER", savedAudioDriver_->c_str(), 1);
    } else {
        ::unsetenv("SDL_AUDIODRIVER");
    }
}

// The builder captures this fixture, so it must not outlive it; TearDown drops it through
// forgetGameState. The count goes up when the builder runs, not when it is registered.
void MatchTest::standIn(screens::Screen screen, const std::string& name, bool loadsGame) {
    screens::setBuilder(screen, [this, name, loadsGame]() -> eng::Scene* {
        ++opened_[name];
        // The start screen loads the game's data while its tutorial shows.
        if (loadsGame) Global::GetInstance()->loadRes();
        BaseScene* scene = BaseScene::create();
        scene->setName(name);
        return scene;
    });
}

// --- starting ----------------------------------------------------------------------------------

void MatchTest::registerGame(int macro, std::function<eng::Scene*()> builder) {
    screens::setGameBuilder(macro, std::move(builder));
}

// The same startGame call is made twice, and what Global remembers between them decides which
// screen opens. That is why a macro left from an earlier match is cleared first. Each step lets
// the director take up the new scene. The result is null if no game layer is running by then.
BaseGame* MatchTest::startMatch(int macro, int aiLevel) {
    // A game chosen in the menu first opens its start screen.
    if (global().curGameMacro == macro) global().clearCurGamePara();
    global().startGame(macro, aiLevel, false);
    step();
    // Both players tapped ready there.
    global().startGame(macro, aiLevel, false);
    step();
    return game();
}

// Only direct children of the running scene are searched, and the first BaseGame wins.
BaseGame* MatchTest::game() const {
    eng::Scene* running = eng::Director::getInstance()->getRunningScene();
    if (!running) return nullptr;
    for (eng::Node* child : running->getChildren())
        if (auto* layer = dynamic_cast<BaseGame*>(child)) return layer;
    return nullptr;
}

SideContainer* MatchTest::side(bool isTop) const {
    BaseGame* layer = game();
    if (!layer) return nullptr;
    for (eng::Node* child : layer->getChildren()) {
        auto* container = dynamic_cast<SideContainer*>(child);
        if (!container || container->isTop != isTop) continue;
        // The layer's four own containers have the same type and side flag, so they are told apart
        // by pointer.
        if (container == layer->topBg || container == layer->bottomBg ||
            container == layer->topFg || container == layer->bottomFg)
            continue;
        return container;
    }
    return nullptr;
}

// --- time --------------------------------------------------------------------------------------

bool MatchTest::stepSecondsUntil(const std::function<bool()>& condition, double maxSeconds) {
    // Adding a half before the cast rounds to the nearest frame: a quotient of 119.99 gives 120
    // steps, not 119.
    return stepUntil(condition, static_cast<int>(maxSeconds / kFrame + 0.5));
}

bool MatchTest::stepUntilEndScreenAfter(int timesBefore, double maxSeconds) {
    return stepSecondsUntil([this, timesBefore] { return timesOpened("end screen") > timesBefore; },
                            maxSeconds);
}

bool MatchTest::stepUntilReady(bool isTop, double maxSeconds) {
    return stepSecondsUntil(
        [this, isTop] {
            // Looked up again on every check, since the container may not exist yet; until it
            // does, the wait goes on.
            SideContainer* container = side(isTop);
            return container && container->isReady;
        },
        maxSeconds);
}

bool MatchTest::stepUntilBothReady(double maxSeconds) {
    return stepSecondsUntil(
        [this] {
            SideContainer* top = side(true);
            SideContainer* bottom = side(false);
            return top && bottom && top->isReady && bottom->isReady;
        },
        maxSeconds);
}

// --- touches -----------------------------------------------------------------------------------

eng::Vec2 MatchTest::toWindow(bool isTop, eng::Vec2 sidePoint) const {
    if (!isTop) return sidePoint;
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    // The top player sees the screen turned by half: in a 1536 by 2048 window, their (768, 600) is
    // (768, 1448).
    return {win.width - sidePoint.x, win.height - sidePoint.y};
}

void MatchTest::tapSide(bool isTop, eng::Vec2 at, int finger) {
    tap(toWindow(isTop, at), finger);
}

void MatchTest::touchDownSide(bool isTop, eng::Vec2 at, int finger) {
    touchDown(finger, toWindow(isTop, at));
}

void MatchTest::touchMoveSide(bool isTop, eng::Vec2 to, int finger) {
    touchMove(finger, toWindow(isTop, to));
}

void MatchTest::touchUpSide(bool isTop, eng::Vec2 at, int finger) {
    touchUp(finger, toWindow(isTop, at));
}

// Points are interpolated in the side's frame and converted one by one. With ten moves from x = 0
// to x = 100, the touch visits 10, 20 and so on to 100, so the last move lands on the end before
// the release. With zero moves the loop is skipped, and the touch goes down and up within one
// frame.
void MatchTest::dragSide(bool isTop, eng::Vec2 from, eng::Vec2 to, int moves, int finger) {
    touchDownSide(isTop, from, finger);
    for (int i = 1; i <= moves; ++i) {
        step();
        const float t = static_cast<float>(i) / static_cast<float>(moves);
        touchMoveSide(isTop, from + (to - from) * t, finger);
    }
    touchUpSide(isTop, to, finger);
}

// --- what the match shows ----------------------------------------------------------------------

void MatchTest::setScores(int top, int bottom) {
    // The scores are 16-bit, so values above 32767 do not fit.
    global().topScore = static_cast<int16_t>(top);
    global().bottomScore = static_cast<int16_t>(bottom);
}

eng::Node* MatchTest::pauseDialog() const {
    eng::Scene* running = eng::Director::getInstance()->getRunningScene();
    return running ? running->getChildByTag(BaseGame::kPauseDialogTag) : nullptr;
}

int MatchTest::timesOpened(const std::string& screen) const {
    // Uses find because a screen that was never opened has no entry, and that must read as 0.
    auto found = opened_.find(screen);
    return found == opened_.end() ? 0 : found->second;
}

std::string MatchTest::runningSceneName() const {
    eng::Scene* running = eng::Director::getInstance()->getRunningScene();
    return running ? running->getName() : "";
}

// --- pictures ----------------------------------------------------------------------------------

bool MatchTest::canDraw() {
    // Creation is tried once per fixture, and a failure is remembered too, so later calls return
    // false without another attempt.
    if (!triedCanvas_) {
        triedCanvas_ = true;
        const eng::Size win = winSize();
        // Half a pixel per design unit: small files, every shape still readable.
        canvas_ = eng::OffscreenCanvas::create(static_cast<int>(win.width / 2),
                                               static_cast<int>(win.height / 2));
    }
    return canvas_ != nullptr;
}

// Without a canvas the result is empty, which halfTurnMismatch scores as 1, so tests that compare
// pictures should check canDraw first. Failing to create the folder does not stop the picture from
// being returned.
eng::Image MatchTest::screenshot(const std::string& name) {
    if (!canDraw()) return {};
    eng::Image image = canvas_->draw(director().getRunningScene(), winSize());
    std::error_code ignored;
    std::filesystem::create_directories(screenshotDir(), ignored);
    eng::writePng(image, screenshotDir() + name + ".png");
    return image;
}
