// Frames per second for N moving, rotating, tinted sprites from one atlas: our renderer
// against SDL2's own GL ES 2 renderer (with its batching on) and, where SFML was found at
// build time, SFML's vertex arrays; same scene, same kind of off-screen surface, one run.
//
// Two cases. Fill-bound: sprites of 48 px, where the rasteriser's filling is most of the
// frame; its last line is "min ratio: X", ours over SDL's, the smallest over the N tried.
// Submission-bound: sprites of 2 px, so filling costs little and the frame is the work of
// getting the sprites to the GPU (for us: node transforms, quads, batching, upload); its
// lines are "submission-bound ratio: X" over SDL and "submission-bound ratio vs SFML: X",
// both by frames a second, then the same by CPU a frame (all threads, and the drawing thread
// alone), which a busy machine disturbs less.
//
// Our side is a scene as a game builds it: a layer of sprite nodes, each moved and turned
// through the node's own setters every frame. The others draw the same movers with their
// usual fast path. Every side ends each frame with its present call and glFinish.
//
// SFML draws through GLX, so it needs an X display (xvfb-run does); it runs in a child
// process forked before any GL is touched, so that no GLX and EGL contexts meet in one
// thread.
//
//   render_bench [--seconds S] [--rounds N] [--counts 250,1000,...] [--tiny-counts 20000,...]
//                [--only fill|submission] [--pictures DIR] [--profile ours|sdl|sfml [--frames N]]
//
// --pictures writes each side's frame after one second of movement, to compare; --profile
// runs one side alone (the first count of the case) for a profiler, with --frames for a fixed
// number of frames after the warm-up (repeatable instruction counts under callgrind).
#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/render/GLSurface.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

#ifdef PAWTUMBLE_BENCH_SFML
#include <SFML/Graphics.hpp>
#endif

namespace {

constexpr int kScreenWide = 640, kScreenHigh = 1136;
constexpr int kCell = 64, kCellsAcross = 4;  // a 256 x 256 atlas of 16 pictures
constexpr float kFillSpritePixels = 48;      // on screen
constexpr float kTinySpritePixels = 2;

// Pictures: rings of different colours, soft at the edge.
eng::Image makeAtlas() {
    eng::Image atlas(kCell * kCellsAcross, kCell * kCellsAcross);
    for (int cell = 0; cell < kCellsAcross * kCellsAcross; ++cell) {
        int ox = (cell % kCellsAcross) * kCell, oy = (cell / kCellsAcross) * kCell;
        auto shade = static_cast<uint8_t>(120 + cell * 8);
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                float dx = x + 0.5f - kCell / 2.0f, dy = y + 0.5f - kCell / 2.0f;
                float r = std::sqrt(dx * dx + dy * dy);
                float a = std::clamp(kCell / 2.0f - r, 0.0f, 1.0f);
                bool ring = r > kCell * 0.3f;
                atlas.setPixel(
                    ox + x, oy + y,
                    {ring ? shade : uint8_t(255), ring ? uint8_t(255 - shade) : uint8_t(255), 200,
                     static_cast<uint8_t>(a * 255)});
            }
    }
    return atlas;
}

// The moving things, shared by every renderer: positions in pixels, y down.
struct Mover {
    float x, y, vx, vy, angle, spin;
    int cell;
    uint8_t r, g, b;
};

std::vector<Mover> makeMovers(int count) {
    std::vector<Mover> movers(static_cast<size_t>(count));
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (Mover& m : movers) {
        m.x = next() * kScreenWide;
        m.y = next() * kScreenHigh;
        m.vx = (next() - 0.5f) * 300;
        m.vy = (next() - 0.5f) * 300;
        m.angle = next() * 360;
        m.spin = (next() - 0.5f) * 360;
        m.cell = static_cast<int>(next() * 16) % 16;
        m.r = static_cast<uint8_t>(128 + next() * 127);
        m.g = static_cast<uint8_t>(128 + next() * 127);
        m.b = static_cast<uint8_t>(128 + next() * 127);
    }
    return movers;
}

