#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/GL.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace eng {

namespace gl {
namespace {
uint32_t g_generation = 0;
uint32_t g_lastGeneration = 0;
}  // namespace
uint32_t currentGeneration() {
    return g_generation;
}
uint32_t openGeneration() {
    return g_generation = ++g_lastGeneration;
}
void closeGeneration() {
    g_generation = 0;
}
}  // namespace gl

namespace {

constexpr size_t kMaxBatchVertices = 65535;
constexpr size_t kMaxBatchQuads = kMaxBatchVertices / 4;
constexpr unsigned kMaxStencilDepth = 8;
// Numbered stencils: layers that are not nested take the numbers 1 to 15 in the low four bits;
// the four high bits serve the nested layers, one bit each.
constexpr unsigned kNumberMask = 0x0f;
constexpr unsigned kLastNumber = 15;
constexpr unsigned kMaxNumberedDepth = 5;
// Opaque pictures smaller than this stay blended, in one batch with their neighbours.
constexpr float kLeastUnblendedPixels = 128 * 128;

const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform vec2 u_scale;
varying vec2 v_texCoord;
varying lowp vec4 v_color;
void main() {
    gl_Position = vec4(a_position * u_scale - 1.0, 0.0, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

const char* kPlainFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying lowp vec4 v_color;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";

// Appends a piece's triangles, moved to start at base. A broken index would read past the
// piece; such a triangle is dropped.
void appendTriangles(std::vector<uint16_t>& out, size_t base, const uint16_t* indices,
                     size_t indexCount, size_t vertexCount) {
    for (size_t i = 0; i + 2 < indexCount; i += 3) {
        if (indices[i] >= vertexCount || indices[i + 1] >= vertexCount ||
            indices[i + 2] >= vertexCount)
            continue;
        for (size_t k = 0; k < 3; ++k)
            out.push_back(static_cast<uint16_t>(base + indices[i + k]));
    }
}

// Solid colours need no texture fetch (the white texture gives 1 in every channel).
const char* kSolidFragmentShader = R"(
varying lowp vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

// Stencils cut from pictures keep only the pixels that are opaque enough.
const char* kAlphaTestFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_texture;
uniform float u_threshold;
varying vec2 v_texCoord;
varying lowp vec4 v_color;
void main() {
    vec4 color = texture2D(u_texture, v_texCoord) * v_color;
    if (color.a <= u_threshold) discard;
    gl_FragColor = color;
}
)";

unsigned compileShader(GLenum kind, const char* source) {
    unsigned shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        log("renderer: shader does not compile: %s", info);
    }
    return shader;
}

uint8_t scaleByte(unsigned value, unsigned alpha) {
    return static_cast<uint8_t>((value * alpha + 127) / 255);
}

}  // namespace

Color4B premultipliedColor(const Color3B& color, uint8_t opacity) {
    return {scaleByte(color.r, opacity), scaleByte(color.g, opacity), scaleByte(color.b, opacity),
            opacity};
}

Color4B premultipliedColor(const Color4B& color) {
    return premultipliedColor(color.rgb(), color.a);
}

void setQuadPositions(Vertex (&quad)[4], const AffineTransform& toWorld, const Rect& local) {
    quad[0].position = toWorld.apply({local.minX(), local.minY()});
    quad[1].position = toWorld.apply({local.maxX(), local.minY()});
    quad[2].position = toWorld.apply({local.minX(), local.maxY()});
    quad[3].position = toWorld.apply({local.maxX(), local.maxY()});
}

void setQuadTexCoords(Vertex (&quad)[4], float u0, float v0, float u1, float v1) {
    quad[0].texCoord = {u0, v1};
    quad[1].texCoord = {u1, v1};
    quad[2].texCoord = {u0, v0};
    quad[3].texCoord = {u1, v0};
}

void setQuadColor(Vertex (&quad)[4], Color4B premultiplied) {
    for (Vertex& v : quad)
        v.color = premultiplied;
}

Renderer::Renderer() {
    gl::openGeneration();
    // Programs are built when a batch first needs them: the driver compiles each one, and
    // the launch's first frame draws nothing that needs one.
    plain_.fragmentSource = kPlainFragmentShader;
    alphaTest_.fragmentSource = kAlphaTestFragmentShader;
    solid_.fragmentSource = kSolidFragmentShader;
    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
    // Runs of quads, the common case, share one index list made once.
    std::vector<uint16_t> quadIndices;
    quadIndices.reserve(kMaxBatchQuads * 6);
    for (size_t q = 0; q < kMaxBatchQuads; ++q) {
        auto base = static_cast<uint16_t>(q * 4);
        for (int k : {0, 1, 2, 2, 1, 3})
            quadIndices.push_back(static_cast<uint16_t>(base + k));
    }
    glGenBuffers(1, &quadIndexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(quadIndices.size() * sizeof(uint16_t)), quadIndices.data(),
                 GL_STATIC_DRAW);
    white_ = Texture::createPremultiplied(Image(1, 1, {255, 255, 255, 255}));
    vertices_.reserve(4096);
    indices_.reserve(6144);
}

Renderer::~Renderer() {
    white_.reset();  // deletes its name while the generation is still ours
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteBuffers(1, &indexBuffer_);
    glDeleteBuffers(1, &quadIndexBuffer_);
    glDeleteProgram(plain_.id);
    glDeleteProgram(alphaTest_.id);
    glDeleteProgram(solid_.id);
    gl::closeGeneration();
}

Renderer::Program Renderer::buildProgram(const char* fragmentSource) {
    Program program;
    program.fragmentSource = fragmentSource;
    unsigned vs = compileShader(GL_VERTEX_SHADER, kVertexShader);
    unsigned fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    program.id = glCreateProgram();
    glAttachShader(program.id, vs);
    glAttachShader(program.id, fs);
    glBindAttribLocation(program.id, 0, "a_position");
    glBindAttribLocation(program.id, 1, "a_texCoord");
    glBindAttribLocation(program.id, 2, "a_color");
    glLinkProgram(program.id);
    GLint ok = 0;
    glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetProgramInfoLog(program.id, sizeof info, nullptr, info);
        log("renderer: shader program does not link: %s", info);
    }
    glDeleteShader(vs);
    glDeleteShader(fs);
    program.scaleLocation = glGetUniformLocation(program.id, "u_scale");
    program.textureLocation = glGetUniformLocation(program.id, "u_texture");
    program.thresholdLocation = glGetUniformLocation(program.id, "u_threshold");
    glUseProgram(program.id);
    if (program.textureLocation >= 0) glUniform1i(program.textureLocation, 0);
    glUseProgram(0);
    return program;
}

