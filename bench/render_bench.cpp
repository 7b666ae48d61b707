// Frames per second for N moving, rotating, tinted sprites from one atlas: our renderer
// against SDL2's own GL ES 2 renderer (with its batching on), same scene, same headless
// surface kind, one run. The last line is "min ratio: X", ours over SDL's, the smallest
// over the N tried.
//
//   render_bench [--seconds S] [--counts 100,1000,...]
#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"

namespace {

constexpr int kScreenWide = 640, kScreenHigh = 1136;
constexpr int kCell = 64, kCellsAcross = 4;  // a 256 x 256 atlas of 16 pictures
constexpr float kSpriteSize = 48;            // on screen, in pixels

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

// The moving things, shared by both renderers: positions in pixels, y down.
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

// Runs frames until `seconds` pass (after a warm-up); returns frames per second.
template <class Frame>
double measure(double seconds, Frame frame) {
    for (int i = 0; i < 10; ++i)
        frame();
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    int frames = 0;
    double elapsed = 0;
    while (elapsed < seconds || frames < 10) {
        frame();
        ++frames;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return frames / elapsed;
}

double runOurs(int count, double seconds, unsigned& drawCalls) {
    eng::GLSurface::Settings settings;
    settings.headless = true;
    settings.width = kScreenWide;
    settings.height = kScreenHigh;
    auto surface = eng::GLSurface::create(settings);
    if (!surface) return 0;
    auto renderer = std::make_unique<eng::Renderer>();
    eng::Director* director = eng::Director::getInstance();
    director->setFrameSize({kScreenWide, kScreenHigh});
    director->setDesignResolution(1536, 2048);
    float unitsPerPixel = 2048.0f / kScreenHigh;

    eng::RefPtr<eng::Scene> scene(eng::Scene::create());
    eng::RefPtr<eng::Texture> atlas(eng::Texture::create(makeAtlas()));
    std::vector<Mover> movers = makeMovers(count);
    std::vector<eng::Sprite*> sprites;
    for (const Mover& m : movers) {
        eng::Rect cell{static_cast<float>((m.cell % kCellsAcross) * kCell),
                       static_cast<float>((m.cell / kCellsAcross) * kCell), kCell, kCell};
        auto* sprite = eng::Sprite::createWithTexture(atlas, cell);
        sprite->setScale(kSpriteSize / kCell * unitsPerPixel);
        sprite->setColor({m.r, m.g, m.b});
        scene->addChild(sprite);
        sprites.push_back(sprite);
    }
    eng::AutoreleasePool::drain();
    eng::Size win = director->getWinSize();
    double fps = measure(seconds, [&] {
        move(movers, 1.0f / 60);
        for (size_t i = 0; i < movers.size(); ++i) {
            sprites[i]->setPosition(movers[i].x * unitsPerPixel,
                                    (kScreenHigh - movers[i].y) * unitsPerPixel);
            sprites[i]->setRotation(movers[i].angle);
        }
        renderer->beginFrame(kScreenWide, kScreenHigh, win);
        renderer->clear({0.1f, 0.1f, 0.15f, 1});
        renderer->drawScene(scene);
        renderer->endFrame();
        surface->swapBuffers();
        glFinish();
    });
    drawCalls = renderer->getLastFrameDrawCalls();
    scene.reset();
    atlas.reset();
    eng::Director::destroy();
    renderer.reset();
    return fps;
}

double runSdl(int count, double seconds) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    // The same surface as ours: 8-bit RGBA, 24-bit depth, 8-bit stencil.
    for (SDL_GLattr channel :
         {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE, SDL_GL_ALPHA_SIZE})
        SDL_GL_SetAttribute(channel, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kScreenWide, kScreenHigh,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "SDL renderer: %s\n", SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    eng::Image atlas = makeAtlas();
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                             SDL_TEXTUREACCESS_STATIC, atlas.width, atlas.height);
    SDL_UpdateTexture(texture, nullptr, atlas.pixels.data(), atlas.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    std::vector<Mover> movers = makeMovers(count);
    double fps = measure(seconds, [&] {
        move(movers, 1.0f / 60);
        SDL_SetRenderDrawColor(renderer, 25, 25, 38, 255);
        SDL_RenderClear(renderer);
        for (const Mover& m : movers) {
            SDL_Rect source{(m.cell % kCellsAcross) * kCell, (m.cell / kCellsAcross) * kCell, kCell,
                            kCell};
            SDL_FRect target{m.x - kSpriteSize / 2, m.y - kSpriteSize / 2, kSpriteSize,
                             kSpriteSize};
            SDL_SetTextureColorMod(texture, m.r, m.g, m.b);
            SDL_RenderCopyExF(renderer, texture, &source, &target, m.angle, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderPresent(renderer);
        glFinish();
    });
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fps;
}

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

}  // namespace

int main(int argc, char** argv) {
    double seconds = 1.5;
    // Below about a hundred sprites both sides only wait for the software rasteriser to clear
    // and present the frame, and come out even within the noise.
    std::vector<int> counts{250, 1000, 5000, 20000};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::max(0.1, std::atof(argv[++i]));
        } else if (!std::strcmp(argv[i], "--counts") && i + 1 < argc) {
            counts = parseCounts(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: render_bench [--seconds S] [--counts 100,1000,...]\n");
            return 2;
        }
    }
    // Headless: SDL's off-screen driver for both.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    std::printf("%d x %d pixels, sprites %g px, best of 3 rounds in %.1f s a side\n", kScreenWide,
                kScreenHigh, static_cast<double>(kSpriteSize), seconds);
    double minRatio = 1e9;
    for (int count : counts) {
        // Alternating short rounds, best of each: a busy moment on the machine hurts one
        // round, not one side.
        unsigned drawCalls = 0;
        double ours = 0, sdl = 0;
        for (int round = 0; round < 3; ++round) {
            ours = std::max(ours, runOurs(count, seconds / 3, drawCalls));
            sdl = std::max(sdl, runSdl(count, seconds / 3));
        }
        if (ours <= 0 || sdl <= 0) {
            std::printf("N=%d: no GL ES 2 context\n", count);
            return 1;
        }
        double ratio = ours / sdl;
        minRatio = std::min(minRatio, ratio);
        std::printf("N=%-6d ours %8.1f fps (%u draw calls)   SDL %8.1f fps   ratio %.2f\n", count,
                    ours, drawCalls, sdl, ratio);
        std::fflush(stdout);
    }
    std::printf("min ratio: %.2f\n", minRatio);
    return 0;
}