void move(std::vector<Mover>& movers, float dt) {
    for (Mover& m : movers) {
        m.x += m.vx * dt;
        m.y += m.vy * dt;
        if (m.x < 0 || m.x > kScreenWide) m.vx = -m.vx;
        if (m.y < 0 || m.y > kScreenHigh) m.vy = -m.vy;
        m.angle += m.spin * dt;
    }
}

constexpr float kFrameTime = 1.0f / 60;

// The pictures the sides write for comparison show the movers after one second.
std::vector<Mover> moversForPicture(int count) {
    std::vector<Mover> movers = makeMovers(count);
    for (int i = 0; i < 60; ++i)
        move(movers, kFrameTime);
    return movers;
}

// What one measured side is asked to draw.
struct Job {
    int count = 0;
    float spritePixels = 0;
    double seconds = 0;
    int frames = 0;          // when above 0, exactly this many frames instead (for callgrind)
    char picture[512] = {};  // where to write the last frame as a PNG, if not empty
};

// How fast one side drew: frames per second, and CPU time per frame, of the thread that drew
// (the submitting thread: our code, SDL's or SFML's, and the driver's work on that thread) and
// of the whole process (the rasteriser's threads too: what a busy machine or a weak one pays).
struct Speed {
    double fps = 0;
    double threadMs = 0;
    double processMs = 0;
};