void Renderer::beginFrame(int framePixelsWide, int framePixelsHigh, const Size& designSize,
                          int originX, int originY) {
    frameWide_ = framePixelsWide > 0 ? framePixelsWide : 1;
    frameHigh_ = framePixelsHigh > 0 ? framePixelsHigh : 1;
    originX_ = originX;
    originY_ = originY;
    pixelsPerUnit_ = designSize.height > 0 ? frameHigh_ / designSize.height : 1;
    drawCalls_ = 0;
    triangles_ = 0;
    stencils_ = 0;
    shaded_ = 0;
    stencilShaded_ = 0;
    commands_.clear();
    recordedVertices_.clear();
    recordedIndices_.clear();
    recordedScissorOn_ = false;
    recordedStencilDepth_ = 0;
    stencilUsedLastFrame_ = stencilUsed_;
    stencilUsed_ = false;
    vertices_.clear();
    indices_.clear();
    batchQuadsOnly_ = true;
    batchOpaque_ = true;
    batchTexture_ = 0;
    batchBlend_ = BlendFunc::normal();
    batchAlphaTest_ = false;
    batchUnblended_ = false;
    scissorOn_ = false;
    glScissorOn_ = false;
    stencilLayers_.clear();
    drawingStencil_ = false;
    stencilPending_ = false;
    stencilClean_ = false;  // what the last frame left there

    glViewport(originX_, originY_, frameWide_, frameHigh_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0);
    glEnable(GL_BLEND);
    blendOn_ = true;
    glActiveTexture(GL_TEXTURE0);

    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    auto offset = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          offset(offsetof(Vertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          offset(offsetof(Vertex, texCoord)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          offset(offsetof(Vertex, color)));

    scale_ = {2 * pixelsPerUnit_ / frameWide_, 2 * pixelsPerUnit_ / frameHigh_};
}

void Renderer::useProgram(Program& program) {
    if (currentProgram_ != &program) {
        glUseProgram(program.id);
        currentProgram_ = &program;
    }
    // Uniforms stay with their program; set again only when the frame size changed.
    if (!(program.scale == scale_)) {
        glUniform2f(program.scaleLocation, scale_.x, scale_.y);
        program.scale = scale_;
    }
}

void Renderer::clear(const Color4F& color) {
    sendRecorded();
    flushBatch();
    if (glScissorOn_) glDisable(GL_SCISSOR_TEST);
    glClearColor(color.r * color.a, color.g * color.a, color.b * color.a, color.a);
    if (options_.numberedStencils && stencilUsedLastFrame_ && stencilLayers_.empty()) {
        // Clearing every buffer at once is the driver's fast clear; depth (never used) is
        // cleared too, or the stencil would need a masked clear beside it.
        glStencilMask(0xff);
        glClearStencil(0);
        glDepthMask(GL_TRUE);
        glClearDepthf(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glStencilMask(0);
        stencilClean_ = true;
        nextStencilNumber_ = 1;
    } else {
        // The stencil is cleared when the first stencil layer of a frame starts (frames
        // without stencils never touch it).
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (glScissorOn_) glEnable(GL_SCISSOR_TEST);
}

void Renderer::drawScene(Node* root) {
    if (root) root->visit(*this, AffineTransform::identity());
}

void Renderer::endFrame() {
    sendRecorded();
    flushBatch();
    if (scissorOn_) sendNoScissor();
    while (!stencilLayers_.empty())
        sendEndStencil();
    recordedScissorOn_ = false;
    recordedStencilDepth_ = 0;
    lastDrawCalls_ = drawCalls_;
    lastStencils_ = stencils_;
    lastTriangles_ = triangles_;
    lastShaded_ = shaded_;
    lastStencilShaded_ = stencilShaded_;
    ++framesDrawn_;
}

void Renderer::useState(Texture* texture, BlendFunc blend, bool unblended) {
    unsigned name = texture ? texture->getGLName() : white_->getGLName();
    bool alphaTest = drawingStencil_ && alphaThreshold_ < 1;
    if (name != batchTexture_ || !(blend == batchBlend_) || alphaTest != batchAlphaTest_ ||
        unblended != batchUnblended_) {
        flushBatch();
        batchTexture_ = name;
        batchBlend_ = blend;
        batchAlphaTest_ = alphaTest;
        batchUnblended_ = unblended;
    }
}

bool Renderer::recordingStencil() const {
    return drawingStencil_ && !stencilLayers_.back().drawn;
}

// Whether the piece lies wholly outside the frame or the scissor's rectangle.
bool Renderer::unseen(const Vertex* vertices, size_t count, bool scissored,
                      const Rect& scissor) const {
    Vec2 lo = vertices[0].position, hi = lo;
    for (size_t i = 1; i < count; ++i) {
        const Vec2& p = vertices[i].position;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    float right = frameWide_ / pixelsPerUnit_, top = frameHigh_ / pixelsPerUnit_;
    if (hi.x <= 0 || hi.y <= 0 || lo.x >= right || lo.y >= top) return true;
    if (scissored) {
        const Rect& r = scissor;
        if (hi.x <= r.minX() || hi.y <= r.minY() || lo.x >= r.maxX() || lo.y >= r.maxY())
            return true;
    }
    return false;
}

namespace {

struct Box {
    float x0, y0, x1, y1;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    Box cut(const Box& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
};

// An upright rectangle (corners in quad order) and its box.
bool uprightBox(const Vertex* q, Box& box) {
    if (q[0].position.y != q[1].position.y || q[2].position.y != q[3].position.y ||
        q[0].position.x != q[2].position.x || q[1].position.x != q[3].position.x)
        return false;
    box = {std::min(q[0].position.x, q[1].position.x), std::min(q[0].position.y, q[2].position.y),
           std::max(q[0].position.x, q[1].position.x), std::max(q[0].position.y, q[2].position.y)};
    return true;
}

Box boundsOf(const Vertex* v, size_t count) {
    Box box{v[0].position.x, v[0].position.y, v[0].position.x, v[0].position.y};
    for (size_t k = 1; k < count; ++k)
        box = {std::min(box.x0, v[k].position.x), std::min(box.y0, v[k].position.y),
               std::max(box.x1, v[k].position.x), std::max(box.y1, v[k].position.y)};
    return box;
}

// Shrinks `shown` by a box drawn over it, where the box spans it in one direction.
void takeAway(Box& shown, const Box& c) {
    bool acrossX = c.x0 <= shown.x0 && c.x1 >= shown.x1;
    bool acrossY = c.y0 <= shown.y0 && c.y1 >= shown.y1;
    if (acrossX && c.y0 <= shown.y0 && c.y1 > shown.y0)
        shown.y0 = c.y1;
    else if (acrossX && c.y1 >= shown.y1 && c.y0 < shown.y1)
        shown.y1 = c.y0;
    else if (acrossY && c.x0 <= shown.x0 && c.x1 > shown.x0)
        shown.x0 = c.x1;
    else if (acrossY && c.x1 >= shown.x1 && c.x0 < shown.x1)
        shown.x1 = c.x0;
}

// Takes a box drawn over them away from `parts`, each part becoming what is left of it: none,
// one box, or up to four around the cover. A part splits only where the cover hides at least
// `leastHidden` of it and the parts stay at most `mostParts`: the pieces added must pay for
// themselves in pixels not shaded.
void subtractCover(std::vector<Box>& parts, const Box& c, float leastHidden, size_t mostParts) {
    for (size_t k = 0; k < parts.size();) {
        const Box p = parts[k];
        const Box hidden = p.cut(c);
        if (hidden.empty()) {
            ++k;
            continue;
        }
        Box left[4];
        size_t count = 0;
        if (c.y0 > p.y0) left[count++] = {p.x0, p.y0, p.x1, c.y0};
        if (c.y1 < p.y1) left[count++] = {p.x0, c.y1, p.x1, p.y1};
        if (c.x0 > p.x0) left[count++] = {p.x0, hidden.y0, c.x0, hidden.y1};
        if (c.x1 < p.x1) left[count++] = {c.x1, hidden.y0, p.x1, hidden.y1};
        if (count > 1 && ((hidden.x1 - hidden.x0) * (hidden.y1 - hidden.y0) < leastHidden ||
                          parts.size() - 1 + count > mostParts)) {
            ++k;
            continue;
        }
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(k));
        parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(k), left, left + count);
        k += count;
    }
}

// A quad's texture coordinates as a map of its box: tex = origin + x * alongX + y * alongY,
// when the quad is upright and its corners agree with one such map.
struct TexMap {
    Vec2 origin, alongX, alongY;
    Vec2 at(float x, float y) const { return origin + alongX * x + alongY * y; }
};

uint8_t& channel(Color4B& color, int c) {
    return c == 0 ? color.r : c == 1 ? color.g : c == 2 ? color.b : color.a;
}
int channel(const Color4B& color, int c) {
    return c == 0 ? color.r : c == 1 ? color.g : c == 2 ? color.b : color.a;
}

bool texMapOf(const Vertex* q, TexMap& map) {
    const float dx = q[1].position.x - q[0].position.x, dy = q[2].position.y - q[0].position.y;
    if (dx == 0 || dy == 0) return false;
    map.alongX = (q[1].texCoord - q[0].texCoord) * (1 / dx);
    map.alongY = (q[2].texCoord - q[0].texCoord) * (1 / dy);
    map.origin = q[0].texCoord - map.alongX * q[0].position.x - map.alongY * q[0].position.y;
    Vec2 fourth = map.at(q[3].position.x, q[3].position.y);
    const float slack = 1e-5f;
    return std::abs(fourth.x - q[3].texCoord.x) <= slack &&
           std::abs(fourth.y - q[3].texCoord.y) <= slack;
}

// Whether the pieces met in the recorded commands draw a stencil's shape (between a layer's
// start and its content) or colour, through nested layers.
struct Shaping {
    bool now;
    std::vector<bool> around;
    void layerBegins() {
        around.push_back(now);
        now = true;
    }
    void contentBegins() { now = false; }
    void layerEnds() {
        now = !around.empty() && around.back();
        if (!around.empty()) around.pop_back();
    }
};

// The part of a quad (corners in quad order, whose texture coordinates follow `map` and whose
// colours are an even map of its box) that lies in `shown`, with its texture coordinates and
// colours where the whole quad had them.
void cutQuadTo(const Vertex (&corner)[4], const TexMap& map, const Box& shown, Vertex* out) {
    const float width = corner[1].position.x - corner[0].position.x;
    const float height = corner[2].position.y - corner[0].position.y;
    const float xs[2] = {width > 0 ? shown.x0 : shown.x1, width > 0 ? shown.x1 : shown.x0};
    const float ys[2] = {height > 0 ? shown.y0 : shown.y1, height > 0 ? shown.y1 : shown.y0};
    for (int k = 0; k < 4; ++k) {
        const Vec2 p{xs[k & 1], ys[k >> 1]};
        out[k] = corner[k];
        out[k].position = p;
        out[k].texCoord = map.at(p.x, p.y);
        const float s = (p.x - corner[0].position.x) / width;
        const float t = (p.y - corner[0].position.y) / height;
        for (int c = 0; c < 4; ++c) {
            const int c0 = channel(corner[0].color, c);
            const float value = static_cast<float>(c0) +
                                s * static_cast<float>(channel(corner[1].color, c) - c0) +
                                t * static_cast<float>(channel(corner[2].color, c) - c0);
            channel(out[k].color, c) =
                static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
        }
    }
}

// Whether a quad's colours are each an even map of its box (as sprites' and shaded layers' are).
bool evenColours(const Vertex* v) {
    for (int c = 0; c < 4; ++c) {
        const int sum = channel(v[0].color, c) + channel(v[3].color, c) - channel(v[1].color, c) -
                        channel(v[2].color, c);
        if (sum != 0) return false;
    }
    return true;
}

// Inside a piece turned or slanted on the window: an upright box where its texels (all of it,
// with no texture) are surely opaque, when its corners and texture coordinates are each a
// parallelogram.
bool turnedOpaqueBox(const Vertex* q, Texture* texture, Box& box) {
    const Vec2 p0 = q[0].position, du = q[1].position - p0, dv = q[2].position - p0;
    const float slack = 1e-3f;
    const Vec2 far = p0 + du + dv;
    if (std::abs(far.x - q[3].position.x) > slack || std::abs(far.y - q[3].position.y) > slack)
        return false;
    // The shown part in quad terms: u along 0->1, v along 0->2, each from 0 to 1.
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (texture) {
        const Vec2 t0 = q[0].texCoord, tu = q[1].texCoord - t0, tv = q[2].texCoord - t0;
        const Vec2 tfar = t0 + tu + tv;
        if (std::abs(tfar.x - q[3].texCoord.x) > 1e-5f ||
            std::abs(tfar.y - q[3].texCoord.y) > 1e-5f)
            return false;
        // Upright texels only: each quad side along one texture axis.
        const bool straight = tu.y == 0 && tv.x == 0 && tu.x != 0 && tv.y != 0;
        const bool turned = tu.x == 0 && tv.y == 0 && tu.y != 0 && tv.x != 0;
        if (!straight && !turned) return false;
        const float tw = static_cast<float>(texture->getPixelsWide());
        const float th = static_cast<float>(texture->getPixelsHigh());
        const Vec2 t3 = q[3].texCoord;
        Rect texels{std::min(t0.x, t3.x) * tw, std::min(t0.y, t3.y) * th,
                    std::abs(t3.x - t0.x) * tw, std::abs(t3.y - t0.y) * th};
        Rect inner = texture->opaqueRectWithin(texels);
        if (inner.size.width <= 0 || inner.size.height <= 0) return false;
        // Each texture axis back to its quad axis.
        auto along = [](float lo, float hi, float origin, float step, float& a, float& b) {
            a = (lo - origin) / step;
            b = (hi - origin) / step;
            if (a > b) std::swap(a, b);
        };
        if (straight) {
            along(inner.minX() / tw, inner.maxX() / tw, t0.x, tu.x, u0, u1);
            along(inner.minY() / th, inner.maxY() / th, t0.y, tv.y, v0, v1);
        } else {
            along(inner.minY() / th, inner.maxY() / th, t0.y, tu.y, u0, u1);
            along(inner.minX() / tw, inner.maxX() / tw, t0.x, tv.x, v0, v1);
        }
    }
    const Vec2 corner[4] = {p0 + du * u0 + dv * v0, p0 + du * u1 + dv * v0, p0 + du * u1 + dv * v1,
                            p0 + du * u0 + dv * v1};
    // The inner two of the corners' xs and ys, shrunk about the middle until the box's corners
    // are all inside the parallelogram.
    float xs[4], ys[4];
    for (int k = 0; k < 4; ++k) {
        xs[k] = corner[k].x;
        ys[k] = corner[k].y;
    }
    std::sort(xs, xs + 4);
    std::sort(ys, ys + 4);
    const Vec2 middle{(xs[1] + xs[2]) / 2, (ys[1] + ys[2]) / 2};
    Vec2 half{(xs[2] - xs[1]) / 2, (ys[2] - ys[1]) / 2};
    auto inside = [&](Vec2 p) {
        // On the same side of every edge (the corners go round one way or the other).
        float sign = 0;
        for (int k = 0; k < 4; ++k) {
            const Vec2 a = corner[k], b = corner[(k + 1) % 4];
            const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            if (sign == 0) sign = cross;
            if (cross * sign < 0) return false;
        }
        return true;
    };
    for (int tries = 0; tries < 8 && half.x > 0 && half.y > 0; ++tries) {
        const Vec2 c[4] = {{middle.x - half.x, middle.y - half.y},
                           {middle.x + half.x, middle.y - half.y},
                           {middle.x + half.x, middle.y + half.y},
                           {middle.x - half.x, middle.y + half.y}};
        if (inside(c[0]) && inside(c[1]) && inside(c[2]) && inside(c[3])) {
            box = {c[0].x, c[0].y, c[2].x, c[2].y};
            return true;
        }
        half = half * 0.85f;
    }
    return false;
}

}  // namespace

// --- the frame as asked for -------------------------------------------------------------------

void Renderer::drawQuad(Texture* texture, const Vertex (&corners)[4], BlendFunc blend) {
    if (!recording()) {
        sendQuad(texture, corners, blend);
        return;
    }
    if (unseen(corners, 4, recordedScissorOn_ && scissorCutsFrame(recordedScissor_),
               recordedScissor_))
        return;
    Command piece;
    piece.quad = true;
    piece.blend = blend;
    piece.texture = texture;
    piece.firstVertex = static_cast<uint32_t>(recordedVertices_.size());
    piece.vertexCount = 4;
    recordedVertices_.insert(recordedVertices_.end(), corners, corners + 4);
    record(std::move(piece));
}

void Renderer::drawTriangles(Texture* texture, const Vertex* vertices, size_t vertexCount,
                             const uint16_t* indices, size_t indexCount, BlendFunc blend) {
    if (!recording()) {
        sendTriangles(texture, vertices, vertexCount, indices, indexCount, blend);
        return;
    }
    if (vertexCount == 0 || indexCount < 3 || vertexCount > kMaxBatchVertices) return;
    if (unseen(vertices, vertexCount, recordedScissorOn_ && scissorCutsFrame(recordedScissor_),
               recordedScissor_))
        return;
    Command piece;
    piece.blend = blend;
    piece.texture = texture;
    piece.firstVertex = static_cast<uint32_t>(recordedVertices_.size());
    piece.vertexCount = static_cast<uint32_t>(vertexCount);
    piece.firstIndex = static_cast<uint32_t>(recordedIndices_.size());
    piece.indexCount = static_cast<uint32_t>(indexCount);
    recordedVertices_.insert(recordedVertices_.end(), vertices, vertices + vertexCount);
    recordedIndices_.insert(recordedIndices_.end(), indices, indices + indexCount);
    record(std::move(piece));
}

void Renderer::enableScissor(const Rect& windowRect) {
    if (!recording()) {
        sendScissor(windowRect);
        return;
    }
    recordedScissorOn_ = true;
    recordedScissor_ = windowRect;
    Command command;
    command.kind = Command::kScissor;
    command.rect = windowRect;
    record(std::move(command));
}

void Renderer::disableScissor() {
    if (!recording()) {
        sendNoScissor();
        return;
    }
    recordedScissorOn_ = false;
    Command command;
    command.kind = Command::kNoScissor;
    record(std::move(command));
}

bool Renderer::beginStencil(bool inverted, float alphaThreshold) {
    if (!recording()) return sendBeginStencil(inverted, alphaThreshold);
    const unsigned maxDepth = options_.numberedStencils ? kMaxNumberedDepth : kMaxStencilDepth;
    if (static_cast<unsigned>(recordedStencilDepth_) >= maxDepth) {
        static bool told = false;
        if (!told)
            log("renderer: stencil clipping nested deeper than %u; drawing unclipped", maxDepth);
        told = true;
        return false;
    }
    ++recordedStencilDepth_;
    Command command;
    command.kind = Command::kStencil;
    command.inverted = inverted;
    command.threshold = alphaThreshold;
    record(std::move(command));
    return true;
}

void Renderer::beginStencilContent() {
    if (!recording()) {
        sendStencilContent();
        return;
    }
    if (recordedStencilDepth_ == 0) return;
    Command command;
    command.kind = Command::kStencilContent;
    record(std::move(command));
}

void Renderer::endStencil() {
    if (!recording()) {
        sendEndStencil();
        return;
    }
    if (recordedStencilDepth_ == 0) return;
    --recordedStencilDepth_;
    Command command;
    command.kind = Command::kEndStencil;
    record(std::move(command));
}

void Renderer::record(Command command) {
    commands_.push_back(std::move(command));
}

void Renderer::flush() {
    sendRecorded();
    flushBatch();
}

// Whether a scissor of this rectangle cuts anything off the frame (else it is left off).
bool Renderer::scissorCutsFrame(const Rect& windowRect) const {
    PixelBox box = pixelBoxOf(windowRect);
    return box.x > 0 || box.y > 0 || box.x + box.w < frameWide_ || box.y + box.h < frameHigh_;
}

void Renderer::sendRecorded() {
    if (commands_.empty()) return;
    hideCoveredPieces();
    trimStencilShapes();
    replaying_ = true;
    // A stencil layer turned into a scissor: where it ends, and the scissor around it.
    size_t scissorLayerEnd = SIZE_MAX;
    bool outerScissorOn = false;
    Rect outerScissor;
    for (size_t i = 0; i < commands_.size(); ++i) {
        const Command& command = commands_[i];
        switch (command.kind) {
            case Command::kPiece:
                if (command.dropped) break;
                if (command.quad) {
                    // The parts of a cut quad blend as the whole did, so they stay in one batch.
                    const Vertex* whole = command.extraQuads > 0
                                              ? &recordedVertices_[command.firstExtraVertex]
                                              : nullptr;
                    sendQuad(command.texture.get(), &recordedVertices_[command.firstVertex],
                             command.blend, whole);
                    for (uint32_t k = 1; k <= command.extraQuads; ++k) {
                        sendQuad(command.texture.get(),
                                 &recordedVertices_[command.firstExtraVertex + 4 * k],
                                 command.blend, whole);
                    }
                } else {
                    sendTriangles(command.texture.get(), &recordedVertices_[command.firstVertex],
                                  command.vertexCount, &recordedIndices_[command.firstIndex],
                                  command.indexCount, command.blend);
                }
                break;
            case Command::kScissor:
                sendScissor(command.rect);
                break;
            case Command::kNoScissor:
                sendNoScissor();
                break;
            case Command::kStencil: {
                Rect rect;
                size_t content = 0, end = 0;
                bool shows = false;
                if (scissorLayerEnd == SIZE_MAX && rectangleLayer(i, rect, content, end, shows)) {
                    if (!shows) {
                        i = end;  // nothing to clip
                        break;
                    }
                    outerScissorOn = scissorOn_ && glScissorOn_;
                    outerScissor = scissorRect_;
                    if (outerScissorOn) {
                        const float x0 = std::max(rect.minX(), outerScissor.minX());
                        const float y0 = std::max(rect.minY(), outerScissor.minY());
                        const float x1 = std::min(rect.maxX(), outerScissor.maxX());
                        const float y1 = std::min(rect.maxY(), outerScissor.maxY());
                        rect = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
                    }
                    sendScissor(rect);
                    scissorLayerEnd = end;
                    i = content;  // the rectangle itself draws nothing
                    break;
                }
                sendBeginStencil(command.inverted, command.threshold);
                break;
            }
            case Command::kStencilContent:
                sendStencilContent();
                break;
            case Command::kEndStencil:
                if (i == scissorLayerEnd) {
                    scissorLayerEnd = SIZE_MAX;
                    if (outerScissorOn) {
                        sendScissor(outerScissor);
                    } else {
                        sendNoScissor();
                    }
                    break;
                }
                sendEndStencil();
                break;
        }
    }
    replaying_ = false;
    commands_.clear();
    recordedVertices_.clear();
    recordedIndices_.clear();
}

// A stencil layer whose stencil is one upright rectangle of solid colour and whose content
// sets no scissor of its own clips as a scissor does, for no stencil work: the rectangle
// (snapped to the pixels whose centres it holds, as drawing it would), the index of its
// content mark and of its end, and whether its content draws anything.
bool Renderer::rectangleLayer(size_t at, Rect& rect, size_t& content, size_t& end,
                              bool& shows) const {
    const Command& layer = commands_[at];
    if (layer.inverted || !stencilLayers_.empty() || drawingStencil_) return false;
    size_t shape = SIZE_MAX;
    size_t i = at + 1;
    for (; i < commands_.size() && commands_[i].kind != Command::kStencilContent; ++i) {
        if (commands_[i].kind != Command::kPiece || shape != SIZE_MAX) return false;
        shape = i;
    }
    if (shape == SIZE_MAX || i == commands_.size()) return false;
    content = i;
    int depth = 0;
    shows = false;
    for (++i; i < commands_.size(); ++i) {
        const Command::Kind kind = commands_[i].kind;
        if (kind == Command::kScissor || kind == Command::kNoScissor) return false;
        if (kind == Command::kPiece && !commands_[i].dropped) shows = true;
        if (kind == Command::kStencil) ++depth;
        if (kind == Command::kEndStencil && depth-- == 0) break;
    }
    if (i == commands_.size()) return false;
    end = i;
    const Command& piece = commands_[shape];
    if (piece.texture && piece.texture.get() != white_.get()) return false;
    const Vertex* v = &recordedVertices_[piece.firstVertex];
    const Box box = boundsOf(v, piece.vertexCount);
    if (box.empty()) return false;
    // Every corner on a corner of the box, and two halves that meet along a diagonal.
    auto cornerOf = [&](const Vertex& p) {
        const bool left = p.position.x == box.x0, right = p.position.x == box.x1;
        const bool bottom = p.position.y == box.y0, top = p.position.y == box.y1;
        if (!(left || right) || !(bottom || top)) return -1;
        return (right ? 1 : 0) + (top ? 2 : 0);
    };
    for (uint32_t k = 0; k < piece.vertexCount; ++k) {
        if (cornerOf(v[k]) < 0) return false;
        if (v[k].color.a / 255.0f <= layer.threshold && layer.threshold < 1) return false;
    }
    bool missing[4] = {false, false, false, false};
    if (piece.quad) {
        missing[0] = missing[3] = true;  // quad order: (0, 1, 2) and (2, 1, 3)
    } else {
        const uint16_t* index = &recordedIndices_[piece.firstIndex];
        for (uint32_t t = 0; t + 2 < piece.indexCount; t += 3) {
            if (index[t] >= piece.vertexCount || index[t + 1] >= piece.vertexCount ||
                index[t + 2] >= piece.vertexCount)
                return false;
            const int a = cornerOf(v[index[t]]), b = cornerOf(v[index[t + 1]]),
                      c = cornerOf(v[index[t + 2]]);
            if (a == b || b == c || a == c) continue;  // a line: covers nothing
            missing[6 - a - b - c] = true;
        }
    }
    if (!(missing[0] && missing[3]) && !(missing[1] && missing[2])) return false;
    // Pixels whose centres lie inside, as the rasteriser fills them.
    const float s = pixelsPerUnit_;
    auto edge = [s](float x) { return std::ceil(x * s - 0.5f) / s; };
    const float x0 = edge(box.x0), y0 = edge(box.y0), x1 = edge(box.x1), y1 = edge(box.y1);
    rect = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    return true;
}

// Pieces that later opaque upright pieces hide are dropped, and upright pieces they hide in
// part are cut to what still shows. A piece covers where its texels are wholly opaque (the
// texture knows a rectangle of those), its colour is opaque and it replaces what is below
// (normal blending), outside stencil layers and within its scissor. What a piece leaves of
// the pixels it covered is drawn over, so the frame does not change; a cut edge lies on the
// covering piece's edge, so no pixel is left out between them.
void Renderer::hideCoveredPieces() {
    struct Cover {
        size_t command;
        Box box;
    };
    std::vector<Cover> covers;
    std::vector<Box> clips(commands_.size());
    std::vector<uint8_t> hideable(commands_.size(), 0);
    const Box frame{0, 0, frameWide_ / pixelsPerUnit_, frameHigh_ / pixelsPerUnit_};
    // Covers smaller than this are not worth the look.
    const float leastArea = 64 / (pixelsPerUnit_ * pixelsPerUnit_);
    Box clip = frame;
    if (scissorOn_ && glScissorOn_) {
        clip = frame.cut({glScissorBox_.x / pixelsPerUnit_, glScissorBox_.y / pixelsPerUnit_,
                          (glScissorBox_.x + glScissorBox_.w) / pixelsPerUnit_,
                          (glScissorBox_.y + glScissorBox_.h) / pixelsPerUnit_});
    }
    int depth = static_cast<int>(stencilLayers_.size());
    Shaping shaping{drawingStencil_, {}};  // pieces drawn now make a stencil
    for (size_t i = 0; i < commands_.size(); ++i) {
        Command& command = commands_[i];
        switch (command.kind) {
            case Command::kScissor:
                clip = frame;
                if (scissorCutsFrame(command.rect)) {
                    PixelBox b = pixelBoxOf(command.rect);
                    clip = frame.cut({b.x / pixelsPerUnit_, b.y / pixelsPerUnit_,
                                      (b.x + b.w) / pixelsPerUnit_, (b.y + b.h) / pixelsPerUnit_});
                }
                continue;
            case Command::kNoScissor:
                clip = frame;
                continue;
            case Command::kStencil:
                ++depth;
                shaping.layerBegins();
                continue;
            case Command::kStencilContent:
                shaping.contentBegins();
                continue;
            case Command::kEndStencil:
                depth = std::max(0, depth - 1);
                shaping.layerEnds();
                continue;
            case Command::kPiece:
                break;
        }
        if (shaping.now) continue;  // stencils stay as drawn
        clips[i] = clip;
        hideable[i] = 1;
        if (depth > 0 || !command.quad || !(command.blend == BlendFunc::normal())) continue;
        const Vertex* q = &recordedVertices_[command.firstVertex];
        bool opaque = true;
        for (int k = 0; k < 4; ++k)
            if (q[k].color.a != 255) opaque = false;
        if (!opaque) continue;
        Texture* texture = command.texture.get();
        const bool plain = !texture || texture == white_.get();
        Box box{};
        if (!uprightBox(q, box)) {
            // A turned piece covers the upright box inside where it is opaque.
            if (!turnedOpaqueBox(q, plain ? nullptr : texture, box)) continue;
        } else if (!plain) {
            TexMap map;
            if (!texMapOf(q, map)) continue;
            // Upright texels only: each texture axis follows one screen axis.
            const bool straight = map.alongX.y == 0 && map.alongY.x == 0;
            const bool turned = map.alongX.x == 0 && map.alongY.y == 0;
            if (!straight && !turned) continue;
            const float tw = static_cast<float>(texture->getPixelsWide());
            const float th = static_cast<float>(texture->getPixelsHigh());
            Vec2 a = map.at(box.x0, box.y0), b = map.at(box.x1, box.y1);
            Rect texels{std::min(a.x, b.x) * tw, std::min(a.y, b.y) * th, std::abs(b.x - a.x) * tw,
                        std::abs(b.y - a.y) * th};
            Rect inner = texture->opaqueRectWithin(texels);
            if (inner.size.width <= 0 || inner.size.height <= 0) continue;
            // Back from texels to the window: solve each texture axis for its screen axis.
            auto screenOf = [&](float along, float origin, float texel, float size) {
                return (texel / size - origin) / along;
            };
            float sx0, sx1, sy0, sy1;
            if (straight) {
                sx0 = screenOf(map.alongX.x, map.origin.x, inner.minX(), tw);
                sx1 = screenOf(map.alongX.x, map.origin.x, inner.maxX(), tw);
                sy0 = screenOf(map.alongY.y, map.origin.y, inner.minY(), th);
                sy1 = screenOf(map.alongY.y, map.origin.y, inner.maxY(), th);
            } else {
                sx0 = screenOf(map.alongX.y, map.origin.y, inner.minY(), th);
                sx1 = screenOf(map.alongX.y, map.origin.y, inner.maxY(), th);
                sy0 = screenOf(map.alongY.x, map.origin.x, inner.minX(), tw);
                sy1 = screenOf(map.alongY.x, map.origin.x, inner.maxX(), tw);
            }
            box = box.cut(
                {std::min(sx0, sx1), std::min(sy0, sy1), std::max(sx0, sx1), std::max(sy0, sy1)});
        }
        box = box.cut(clip);
        if (box.empty() || (box.x1 - box.x0) * (box.y1 - box.y0) < leastArea) continue;
        covers.push_back({i, box});
    }
    if (covers.empty()) return;

    // A cover inside a piece splits it when it hides this much (64 x 64 pixels); a piece
    // becomes at most this many.
    const float leastHidden = 4096 / (pixelsPerUnit_ * pixelsPerUnit_);
    constexpr size_t kMostParts = 8;
    size_t firstLater = 0;  // the first cover after the piece looked at
    // The covers over a piece, those hiding most of it first: small ones would spend its
    // parts on little.
    std::vector<std::pair<float, size_t>> over;
    std::vector<Box> others;
    auto areaOf = [](const std::vector<Box>& boxes) {
        float sum = 0;
        for (const Box& b : boxes)
            sum += (b.x1 - b.x0) * (b.y1 - b.y0);
        return sum;
    };
    std::vector<Box> parts;
    for (size_t i = 0; i < commands_.size(); ++i) {
        while (firstLater < covers.size() && covers[firstLater].command <= i)
            ++firstLater;
        if (firstLater == covers.size()) break;
        if (!hideable[i]) continue;
        Command& piece = commands_[i];
        const Vertex* v = &recordedVertices_[piece.firstVertex];
        Box box{};
        const bool upright = piece.quad && uprightBox(v, box);
        if (!upright) box = boundsOf(v, piece.vertexCount);
        const Box before = box.cut(clips[i]);
        parts.assign(1, before);
        // Only upright pieces can be drawn in parts; any other is dropped when wholly hidden.
        const size_t mostParts = upright ? kMostParts : 1;
        over.clear();
        for (size_t c = firstLater; c < covers.size(); ++c) {
            const Box hidden = before.cut(covers[c].box);
            if (!hidden.empty())
                over.emplace_back((hidden.x1 - hidden.x0) * (hidden.y1 - hidden.y0), c);
        }
        // In the order drawn, and those hiding most first; what leaves less is kept (with
        // few parts to spend, either can be the better).
        for (size_t k = 0; k < over.size() && !parts.empty(); ++k)
            subtractCover(parts, covers[over[k].second].box, leastHidden, mostParts);
        if (over.size() > 1 && !parts.empty() && mostParts > 1) {
            std::stable_sort(over.begin(), over.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            others.assign(1, before);
            for (size_t k = 0; k < over.size() && !others.empty(); ++k)
                subtractCover(others, covers[over[k].second].box, leastHidden, mostParts);
            if (areaOf(others) < areaOf(parts)) parts.swap(others);
        }
        if (parts.empty()) {
            piece.dropped = true;
            continue;
        }
        if (!upright) continue;
        const Box& first = parts[0];
        if (parts.size() == 1 && first.x0 == before.x0 && first.x1 == before.x1 &&
            first.y0 == before.y0 && first.y1 == before.y1)
            continue;
        // Cut to what shows, when its texture coordinates and colours are each an even map
        // of its box (as sprites and shaded layers are), so the cut part looks as it did.
        TexMap map;
        if (!texMapOf(v, map)) continue;
        if (!evenColours(v)) continue;
        const Vertex corner[4] = {v[0], v[1], v[2], v[3]};
        auto cutTo = [&](Vertex* out, const Box& shown) { cutQuadTo(corner, map, shown, out); };
        // The first part takes the piece's own corners; the others follow the frame's vertices,
        // after the whole quad kept as it was (it decides the parts' blending).
        if (parts.size() > 1) {
            piece.firstExtraVertex = static_cast<uint32_t>(recordedVertices_.size());
            piece.extraQuads = static_cast<uint32_t>(parts.size() - 1);
            recordedVertices_.insert(recordedVertices_.end(), corner, corner + 4);
            recordedVertices_.resize(recordedVertices_.size() + 4 * (parts.size() - 1));
            for (size_t k = 1; k < parts.size(); ++k)
                cutTo(&recordedVertices_[piece.firstExtraVertex + 4 * k], parts[k]);
        }
        cutTo(&recordedVertices_[piece.firstVertex], parts[0]);
    }
}

// A stencil matters only where its layer's content draws: each upright shape quad of a layer
// (begun and ended in what was recorded) is cut to the bounds of the content that still shows,
// and dropped when nothing does. Pixels whose centres lie in the content lie in its bounds, so
// the clip is the same wherever content is drawn.
void Renderer::trimStencilShapes() {
    struct Layer {
        std::vector<size_t> shapes;
        Box bounds{0, 0, 0, 0};
        bool any = false;
    };
    std::vector<Layer> layers;  // those begun in what was recorded, innermost last
    Shaping shaping{drawingStencil_, {}};
    auto grow = [](Layer& layer, const Box& b) {
        layer.bounds = layer.any
                           ? Box{std::min(layer.bounds.x0, b.x0), std::min(layer.bounds.y0, b.y0),
                                 std::max(layer.bounds.x1, b.x1), std::max(layer.bounds.y1, b.y1)}
                           : b;
        layer.any = true;
    };
    for (size_t i = 0; i < commands_.size(); ++i) {
        Command& command = commands_[i];
        switch (command.kind) {
            case Command::kStencil:
                layers.emplace_back();
                shaping.layerBegins();
                break;
            case Command::kStencilContent:
                shaping.contentBegins();
                break;
            case Command::kEndStencil: {
                shaping.layerEnds();
                if (layers.empty()) break;  // a layer begun before what was recorded
                Layer layer = std::move(layers.back());
                layers.pop_back();
                for (size_t at : layer.shapes) {
                    Command& shape = commands_[at];
                    if (!layer.any) {
                        shape.dropped = true;
                        continue;
                    }
                    const Vertex* v = &recordedVertices_[shape.firstVertex];
                    Box box{};
                    TexMap map;
                    if (!shape.quad || shape.extraQuads > 0 || !uprightBox(v, box) ||
                        !texMapOf(v, map) || !evenColours(v))
                        continue;
                    const Box shown = box.cut(layer.bounds);
                    if (shown.empty()) {
                        shape.dropped = true;
                        continue;
                    }
                    const Vertex corner[4] = {v[0], v[1], v[2], v[3]};
                    cutQuadTo(corner, map, shown, &recordedVertices_[shape.firstVertex]);
                }
                break;
            }
            case Command::kPiece: {
                if (command.dropped) break;
                if (shaping.now) {
                    if (!layers.empty()) layers.back().shapes.push_back(i);
                    break;
                }
                const Vertex* v = command.extraQuads > 0
                                      ? &recordedVertices_[command.firstExtraVertex]
                                      : &recordedVertices_[command.firstVertex];
                const Box b = boundsOf(v, command.quad ? 4 : command.vertexCount);
                for (Layer& layer : layers)
                    grow(layer, b);
                break;
            }
            default:
                break;
        }
    }
}

// A large quad whose colour and every texel it reads are opaque replaces what is below, so it
// goes out with blending off, cheaper per pixel for a software rasteriser. Small ones stay
// with their neighbours in one batch.
bool Renderer::replacesBelow(Texture* texture, const Vertex* q, BlendFunc blend) {
    if (!options_.skipUnseen || drawingStencil_ || !texture || texture == white_.get() ||
        !(blend == BlendFunc::normal()))
        return false;
    for (int k = 0; k < 4; ++k)
        if (q[k].color.a != 255) return false;
    Box box = boundsOf(q, 4);
    const float pixels = (box.x1 - box.x0) * (box.y1 - box.y0) * pixelsPerUnit_ * pixelsPerUnit_;
    if (pixels < kLeastUnblendedPixels) return false;
    Vec2 lo = q[0].texCoord, hi = lo;
    for (int k = 1; k < 4; ++k) {
        lo = {std::min(lo.x, q[k].texCoord.x), std::min(lo.y, q[k].texCoord.y)};
        hi = {std::max(hi.x, q[k].texCoord.x), std::max(hi.y, q[k].texCoord.y)};
    }
    const float tw = static_cast<float>(texture->getPixelsWide());
    const float th = static_cast<float>(texture->getPixelsHigh());
    const Rect texels{lo.x * tw, lo.y * th, (hi.x - lo.x) * tw, (hi.y - lo.y) * th};
    const Rect inner = texture->opaqueRectWithin(texels);
    constexpr float kSlack = 0.01f;
    return inner.minX() <= texels.minX() + kSlack && inner.minY() <= texels.minY() + kSlack &&
           inner.maxX() >= texels.maxX() - kSlack && inner.maxY() >= texels.maxY() - kSlack &&
           inner.size.width > 0;
}

void Renderer::sendQuad(Texture* texture, const Vertex* corners, BlendFunc blend,
                        const Vertex* wholeQuad) {
    if (options_.skipUnseen && unseen(corners, 4, glScissorOn_, scissorRect_)) return;
    if (recordingStencil()) {
        static const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
        recordStencil(texture, corners, 4, kQuad, 6, blend);
        return;
    }
    if (stencilPending_ && !drawingStencil_) drawPendingStencils();
    useState(texture, blend, replacesBelow(texture, wholeQuad ? wholeQuad : corners, blend));
    if (vertices_.size() + 4 > kMaxBatchVertices) flushBatch();
    auto base = static_cast<uint16_t>(vertices_.size());
    vertices_.insert(vertices_.end(), corners, corners + 4);
    if (!batchQuadsOnly_) appendQuadIndices(base);
    if (batchOpaque_)
        for (int k = 0; k < 4; ++k)
            if (corners[k].color.a != 255) batchOpaque_ = false;
}

void Renderer::appendQuadIndices(uint16_t base) {
    for (int k : {0, 1, 2, 2, 1, 3})
        indices_.push_back(static_cast<uint16_t>(base + k));
}

void Renderer::sendTriangles(Texture* texture, const Vertex* vertices, size_t vertexCount,
                             const uint16_t* indices, size_t indexCount, BlendFunc blend) {
    if (vertexCount == 0 || indexCount < 3 || vertexCount > kMaxBatchVertices) return;
    if (options_.skipUnseen && unseen(vertices, vertexCount, glScissorOn_, scissorRect_)) return;
    if (recordingStencil()) {
        recordStencil(texture, vertices, vertexCount, indices, indexCount, blend);
        return;
    }
    if (stencilPending_ && !drawingStencil_) drawPendingStencils();
    useState(texture, blend, false);
    if (vertices_.size() + vertexCount > kMaxBatchVertices) flushBatch();
    if (batchQuadsOnly_) {
        // The batch stops being quads only: spell out the indices of those it has.
        for (size_t v = 0; v < vertices_.size(); v += 4)
            appendQuadIndices(static_cast<uint16_t>(v));
        batchQuadsOnly_ = false;
    }
    size_t base = vertices_.size();
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    for (size_t i = 0; batchOpaque_ && i < vertexCount; ++i)
        if (vertices[i].color.a != 255) batchOpaque_ = false;
    appendTriangles(indices_, base, indices, indexCount, vertexCount);
}

void Renderer::flushBatch() {
    size_t indexCount = batchQuadsOnly_ ? vertices_.size() / 4 * 6 : indices_.size();
    if (indexCount == 0) {
        vertices_.clear();
        indices_.clear();
        batchQuadsOnly_ = true;
        batchOpaque_ = true;
        return;
    }
    // While a stencil is being recorded the batch holds what came before it.
    bool writingStencil = drawingStencil_ && stencilLayers_.back().drawn;
    if (writingStencil) growStencilBounds(vertices_.data(), vertices_.size());
    emitBatch(alphaThreshold_, writingStencil);
}

void Renderer::emitBatch(float alphaThreshold, bool writingStencil) {
    bool solid = batchTexture_ == white_->getGLName() && !batchAlphaTest_;
    if (solid && batchQuadsOnly_ && !writingStencil && options_.skipUnseen &&
        batchBlend_ == BlendFunc::normal())
        hideCovered();
    size_t indexCount = batchQuadsOnly_ ? vertices_.size() / 4 * 6 : indices_.size();
    if (indexCount == 0) {
        vertices_.clear();
        batchOpaque_ = true;
        return;
    }
    Program& program = batchAlphaTest_ ? alphaTest_ : solid ? solid_ : plain_;
    if (program.id == 0) program = buildProgram(program.fragmentSource);
    useProgram(program);
    if (batchAlphaTest_) glUniform1f(program.thresholdLocation, alphaThreshold);
    if (!solid) glBindTexture(GL_TEXTURE_2D, batchTexture_);
    // Opaque solid colour (and opaque pictures) replace what is there, blended or not;
    // unblended is cheaper for a software rasteriser, and stencils write no colour at all.
    bool replaces =
        (solid || batchUnblended_) && batchOpaque_ && batchBlend_ == BlendFunc::normal();
    setBlending(!writingStencil && !replaces);
    glBlendFunc(batchBlend_.src, batchBlend_.dst);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    if (batchQuadsOnly_) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer_);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices_.size() * sizeof(uint16_t)), indices_.data(),
                     GL_STREAM_DRAW);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, nullptr);
    if (countShaded_) (writingStencil ? stencilShaded_ : shaded_) += shadedArea(indexCount);
    ++drawCalls_;
    triangles_ += static_cast<unsigned>(indexCount / 3);
    vertices_.clear();
    indices_.clear();
    batchQuadsOnly_ = true;
    batchOpaque_ = true;
}

namespace {

// The area of a triangle within a box, by cutting it at each side of the box in turn.
double areaWithin(Vec2 a, Vec2 b, Vec2 c, float x0, float y0, float x1, float y1) {
    Vec2 in[9] = {a, b, c}, out[9];
    int n = 3;
    auto cut = [&](auto inside, auto cross) {
        int m = 0;
        for (int i = 0; i < n; ++i) {
            Vec2 p = in[i], q = in[(i + 1) % n];
            bool pin = inside(p), qin = inside(q);
            if (pin) out[m++] = p;
            if (pin != qin) out[m++] = cross(p, q);
        }
        n = m;
        std::copy(out, out + m, in);
    };
    auto atX = [](float x) {
        return [x](Vec2 p, Vec2 q) {
            float t = (x - p.x) / (q.x - p.x);
            return Vec2{x, p.y + t * (q.y - p.y)};
        };
    };
    auto atY = [](float y) {
        return [y](Vec2 p, Vec2 q) {
            float t = (y - p.y) / (q.y - p.y);
            return Vec2{p.x + t * (q.x - p.x), y};
        };
    };
    cut([x0](Vec2 p) { return p.x >= x0; }, atX(x0));
    cut([x1](Vec2 p) { return p.x <= x1; }, atX(x1));
    cut([y0](Vec2 p) { return p.y >= y0; }, atY(y0));
    cut([y1](Vec2 p) { return p.y <= y1; }, atY(y1));
    double twice = 0;
    for (int i = 0; i < n; ++i) {
        const Vec2& p = in[i];
        const Vec2& q = in[(i + 1) % n];
        twice += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return std::abs(twice) / 2;
}

}  // namespace

double Renderer::shadedArea(size_t indexCount) const {
    float x0 = 0, y0 = 0, x1 = static_cast<float>(frameWide_), y1 = static_cast<float>(frameHigh_);
    if (glScissorOn_) {
        x0 = static_cast<float>(glScissorBox_.x);
        y0 = static_cast<float>(glScissorBox_.y);
        x1 = static_cast<float>(glScissorBox_.x + glScissorBox_.w);
        y1 = static_cast<float>(glScissorBox_.y + glScissorBox_.h);
    }
    static const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    const float s = pixelsPerUnit_;
    double area = 0;
    for (size_t i = 0; i + 2 < indexCount; i += 3) {
        Vec2 corner[3];
        for (size_t k = 0; k < 3; ++k) {
            size_t index = batchQuadsOnly_ ? (i + k) / 6 * 4 + kQuad[(i + k) % 6] : indices_[i + k];
            corner[k] = vertices_[index].position * s;
        }
        area += areaWithin(corner[0], corner[1], corner[2], x0, y0, x1, y1);
    }
    return area;
}

// In a batch of solid colours, a quad that later opaque rectangles of the batch hide wholly
// is dropped, and a plain rectangle they hide in part shrinks to what still shows (colour
// layers behind a shaded one). Shared edges stay shared, so the pixels do not change.
void Renderer::hideCovered() {
    constexpr size_t kMostQuads = 64;
    size_t quads = vertices_.size() / 4;
    if (quads < 2 || quads > kMostQuads) return;
    Box covers[kMostQuads];
    bool covering[kMostQuads];
    for (size_t q = 0; q < quads; ++q) {
        const Vertex* v = &vertices_[q * 4];
        covering[q] = uprightBox(v, covers[q]);
        for (int k = 0; k < 4 && covering[q]; ++k)
            if (v[k].color.a != 255) covering[q] = false;
    }
    const Box frame{0, 0, frameWide_ / pixelsPerUnit_, frameHigh_ / pixelsPerUnit_};
    size_t kept = 0;
    for (size_t q = 0; q < quads; ++q) {
        Vertex* v = &vertices_[q * 4];
        Box box{};
        bool upright = uprightBox(v, box);
        bool plain = upright;
        for (int k = 1; k < 4 && plain; ++k)
            if (!(v[k].color == v[0].color)) plain = false;
        if (!upright) {
            box = {v[0].position.x, v[0].position.y, v[0].position.x, v[0].position.y};
            for (int k = 1; k < 4; ++k) {
                box = {std::min(box.x0, v[k].position.x), std::min(box.y0, v[k].position.y),
                       std::max(box.x1, v[k].position.x), std::max(box.y1, v[k].position.y)};
            }
        }
        Box shown{std::max(box.x0, frame.x0), std::max(box.y0, frame.y0),
                  std::min(box.x1, frame.x1), std::min(box.y1, frame.y1)};
        for (size_t later = q + 1; later < quads && !shown.empty(); ++later)
            if (covering[later]) takeAway(shown, covers[later]);
        if (shown.empty()) continue;  // hidden
        if (plain) {
            Color4B color = v[0].color;
            setQuadPositions(reinterpret_cast<Vertex(&)[4]>(*v), AffineTransform::identity(),
                             {shown.x0, shown.y0, shown.x1 - shown.x0, shown.y1 - shown.y0});
            setQuadColor(reinterpret_cast<Vertex(&)[4]>(*v), color);
        }
        if (kept != q) std::copy(v, v + 4, &vertices_[kept * 4]);
        ++kept;
    }
    vertices_.resize(kept * 4);
}

void Renderer::setBlending(bool on) {
    if (on == blendOn_) return;
    if (on) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    blendOn_ = on;
}

Renderer::PixelBox Renderer::pixelBoxOf(const Rect& r) const {
    float s = pixelsPerUnit_;
    auto x0 = static_cast<int>(std::lround(r.minX() * s));
    auto y0 = static_cast<int>(std::lround(r.minY() * s));
    auto x1 = static_cast<int>(std::lround(r.maxX() * s));
    auto y1 = static_cast<int>(std::lround(r.maxY() * s));
    return {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
}

void Renderer::restoreGLScissor() {
    if (glScissorOn_) {
        glScissor(originX_ + glScissorBox_.x, originY_ + glScissorBox_.y, glScissorBox_.w,
                  glScissorBox_.h);
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// A scissor that covers the whole frame cuts nothing: GL keeps it off, and switching such a
// clip on or off does not end the batch.
void Renderer::applyScissor() {
    bool on = scissorOn_;
    PixelBox box;
    if (on) {
        box = pixelBoxOf(scissorRect_);
        on = box.x > 0 || box.y > 0 || box.x + box.w < frameWide_ || box.y + box.h < frameHigh_;
        if (!on) box = {};
    }
    if (on == glScissorOn_ && box == glScissorBox_) return;
    flushBatch();
    // Stencils still queued were meant under the old rectangle.
    if (stencilPending_ || (drawingStencil_ && !stencilLayers_.back().drawn)) drawPendingStencils();
    glScissorOn_ = on;
    glScissorBox_ = box;
    restoreGLScissor();
}

void Renderer::sendScissor(const Rect& windowRect) {
    scissorOn_ = true;
    scissorRect_ = windowRect;
    applyScissor();
}

void Renderer::sendNoScissor() {
    scissorOn_ = false;
    applyScissor();
}

bool Renderer::sendBeginStencil(bool inverted, float alphaThreshold) {
    const bool numbered = options_.numberedStencils;
    const unsigned maxDepth = numbered ? kMaxNumberedDepth : kMaxStencilDepth;
    if (stencilLayers_.size() >= maxDepth) {
        static bool told = false;
        if (!told)
            log("renderer: stencil clipping nested deeper than %u; drawing unclipped", maxDepth);
        told = true;
        return false;
    }
    // No flush: what is queued may go on after the layer if the layer shows nothing.
    StencilLayer layer;
    if (numbered && stencilLayers_.empty()) {
        // Each layer that is not nested writes its own number: what earlier layers left
        // holds other numbers, so nothing needs clearing until the numbers run out.
        if (!stencilClean_ || nextStencilNumber_ > kLastNumber) clearWholeStencil();
        layer.numbered = true;
        layer.bit = kNumberMask;
        layer.ref = nextStencilNumber_++;
        layer.mask = kNumberMask;
    } else if (numbered) {
        // Nested layers write their bit only where the layer around them shows, so the
        // content needs to look at that bit alone.
        layer.bit = 1u << (3 + stencilLayers_.size());
        layer.ref = layer.bit;
        layer.mask = layer.bit;
    } else {
        if (!stencilClean_) clearWholeStencil();
        layer.bit = 1u << stencilLayers_.size();
    }
    stencilUsed_ = true;
    layer.inverted = inverted;
    layer.alphaThreshold = alphaThreshold;
    stencilLayers_.push_back(std::move(layer));
    drawingStencil_ = true;
    alphaThreshold_ = alphaThreshold;
    return true;
}

void Renderer::sendStencilContent() {
    if (!drawingStencil_ || stencilLayers_.empty()) return;
    if (stencilLayers_.back().drawn) {
        flushBatch();
        drawingStencil_ = false;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilMask(0);
        applyStencilTest();
    } else {
        drawingStencil_ = false;
        stencilPending_ = true;  // drawn when the first content comes
    }
}

void Renderer::sendEndStencil() {
    if (stencilLayers_.empty()) return;
    if (drawingStencil_) sendStencilContent();
    bool drawn = stencilLayers_.back().drawn;
    if (drawn) {
        flushBatch();
        if (!stencilLayers_.back().numbered) clearStencilBit(stencilLayers_.back());
    }
    stencilLayers_.pop_back();
    stencilPending_ = false;
    for (const StencilLayer& layer : stencilLayers_)
        if (!layer.drawn) stencilPending_ = true;
    // A layer that never drew left GL as it was.
    if (drawn) applyStencilTest();
}

void Renderer::growStencilBounds(const Vertex* vertices, size_t count) {
    StencilLayer& layer = stencilLayers_.back();
    for (size_t i = 0; i < count; ++i) {
        const Vec2& p = vertices[i].position;
        layer.min = {std::min(layer.min.x, p.x), std::min(layer.min.y, p.y)};
        layer.max = {std::max(layer.max.x, p.x), std::max(layer.max.y, p.y)};
    }
}

void Renderer::recordStencil(Texture* texture, const Vertex* vertices, size_t vertexCount,
                             const uint16_t* indices, size_t indexCount, BlendFunc blend) {
    StencilLayer& layer = stencilLayers_.back();
    unsigned name = texture ? texture->getGLName() : white_->getGLName();
    bool alphaTest = alphaThreshold_ < 1;
    if (layer.pending.empty() || layer.pending.back().texture != name ||
        !(layer.pending.back().blend == blend) || layer.pending.back().alphaTest != alphaTest ||
        layer.pending.back().vertices.size() + vertexCount > kMaxBatchVertices) {
        layer.pending.push_back({name, blend, alphaTest, {}, {}});
    }
    StencilLayer::Piece& piece = layer.pending.back();
    size_t base = piece.vertices.size();
    piece.vertices.insert(piece.vertices.end(), vertices, vertices + vertexCount);
    appendTriangles(piece.indices, base, indices, indexCount, vertexCount);
    growStencilBounds(vertices, vertexCount);
}

void Renderer::drawPendingStencils() {
    flushBatch();  // what came before the layers
    for (size_t i = 0; i < stencilLayers_.size(); ++i) {
        StencilLayer& layer = stencilLayers_[i];
        if (layer.drawn) continue;
        glEnable(GL_STENCIL_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        drawLayerStencil(layer, i > 0 ? &stencilLayers_[i - 1] : nullptr);
        layer.pending.clear();
        layer.drawn = true;
        ++stencils_;
    }
    stencilPending_ = false;
    // A stencil still being drawn goes on writing the stencil; else the content follows.
    if (!drawingStencil_) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilMask(0);
        applyStencilTest();
    }
}

void Renderer::drawLayerStencil(StencilLayer& layer, const StencilLayer* parent) {
    auto drawPieces = [&] {
        for (StencilLayer::Piece& piece : layer.pending) {
            vertices_.swap(piece.vertices);
            indices_.swap(piece.indices);
            batchTexture_ = piece.texture;
            batchBlend_ = piece.blend;
            batchAlphaTest_ = piece.alphaTest;
            batchQuadsOnly_ = false;
            if (!indices_.empty()) emitBatch(layer.alphaThreshold, true);
            vertices_.clear();
            indices_.clear();
            batchQuadsOnly_ = true;
        }
    };
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glStencilMask(layer.bit);
    if (!options_.numberedStencils) {
        glStencilFunc(GL_ALWAYS, static_cast<GLint>(layer.bit), layer.bit);
        drawPieces();
        return;
    }
    // Written only where the layer around shows (its value under its mask).
    auto writeWhereParentShows = [&](unsigned value) {
        if (parent) {
            glStencilFunc(GL_EQUAL, static_cast<GLint>(parent->ref | value), parent->mask);
        } else {
            glStencilFunc(GL_ALWAYS, static_cast<GLint>(value), 0xff);
        }
    };
    if (!layer.inverted) {
        writeWhereParentShows(layer.ref);
        drawPieces();
        return;
    }
    // Inverted: the mark goes everywhere the layer around shows, and the stencil takes it
    // away again where it draws.
    writeWhereParentShows(layer.ref);
    drawWholeWindowStencil();
    float right = frameWide_ / pixelsPerUnit_, top = frameHigh_ / pixelsPerUnit_;
    layer.min = {0, 0};
    layer.max = {right, top};
    glStencilFunc(GL_ALWAYS, 0, 0xff);
    drawPieces();
}

void Renderer::drawWholeWindowStencil() {
    float right = frameWide_ / pixelsPerUnit_, top = frameHigh_ / pixelsPerUnit_;
    Vertex quad[4];
    setQuadPositions(quad, AffineTransform::identity(), {0, 0, right, top});
    setQuadTexCoords(quad, 0, 0, 1, 1);
    setQuadColor(quad, {255, 255, 255, 255});
    vertices_.assign(quad, quad + 4);
    indices_.clear();
    batchTexture_ = white_->getGLName();
    batchBlend_ = BlendFunc::normal();
    batchAlphaTest_ = false;
    batchQuadsOnly_ = true;
    emitBatch(1, true);
}

// Gives back the layer's bit where its stencil drew, so the next layer finds it clear.
void Renderer::clearStencilBit(const StencilLayer& layer) {
    if (layer.min.x > layer.max.x || layer.min.y > layer.max.y) return;
    float s = pixelsPerUnit_;
    int x0 = std::max(0, static_cast<int>(std::floor(layer.min.x * s)) - 1);
    int y0 = std::max(0, static_cast<int>(std::floor(layer.min.y * s)) - 1);
    int x1 = std::min(frameWide_, static_cast<int>(std::ceil(layer.max.x * s)) + 1);
    int y1 = std::min(frameHigh_, static_cast<int>(std::ceil(layer.max.y * s)) + 1);
    if (x1 <= x0 || y1 <= y0) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(originX_ + x0, originY_ + y0, x1 - x0, y1 - y0);
    glStencilMask(layer.bit);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glStencilMask(0);
    restoreGLScissor();
}

void Renderer::clearWholeStencil() {
    if (glScissorOn_) glDisable(GL_SCISSOR_TEST);
    glStencilMask(0xff);
    glClearStencil(0);
    if (options_.numberedStencils) {
        // Depth goes with it: a stencil cleared alone in a combined buffer is a masked clear.
        glDepthMask(GL_TRUE);
        glClearDepthf(1);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    } else {
        glClear(GL_STENCIL_BUFFER_BIT);
    }
    glStencilMask(0);
    if (glScissorOn_) glEnable(GL_SCISSOR_TEST);
    stencilClean_ = true;
    nextStencilNumber_ = 1;
}

void Renderer::applyStencilTest() {
    if (stencilLayers_.empty()) {
        glDisable(GL_STENCIL_TEST);
        return;
    }
    if (options_.numberedStencils) {
        // The innermost layer's mark lies only where the layers around it show.
        const StencilLayer& inner = stencilLayers_.back();
        glStencilFunc(GL_EQUAL, static_cast<GLint>(inner.ref), inner.mask);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        return;
    }
    unsigned ref = 0, mask = 0;
    for (const StencilLayer& layer : stencilLayers_) {
        mask |= layer.bit;
        if (!layer.inverted) ref |= layer.bit;
    }
    glStencilFunc(GL_EQUAL, static_cast<GLint>(ref), mask);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

Image Renderer::readPixels() {
    flush();
    Image image(frameWide_, frameHigh_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(originX_, originY_, frameWide_, frameHigh_, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    image.flipVertically();
    image.unpremultiplyAlpha();
    return image;
}

bool writeScreenshot(Renderer& renderer, const std::string& path) {
    return writePng(renderer.readPixels(), path);
}

}  // namespace eng
