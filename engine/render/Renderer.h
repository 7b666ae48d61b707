#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/render/Image.h"

namespace eng {

class Node;
class Texture;

// How a drawn colour meets what is already in the frame. Textures and vertex colours are
// premultiplied by alpha, so the normal blend is (1, 1 - source alpha).
struct BlendFunc {
    unsigned src = 1;       // GL_ONE
    unsigned dst = 0x0303;  // GL_ONE_MINUS_SRC_ALPHA

    static constexpr BlendFunc normal() { return {1, 0x0303}; }
    // Light adds up (sparks, glows).
    static constexpr BlendFunc additive() { return {1, 1}; }
    constexpr bool operator==(const BlendFunc&) const = default;
};

// One corner as the GPU sees it: a point in window design units, a texture coordinate and
// a premultiplied colour.
struct Vertex {
    Vec2 position;
    Vec2 texCoord;
    Color4B color;
};

// A tint and an opacity in the premultiplied form vertices carry.
Color4B premultipliedColor(const Color3B& color, uint8_t opacity);
Color4B premultipliedColor(const Color4B& color);

// A rectangle of node space carried into window space, corners in quad order.
void setQuadPositions(Vertex (&quad)[4], const AffineTransform& toWorld, const Rect& local);
// Texture coordinates: (u0, v0) at the top-left corner, (u1, v1) at the bottom-right.
void setQuadTexCoords(Vertex (&quad)[4], float u0, float v0, float u1, float v1);
void setQuadColor(Vertex (&quad)[4], Color4B premultiplied);

// Draws the scene graph with OpenGL ES 2.0. Nodes hand over geometry in window design units;
// consecutive pieces that share texture, blend mode and clipping state go out in one draw
// call. Needs a current GL ES 2 context for its whole life.
class Renderer {
public:
    // Ways of drawing the same picture for less; all on unless a benchmark switches them off
    // to measure what each saves.
    struct Options {
        // The stencil is cleared with depth and colour in one go, and stencil layers that are
        // not nested get a number each instead of a bit that must be cleared again after them.
        bool numberedStencils = true;
        // Pieces that cannot be seen are not sent: those wholly outside the screen (or the
        // scissor), and those that later opaque upright pieces of the frame hide (a frame is
        // held until it ends to know them; pieces hidden in part are cut to what shows).
        bool skipUnseen = true;
    };

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Frame size in pixels and the design size shown in it (height fixed: the design height
    // fills the frame height; the design width may run past the right edge by less than one
    // unit).
    // The frame is drawn into a box of the drawing surface whose lower left corner is at
    // (originX, originY) pixels: the whole surface by default, a letterboxed part of a window
    // whose shape differs from the frame's.
    void beginFrame(int framePixelsWide, int framePixelsHigh, const Size& designSize,
                    int originX = 0, int originY = 0);
    void clear(const Color4F& color);
    // Visits a scene (or any node) as the root of the window.
    void drawScene(Node* root);
    void endFrame();
    // Sends out what is queued (state changes do this by themselves).
    void flush();

    void setOptions(const Options& options) { options_ = options; }
    const Options& getOptions() const { return options_; }

    // --- geometry --------------------------------------------------------------------------
    // Corners in the order bottom-left, bottom-right, top-left, top-right.
    void drawQuad(Texture* texture, const Vertex (&corners)[4], BlendFunc blend);
    // Triangles given by indices into `vertices`.
    void drawTriangles(Texture* texture, const Vertex* vertices, size_t vertexCount,
                       const uint16_t* indices, size_t indexCount, BlendFunc blend);
    // A 1x1 white texture for solid colours; shares batches with other solid drawing.
    Texture* getWhiteTexture() const { return white_.get(); }

    // --- clipping --------------------------------------------------------------------------
    // Scissor in window design units. Clip rectangles do not nest: the last one set wins and
    // disabling switches clipping off altogether.
    void enableScissor(const Rect& windowRect);
    void disableScissor();
    bool isScissorEnabled() const { return recording() ? recordedScissorOn_ : scissorOn_; }

    // Stencil clipping, nestable up to 5 deep (8 without numbered stencils): draw the stencil
    // between beginStencil and beginStencilContent; what is drawn until endStencil shows only where
    // the stencil was drawn (inverted: only where it was not). With an alpha threshold below 1,
    // stencil pixels at or below that alpha do not count. A layer whose content draws nothing costs
    // nothing: its stencil is drawn only when the first content arrives.
    bool beginStencil(bool inverted, float alphaThreshold);
    void beginStencilContent();
    void endStencil();
    int getStencilDepth() const {
        return recording() ? recordedStencilDepth_ : static_cast<int>(stencilLayers_.size());
    }

    // --- measuring -------------------------------------------------------------------------
    // Draw calls (and quads-worth of triangles) sent so far in this frame, and in the last
    // finished frame.
    unsigned getDrawCalls() const { return drawCalls_; }
    unsigned getLastFrameDrawCalls() const { return lastDrawCalls_; }
    unsigned getLastFrameTriangles() const { return lastTriangles_; }
    uint64_t getFramesDrawn() const { return framesDrawn_; }
    // Stencils drawn in the last finished frame (clips that are upright rectangles use the
    // scissor instead, and clips that show nothing draw none).
    unsigned getLastFrameStencils() const { return lastStencils_; }
    // Pixels shaded (colour written) in the last finished frame, counted only while asked for:
    // the triangles' areas within the scissor and the frame, overlaps counted each time.
    void setCountingShadedPixels(bool on) { countShaded_ = on; }
    double getLastFrameShadedPixels() const { return lastShaded_; }
    // Pixels the stencils of the last frame covered (not in the shaded pixels: no colour).
    double getLastFrameStencilPixels() const { return lastStencilShaded_; }

    // The frame as drawn so far (flushes first), top row first, straight alpha.
    Image readPixels();

    // Pixels per design unit in the current frame.
    float getPixelsPerUnit() const { return pixelsPerUnit_; }

private:
    struct Program {
        unsigned id = 0;  // none until first used
        const char* fragmentSource = nullptr;
        int scaleLocation = -1, textureLocation = -1, thresholdLocation = -1;
        Vec2 scale;  // what its u_scale holds
    };
    struct StencilLayer {
        unsigned bit;  // the bits it writes
        // Where the content shows: the stencil's value under the mask equals ref.
        unsigned ref = 0, mask = 0;
        bool numbered = false;  // not nested: its number in the low bits, nothing to clear
        bool inverted;
        float alphaThreshold;
        // Where its stencil was drawn, in design units (empty while min > max).
        Vec2 min{1e30f, 1e30f}, max{-1e30f, -1e30f};
        // The stencil as queued, not yet sent: it goes out before the first content.
        struct Piece {
            unsigned texture;
            BlendFunc blend;
            bool alphaTest;
            std::vector<Vertex> vertices;
            std::vector<uint16_t> indices;
        };
        std::vector<Piece> pending;
        bool drawn = false;  // the stencil is in the buffer
    };
    struct PixelBox {
        int x = 0, y = 0, w = 0, h = 0;
        bool operator==(const PixelBox&) const = default;
    };

    // What the frame asked for, held until it is sent: pieces and the clipping around them.
    struct Command {
        enum Kind : uint8_t {
            kPiece,
            kScissor,
            kNoScissor,
            kStencil,
            kStencilContent,
            kEndStencil
        };
        Kind kind = kPiece;
        bool quad = false;  // four corners in quad order, no indices
        bool dropped = false;
        bool inverted = false;
        BlendFunc blend;
        RefPtr<Texture> texture;
        uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
        // A quad cut around what covers it: the whole quad as recorded, then the parts after
        // the first, four vertices each.
        uint32_t firstExtraVertex = 0, extraQuads = 0;
        Rect rect;            // the scissor's
        float threshold = 1;  // the stencil's alpha threshold
    };
    bool recording() const { return options_.skipUnseen && !replaying_; }
    void record(Command command);
    void sendRecorded();
    void hideCoveredPieces();
    void trimStencilShapes();
    bool rectangleLayer(size_t at, Rect& rect, size_t& content, size_t& end, bool& shows) const;
    bool scissorCutsFrame(const Rect& windowRect) const;

    // `wholeQuad`: the quad this one was cut from, when its blending decides this one's.
    void sendQuad(Texture* texture, const Vertex* corners, BlendFunc blend,
                  const Vertex* wholeQuad = nullptr);
    void sendTriangles(Texture* texture, const Vertex* vertices, size_t vertexCount,
                       const uint16_t* indices, size_t indexCount, BlendFunc blend);
    void sendScissor(const Rect& windowRect);
    void sendNoScissor();
    bool sendBeginStencil(bool inverted, float alphaThreshold);
    void sendStencilContent();
    void sendEndStencil();
    void flushBatch();

    Program buildProgram(const char* fragmentSource);
    void useProgram(Program& program);
    void appendQuadIndices(uint16_t base);
    void useState(Texture* texture, BlendFunc blend, bool unblended);
    bool replacesBelow(Texture* texture, const Vertex* corners, BlendFunc blend);
    void emitBatch(float alphaThreshold, bool writingStencil);
    void applyStencilTest();
    PixelBox pixelBoxOf(const Rect& windowRect) const;
    void applyScissor();
    void restoreGLScissor();
    // Sends out the stencils of layers still waiting for their content.
    void drawPendingStencils();
    bool recordingStencil() const;
    void recordStencil(Texture* texture, const Vertex* vertices, size_t vertexCount,
                       const uint16_t* indices, size_t indexCount, BlendFunc blend);
    void growStencilBounds(const Vertex* vertices, size_t count);
    void clearStencilBit(const StencilLayer& layer);
    void clearWholeStencil();
    void drawLayerStencil(StencilLayer& layer, const StencilLayer* parent);
    void drawWholeWindowStencil();
    bool unseen(const Vertex* vertices, size_t count, bool scissored, const Rect& scissor) const;
    double shadedArea(size_t indexCount) const;
    void hideCovered();
    void setBlending(bool on);

    Program plain_, alphaTest_, solid_;
    unsigned vertexBuffer_ = 0, indexBuffer_ = 0, quadIndexBuffer_ = 0;
    RefPtr<Texture> white_;

    std::vector<Vertex> vertices_;
    std::vector<uint16_t> indices_;
    unsigned batchTexture_ = 0;
    BlendFunc batchBlend_;
    bool batchAlphaTest_ = false;
    bool batchUnblended_ = false;  // opaque pictures, drawn with blending off
    bool batchQuadsOnly_ = true;   // indices come from the shared quad list
    bool batchOpaque_ = true;      // every corner at full alpha
    const Program* currentProgram_ = nullptr;
    Vec2 scale_;  // design units to clip space

    int frameWide_ = 0, frameHigh_ = 0;
    int originX_ = 0, originY_ = 0;  // the frame's lower left corner on the surface
    float pixelsPerUnit_ = 1;
    bool scissorOn_ = false;
    Rect scissorRect_;
    // What GL really has: a scissor that covers the whole frame is left off.
    bool glScissorOn_ = false;
    PixelBox glScissorBox_;
    bool blendOn_ = true;
    std::vector<StencilLayer> stencilLayers_;
    bool drawingStencil_ = false;
    float alphaThreshold_ = 1;
    // Every stencil bit is 0 outside the layers in use (a layer clears where it drew when it
    // ends), so a new layer needs no clear of its own.
    bool stencilClean_ = false;
    bool stencilPending_ = false;     // some layer's stencil is queued, not yet drawn
    unsigned nextStencilNumber_ = 1;  // for the next layer that is not nested
    bool stencilUsed_ = false, stencilUsedLastFrame_ = false;
    Options options_;
    std::vector<Command> commands_;
    std::vector<Vertex> recordedVertices_;
    std::vector<uint16_t> recordedIndices_;
    bool replaying_ = false;
    bool recordedScissorOn_ = false;
    Rect recordedScissor_;
    int recordedStencilDepth_ = 0;
    bool countShaded_ = false;
    double shaded_ = 0, lastShaded_ = 0;
    double stencilShaded_ = 0, lastStencilShaded_ = 0;

    unsigned drawCalls_ = 0, triangles_ = 0;
    unsigned lastDrawCalls_ = 0, lastTriangles_ = 0;
    unsigned stencils_ = 0, lastStencils_ = 0;
    uint64_t framesDrawn_ = 0;
};

// Writes the frame drawn so far as a PNG file; false (and a log line) on failure.
bool writeScreenshot(Renderer& renderer, const std::string& path);

}  // namespace eng