double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs frames until the job's time passes (after a warm-up).
template <class Frame>
Speed measure(const Job& job, Frame frame) {
    constexpr int kFewest = 5;
    for (int i = 0; i < kFewest; ++i)
        frame();
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    double threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    int frames = 0;
    double elapsed = 0;
    while (job.frames > 0 ? frames < job.frames : elapsed < job.seconds || frames < kFewest) {
        frame();
        ++frames;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return {frames / elapsed, (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart) * 1000 / frames,
            (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) * 1000 / frames};
}

Speed runOurs(const Job& job, unsigned& drawCalls) {
    eng::GLSurface::Settings settings;
    settings.headless = true;
    settings.width = kScreenWide;
    settings.height = kScreenHigh;
    auto surface = eng::GLSurface::create(settings);
    if (!surface) return {};
    auto renderer = std::make_unique<eng::Renderer>();
    eng::Director* director = eng::Director::getInstance();
    director->setFrameSize({kScreenWide, kScreenHigh});
    director->setDesignResolution(1536, 2048);
    float unitsPerPixel = 2048.0f / kScreenHigh;

    eng::RefPtr<eng::Scene> scene(eng::Scene::create());
    eng::Layer* layer = eng::Layer::create();
    scene->addChild(layer);
    eng::RefPtr<eng::Texture> atlas(eng::Texture::create(makeAtlas()));
    // One frame per picture of the atlas, shared by the sprites that show it, as a sheet's are.
    std::vector<eng::RefPtr<eng::SpriteFrame>> frames;
    for (int cell = 0; cell < kCellsAcross * kCellsAcross; ++cell) {
        eng::Rect rect{static_cast<float>((cell % kCellsAcross) * kCell),
                       static_cast<float>((cell / kCellsAcross) * kCell), kCell, kCell};
        frames.emplace_back(eng::SpriteFrame::create(atlas, rect));
    }
    std::vector<Mover> movers = makeMovers(job.count);
    std::vector<eng::Sprite*> sprites;
    for (const Mover& m : movers) {
        auto* sprite = eng::Sprite::createWithSpriteFrame(frames[static_cast<size_t>(m.cell)]);
        sprite->setScale(job.spritePixels / kCell * unitsPerPixel);
        sprite->setColor({m.r, m.g, m.b});
        layer->addChild(sprite);
        sprites.push_back(sprite);
    }
    eng::AutoreleasePool::drain();
    eng::Size win = director->getWinSize();
    auto draw = [&] {
        for (size_t i = 0; i < movers.size(); ++i) {
            sprites[i]->setPosition(movers[i].x * unitsPerPixel,
                                    (kScreenHigh - movers[i].y) * unitsPerPixel);
            sprites[i]->setRotation(movers[i].angle);
        }
        renderer->beginFrame(kScreenWide, kScreenHigh, win);
        renderer->clear({0.1f, 0.1f, 0.15f, 1});
        renderer->drawScene(scene);
        renderer->endFrame();
    };
    Speed speed = measure(job, [&] {
        move(movers, kFrameTime);
        draw();
        surface->swapBuffers();
        glFinish();
    });
    drawCalls = renderer->getLastFrameDrawCalls();
    if (job.picture[0]) {
        movers = moversForPicture(job.count);
        draw();
        eng::writeScreenshot(*renderer, job.picture);
    }
    scene.reset();
    frames.clear();
    atlas.reset();
    eng::Director::destroy();
    renderer.reset();
    return speed;
}

Speed runSdl(const Job& job) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return {};
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    // The same surface as ours: 8-bit RGBA, no depth, 8-bit stencil.
    for (SDL_GLattr channel :
         {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE, SDL_GL_ALPHA_SIZE})
        SDL_GL_SetAttribute(channel, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kScreenWide, kScreenHigh,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "SDL renderer: %s\n", SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return {};
    }
    eng::Image atlas = makeAtlas();
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                             SDL_TEXTUREACCESS_STATIC, atlas.width, atlas.height);
    SDL_UpdateTexture(texture, nullptr, atlas.pixels.data(), atlas.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    std::vector<Mover> movers = makeMovers(job.count);
    const float size = job.spritePixels;
    auto draw = [&] {
        SDL_SetRenderDrawColor(renderer, 25, 25, 38, 255);
        SDL_RenderClear(renderer);
        for (const Mover& m : movers) {
            SDL_Rect source{(m.cell % kCellsAcross) * kCell, (m.cell / kCellsAcross) * kCell, kCell,
                            kCell};
            SDL_FRect target{m.x - size / 2, m.y - size / 2, size, size};
            SDL_SetTextureColorMod(texture, m.r, m.g, m.b);
            SDL_RenderCopyExF(renderer, texture, &source, &target, m.angle, nullptr, SDL_FLIP_NONE);
        }
    };
    Speed speed = measure(job, [&] {
        move(movers, kFrameTime);
        draw();
        SDL_RenderPresent(renderer);
        glFinish();
    });
    if (job.picture[0]) {
        movers = moversForPicture(job.count);
        draw();
        eng::Image frame(kScreenWide, kScreenHigh);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, frame.pixels.data(),
                             kScreenWide * 4);
        eng::writePng(frame, job.picture);
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return speed;
}

