#include "engine/render/Renderer.h"

#include <cmath>
#include <cstddef>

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
    plain_ = buildProgram(kPlainFragmentShader);
    alphaTest_ = buildProgram(kAlphaTestFragmentShader);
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
    gl::closeGeneration();
}

Renderer::Program Renderer::buildProgram(const char* fragmentSource) {
    Program program;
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
    glUniform1i(program.textureLocation, 0);
    glUseProgram(0);
    return program;
}

void Renderer::beginFrame(int framePixelsWide, int framePixelsHigh, const Size& designSize) {
    frameWide_ = framePixelsWide > 0 ? framePixelsWide : 1;
    frameHigh_ = framePixelsHigh > 0 ? framePixelsHigh : 1;
    pixelsPerUnit_ = designSize.height > 0 ? frameHigh_ / designSize.height : 1;
    drawCalls_ = 0;
    triangles_ = 0;
    vertices_.clear();
    indices_.clear();
    batchQuadsOnly_ = true;
    batchTexture_ = 0;
    batchBlend_ = BlendFunc::normal();
    batchAlphaTest_ = false;
    scissorOn_ = false;
    stencilLayers_.clear();
    drawingStencil_ = false;

    glViewport(0, 0, frameWide_, frameHigh_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xff);
    glEnable(GL_BLEND);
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
    flush();
    bool scissor = scissorOn_;
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glClearColor(color.r * color.a, color.g * color.a, color.b * color.a, color.a);
    // Depth is never used, and each stencil layer clears its own bit when it starts.
    glClear(GL_COLOR_BUFFER_BIT);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

void Renderer::drawScene(Node* root) {
    if (root) root->visit(*this, AffineTransform::identity());
}

void Renderer::endFrame() {
    flush();
    if (scissorOn_) disableScissor();
    while (!stencilLayers_.empty())
        endStencil();
    lastDrawCalls_ = drawCalls_;
    lastTriangles_ = triangles_;
    ++framesDrawn_;
}

void Renderer::useState(Texture* texture, BlendFunc blend) {
    unsigned name = texture ? texture->getGLName() : white_->getGLName();
    bool alphaTest = drawingStencil_ && alphaThreshold_ < 1;
    if (name != batchTexture_ || !(blend == batchBlend_) || alphaTest != batchAlphaTest_) {
        flush();
        batchTexture_ = name;
        batchBlend_ = blend;
        batchAlphaTest_ = alphaTest;
    }
}

void Renderer::drawQuad(Texture* texture, const Vertex (&corners)[4], BlendFunc blend) {
    useState(texture, blend);
    if (vertices_.size() + 4 > kMaxBatchVertices) flush();
    auto base = static_cast<uint16_t>(vertices_.size());
    vertices_.insert(vertices_.end(), corners, corners + 4);
    if (!batchQuadsOnly_) appendQuadIndices(base);
}

void Renderer::appendQuadIndices(uint16_t base) {
    for (int k : {0, 1, 2, 2, 1, 3})
        indices_.push_back(static_cast<uint16_t>(base + k));
}

void Renderer::drawTriangles(Texture* texture, const Vertex* vertices, size_t vertexCount,
                             const uint16_t* indices, size_t indexCount, BlendFunc blend) {
    if (vertexCount == 0 || indexCount < 3 || vertexCount > kMaxBatchVertices) return;
    useState(texture, blend);
    if (vertices_.size() + vertexCount > kMaxBatchVertices) flush();
    if (batchQuadsOnly_) {
        // The batch stops being quads only: spell out the indices of those it has.
        for (size_t v = 0; v < vertices_.size(); v += 4)
            appendQuadIndices(static_cast<uint16_t>(v));
        batchQuadsOnly_ = false;
    }
    size_t base = vertices_.size();
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    for (size_t i = 0; i + 2 < indexCount; i += 3) {
        // A broken index would read past this piece; such a triangle is dropped.
        if (indices[i] >= vertexCount || indices[i + 1] >= vertexCount ||
            indices[i + 2] >= vertexCount)
            continue;
        for (size_t k = 0; k < 3; ++k)
            indices_.push_back(static_cast<uint16_t>(base + indices[i + k]));
    }
}

void Renderer::flush() {
    size_t indexCount = batchQuadsOnly_ ? vertices_.size() / 4 * 6 : indices_.size();
    if (indexCount == 0) {
        vertices_.clear();
        indices_.clear();
        batchQuadsOnly_ = true;
        return;
    }
    Program& program = batchAlphaTest_ ? alphaTest_ : plain_;
    useProgram(program);
    if (batchAlphaTest_) glUniform1f(program.thresholdLocation, alphaThreshold_);
    glBindTexture(GL_TEXTURE_2D, batchTexture_);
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
    ++drawCalls_;
    triangles_ += static_cast<unsigned>(indexCount / 3);
    vertices_.clear();
    indices_.clear();
    batchQuadsOnly_ = true;
}

void Renderer::setScissorBox(const Rect& r) {
    float s = pixelsPerUnit_;
    auto x0 = static_cast<GLint>(std::lround(r.minX() * s));
    auto y0 = static_cast<GLint>(std::lround(r.minY() * s));
    auto x1 = static_cast<GLint>(std::lround(r.maxX() * s));
    auto y1 = static_cast<GLint>(std::lround(r.maxY() * s));
    glScissor(x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0);
}

void Renderer::enableScissor(const Rect& windowRect) {
    flush();
    scissorOn_ = true;
    scissorRect_ = windowRect;
    setScissorBox(windowRect);
    glEnable(GL_SCISSOR_TEST);
}

void Renderer::disableScissor() {
    flush();
    scissorOn_ = false;
    glDisable(GL_SCISSOR_TEST);
}

bool Renderer::beginStencil(bool inverted, float alphaThreshold) {
    if (stencilLayers_.size() >= kMaxStencilDepth) {
        static bool told = false;
        if (!told)
            log("renderer: stencil clipping nested deeper than %u; drawing unclipped",
                kMaxStencilDepth);
        told = true;
        return false;
    }
    flush();
    unsigned bit = 1u << stencilLayers_.size();
    stencilLayers_.push_back({bit, inverted});
    if (stencilLayers_.size() == 1) glEnable(GL_STENCIL_TEST);
    // Start this layer's bit from nothing, over the whole frame.
    if (scissorOn_) glDisable(GL_SCISSOR_TEST);
    glStencilMask(bit);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    if (scissorOn_) glEnable(GL_SCISSOR_TEST);
    glStencilFunc(GL_ALWAYS, static_cast<GLint>(bit), bit);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    drawingStencil_ = true;
    alphaThreshold_ = alphaThreshold;
    return true;
}

void Renderer::beginStencilContent() {
    flush();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0);
    drawingStencil_ = false;
    applyStencilTest();
}

void Renderer::endStencil() {
    if (stencilLayers_.empty()) return;
    if (drawingStencil_) beginStencilContent();
    flush();
    stencilLayers_.pop_back();
    applyStencilTest();
}

void Renderer::applyStencilTest() {
    if (stencilLayers_.empty()) {
        glDisable(GL_STENCIL_TEST);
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
    glReadPixels(0, 0, frameWide_, frameHigh_, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    image.flipVertically();
    image.unpremultiplyAlpha();
    return image;
}

bool writeScreenshot(Renderer& renderer, const std::string& path) {
    return writePng(renderer.readPixels(), path);
}

}  // namespace eng