#ifdef PAWTUMBLE_BENCH_SFML
// The usual fast path of an SFML game for many small things: one vertex array of quads,
// rebuilt every frame, drawn with the atlas in one call into an off-screen target.
Speed runSfml(const Job& job) {
    sf::RenderTexture target;
    if (!target.create(kScreenWide, kScreenHigh)) return {};
    eng::Image atlasPixels = makeAtlas();
    sf::Texture atlas;
    if (!atlas.create(atlasPixels.width, atlasPixels.height)) return {};
    atlas.update(atlasPixels.pixels.data());
    atlas.setSmooth(true);
    std::vector<Mover> movers = makeMovers(job.count);
    sf::VertexArray quads(sf::Quads, movers.size() * 4);
    sf::RenderStates states(&atlas);
    const float half = job.spritePixels / 2;
    constexpr float kRadiansPerDegree = 3.14159265358979f / 180;
    auto draw = [&] {
        for (size_t i = 0; i < movers.size(); ++i) {
            const Mover& m = movers[i];
            // Turned clockwise on the screen (y down), as SDL turns its copies.
            float c = std::cos(m.angle * kRadiansPerDegree),
                  s = std::sin(m.angle * kRadiansPerDegree);
            auto u0 = static_cast<float>((m.cell % kCellsAcross) * kCell);
            auto v0 = static_cast<float>((m.cell / kCellsAcross) * kCell);
            const float corners[4][2] = {
                {-half, -half}, {half, -half}, {half, half}, {-half, half}};
            const float tex[4][2] = {
                {u0, v0}, {u0 + kCell, v0}, {u0 + kCell, v0 + kCell}, {u0, v0 + kCell}};
            sf::Color tint(m.r, m.g, m.b);
            for (int k = 0; k < 4; ++k) {
                sf::Vertex& v = quads[i * 4 + k];
                v.position = {m.x + corners[k][0] * c - corners[k][1] * s,
                              m.y + corners[k][0] * s + corners[k][1] * c};
                v.texCoords = {tex[k][0], tex[k][1]};
                v.color = tint;
            }
        }
        target.clear(sf::Color(25, 25, 38));
        target.draw(quads, states);
    };
    Speed speed = measure(job, [&] {
        move(movers, kFrameTime);
        draw();
        target.display();
        glFinish();
    });
    if (job.picture[0]) {
        movers = moversForPicture(job.count);
        draw();
        target.display();
        target.getTexture().copyToImage().saveToFile(job.picture);
    }
    return speed;
}

// SFML's rounds run in a child forked before anything else touches GL; the parent sends it
// jobs down one pipe and reads how fast it drew from another. A child that dies (SFML ends
// the process when it finds no X display) just means no SFML figures.
class SfmlSide {
public:
    bool start() {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            why_ = "no X display (run under xvfb-run for SFML's figures)";
            return false;
        }
        std::signal(SIGPIPE, SIG_IGN);  // a child that died is seen as a short write
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
            why_ = "no pipe";
            return false;
        }
        std::fflush(stdout);
        pid_ = fork();
        if (pid_ < 0) {
            why_ = "no fork";
            return false;
        }
        if (pid_ == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            serve(toChild[0], fromChild[1]);
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        toChild_ = toChild[1];
        fromChild_ = fromChild[0];
        return true;
    }

    // Nothing when the child is gone.
    Speed run(const Job& job) {
        if (pid_ <= 0) return {};
        Speed speed;
        if (write(toChild_, &job, sizeof job) != static_cast<ssize_t>(sizeof job) ||
            read(fromChild_, &speed, sizeof speed) != static_cast<ssize_t>(sizeof speed)) {
            why_ = "SFML's side stopped (see its message above)";
            stop();
            return {};
        }
        return speed;
    }

    void stop() {
        if (pid_ <= 0) return;
        close(toChild_);  // the child's read ends, and so does the child
        close(fromChild_);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

    ~SfmlSide() { stop(); }
    const char* why() const { return why_; }

private:
    static void serve(int in, int out) {
        Job job;
        while (read(in, &job, sizeof job) == static_cast<ssize_t>(sizeof job)) {
            Speed speed = runSfml(job);
            if (write(out, &speed, sizeof speed) != static_cast<ssize_t>(sizeof speed)) return;
        }
    }

    pid_t pid_ = 0;
    int toChild_ = -1, fromChild_ = -1;
    const char* why_ = "";
};
#else
class SfmlSide {
public:
    bool start() { return false; }
    Speed run(const Job&) { return {}; }
    const char* why() const { return "not built (CMake found no SFML; Debian's libsfml-dev)"; }
};
#endif

std::vector<int> parseCounts(const char* text) {
    std::vector<int> counts;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        long n = std::strtol(p, &end, 10);
        if (end == p) break;
        if (n > 0) counts.push_back(static_cast<int>(n));
        p = *end == ',' ? end + 1 : end;
    }
    return counts;
}

// Ours over the others, the least over the counts tried: by frames a second, and by CPU a
// frame on the drawing thread (theirs over ours).
struct Ratios {
    double overSdl = 1e9, overSfml = 1e9;
    double threadOverSdl = 1e9, threadOverSfml = 1e9;
    double processOverSdl = 1e9, processOverSfml = 1e9;
    bool ok = true;
};

// The best of several rounds: most frames a second, least CPU a frame.
void keepBest(Speed& best, const Speed& round) {
    if (round.fps <= 0) return;
    if (best.fps <= 0) {
        best = round;
        return;
    }
    best.fps = std::max(best.fps, round.fps);
    best.threadMs = std::min(best.threadMs, round.threadMs);
    best.processMs = std::min(best.processMs, round.processMs);
}

// Short rounds that take turns, best of each: a busy moment on the machine hurts one round,
// not one side, and no side always goes first. With `threadTimes` the lines also give each
// side's CPU time per frame on the thread that draws.
Ratios runCase(const char* name, float spritePixels, const std::vector<int>& counts, double seconds,
               int rounds, bool threadTimes, const std::string& pictures, SfmlSide* sfml) {
    Ratios ratios;
    for (int count : counts) {
        Job job;
        job.count = count;
        job.spritePixels = spritePixels;
        job.seconds = seconds / rounds;
        unsigned drawCalls = 0;
        Speed ours, sdl, other;
        for (int round = 0; round < rounds; ++round) {
            for (int turn = 0; turn < 3; ++turn) {
                switch ((round + turn) % 3) {
                    case 0:
                        keepBest(ours, runOurs(job, drawCalls));
                        break;
                    case 1:
                        keepBest(sdl, runSdl(job));
                        break;
                    default:
                        if (sfml) keepBest(other, sfml->run(job));
                }
            }
        }
        if (ours.fps <= 0 || sdl.fps <= 0) {
            std::printf("N=%d: no GL ES 2 context\n", count);
            ratios.ok = false;
            return ratios;
        }
        if (!pictures.empty()) {
            auto path = [&](const char* side) {
                std::snprintf(job.picture, sizeof job.picture, "%s/%s_%d_%s.png", pictures.c_str(),
                              name, count, side);
            };
            path("ours");
            runOurs(job, drawCalls);
            path("sdl");
            runSdl(job);
            path("sfml");
            if (sfml) sfml->run(job);
            job.picture[0] = 0;
        }
        auto side = [threadTimes](const char* label, const Speed& speed) {
            std::printf("%s %8.1f fps", label, speed.fps);
            if (threadTimes)
                std::printf(" (CPU %.1f ms drawing thread, %.1f ms all)", speed.threadMs,
                            speed.processMs);
        };
        double ratio = ours.fps / sdl.fps;
        ratios.overSdl = std::min(ratios.overSdl, ratio);
        ratios.threadOverSdl = std::min(ratios.threadOverSdl, sdl.threadMs / ours.threadMs);
        ratios.processOverSdl = std::min(ratios.processOverSdl, sdl.processMs / ours.processMs);
        std::printf("N=%-6d ", count);
        side("ours", ours);
        std::printf(" (%u draw calls)   ", drawCalls);
        side("SDL", sdl);
        std::printf("   ratio %.2f", ratio);
        if (other.fps > 0) {
            ratios.overSfml = std::min(ratios.overSfml, ours.fps / other.fps);
            ratios.threadOverSfml = std::min(ratios.threadOverSfml, other.threadMs / ours.threadMs);
            ratios.processOverSfml =
                std::min(ratios.processOverSfml, other.processMs / ours.processMs);
            std::printf("   ");
            side("SFML", other);
            std::printf("   ratio %.2f", ours.fps / other.fps);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return ratios;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 1.5;
    int rounds = 5;
    // Below about a hundred sprites both sides only wait for the software rasteriser to clear
    // and present the frame, and come out even within the noise.
    std::vector<int> fillCounts{250, 1000, 5000, 20000};
    std::vector<int> tinyCounts{20000, 60000};
    bool fill = true, submission = true;
    std::string pictures, profile;
    int frames = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::max(0.1, std::atof(argv[++i]));
        } else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--counts") && i + 1 < argc) {
            fillCounts = parseCounts(argv[++i]);
        } else if (!std::strcmp(argv[i], "--tiny-counts") && i + 1 < argc) {
            tinyCounts = parseCounts(argv[++i]);
        } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc &&
                   (!std::strcmp(argv[i + 1], "fill") || !std::strcmp(argv[i + 1], "submission"))) {
            fill = !std::strcmp(argv[++i], "fill");
            submission = !fill;
        } else if (!std::strcmp(argv[i], "--profile") && i + 1 < argc) {
            // One side alone, for a profiler: --profile ours|sdl|sfml.
            profile = argv[++i];
        } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--pictures") && i + 1 < argc) {
            pictures = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: render_bench [--seconds S] [--rounds N] [--counts 250,1000,...] "
                         "[--tiny-counts 20000,...] [--only fill|submission] [--pictures DIR] "
                         "[--profile ours|sdl|sfml [--frames N]]\n");
            return 2;
        }
    }
    SfmlSide sfml;
    const bool withSfml = (profile.empty() || profile == "sfml") && sfml.start();
    // Headless: SDL's off-screen driver for ours and SDL's.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (!profile.empty()) {
        Job job;
        job.count = submission ? tinyCounts.at(0) : fillCounts.at(0);
        job.spritePixels = submission ? kTinySpritePixels : kFillSpritePixels;
        job.seconds = seconds;
        job.frames = frames;
        unsigned drawCalls = 0;
        Speed speed = profile == "ours"  ? runOurs(job, drawCalls)
                      : profile == "sdl" ? runSdl(job)
                                         : sfml.run(job);
        std::printf("%s, N=%d, %g px: %.1f fps, CPU a frame %.2f ms drawing thread, %.2f ms all\n",
                    profile.c_str(), job.count, static_cast<double>(job.spritePixels), speed.fps,
                    speed.threadMs, speed.processMs);
        return speed.fps > 0 ? 0 : 1;
    }
    std::printf("%d x %d pixels, best of %d rounds in %.1f s a side\n", kScreenWide, kScreenHigh,
                rounds, seconds);
    if (!withSfml) std::printf("SFML: %s\n", sfml.why());
    if (fill) {
        std::printf("fill-bound: sprites %g px\n", static_cast<double>(kFillSpritePixels));
        Ratios r = runCase("fill", kFillSpritePixels, fillCounts, seconds, rounds, false, pictures,
                           withSfml ? &sfml : nullptr);
        if (!r.ok) return 1;
        std::printf("min ratio: %.2f\n", r.overSdl);
    }
    if (submission) {
        std::printf("submission-bound: sprites %g px\n", static_cast<double>(kTinySpritePixels));
        Ratios r = runCase("submission", kTinySpritePixels, tinyCounts, seconds, rounds, true,
                           pictures, withSfml ? &sfml : nullptr);
        if (!r.ok) return 1;
        std::printf("submission-bound ratio: %.2f\n", r.overSdl);
        if (r.overSfml < 1e9) {
            std::printf("submission-bound ratio vs SFML: %.2f\n", r.overSfml);
        } else {
            std::printf("submission-bound ratio vs SFML: none (SFML: %s)\n", sfml.why());
        }
        // Less sensitive to a busy machine than frames a second: the CPU a frame costs.
        auto cpuRatios = [](const char* what, double overSdl, double overSfml) {
            std::printf("submission-bound %s CPU ratio: %.2f over SDL", what, overSdl);
            if (overSfml < 1e9) std::printf(", %.2f over SFML", overSfml);
            std::printf("\n");
        };
        cpuRatios("all-threads", r.processOverSdl, r.processOverSfml);
        cpuRatios("drawing-thread", r.threadOverSdl, r.threadOverSfml);
    }
    return 0;
}
