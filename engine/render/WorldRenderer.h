#pragma once
// WorldRenderer: draws one World with OpenGL 3.3 core (kept to what OpenGL ES 3.0 also has).
//
// It draws what the World's components registered (engine/scene/Drawables.h): meshes, figures, trails,
// particle effects and bars; it walks no scene tree and knows no kind of game object.
//
// A frame, back to front:
//   1. sky: a vertical gradient wherever no mesh covers the screen (drawn after the opaque meshes, at the
//      far plane, so that covered pixels are not shaded twice);
//   2. the land far below the track, fogged (it gives the flight a sense of speed);
//   3. stick figures from their bones (a capsule per limb, a ball for the head) in the body Renderer's
//      material colour, each part ray-traced on a rectangle (TracedParts.h), all in one instanced draw,
//      figures wholly out of view not at all; then the opaque meshes of every visible Renderer, one
//      instanced draw per mesh kind (meshes whose bounds are out of view left out), before the land and
//      nearest first (OpaqueDrawOrder), so that what they hide is not shaded;
//   4. a soft round shadow under every figure, on the highest registered floor below it, fading with the
//   figure's height; one batch;
//   5. translucent panes (of the meshes that have one, MeshLibrary.h: HasPane);
//   6. trails as ribbons (through points some pixels apart, a straight run as one segment:
//      TrailPointsToDraw, DropStraightRuns), particle effects as billboards (one batch each);
//   7. the UI of UiSystem::DrawList(): rectangles, fills and text, world-space canvases included, then
//      the screen-space canvases on top, in one batch.
// About 16 draw calls whatever the crowd's size.
//
// Needs a current GL context (the caller owns the window). Main thread only. Init, Render and Shutdown
// never throw; failures are returned as messages.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace engine::render {

struct FrameStats {
    int drawCalls = 0;
    int meshInstances = 0;  // opaque and translucent mesh instances, figures' traced parts included
    int figures = 0;        // stick figures drawn
    int culled = 0;         // registered meshes left out: their bounds lie wholly out of view
    int shadows = 0;        // figures' shadows drawn
    int uiQuads = 0;
    double cpuMs = 0;  // time spent in Render (CPU side; the GPU may still be working)
};

/// What Init spent, in milliseconds.
struct InitTimes {
    double shadersMs = 0;  // compiling and linking every program
    double meshesMs = 0;   // building and uploading the meshes
    double atlasMs = 0;    // the font, the fixed shapes and the icons of the atlas
};

class WorldRenderer {
  public:
    WorldRenderer();
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    /// Compiles the shaders, builds the meshes and opens the font (a TTF file; SDL_ttf must be
    /// initialised by the caller). False with a message when something is missing.
    bool Init(const std::string& fontPath, std::string& error);
    /// Frees the GL objects (the context must still be current).
    void Shutdown();

    /// Draws the world into the bound framebuffer of `width` × `height` pixels. The UI is laid out for
    /// engine::Screen's size, which the caller keeps equal to this size.
    void Render(World& world, int width, int height);

    /// What the last Render did.
    const FrameStats& stats() const { return stats_; }
    /// What the last Init spent.
    const InitTimes& initTimes() const { return initTimes_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    FrameStats stats_;
    InitTimes initTimes_;
};

/// An offscreen colour + depth target, for screenshots of a hidden window.
class OffscreenTarget {
  public:
    OffscreenTarget() = default;
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    /// (Re)creates the target at this size; false with a message when the driver refuses.
    bool Resize(int width, int height, std::string& error);
    /// Makes it the draw framebuffer.
    void Bind();
    /// Back to the window's framebuffer.
    static void BindDefault();
    /// Copies the target into the window's framebuffer (scaled to `width` × `height`).
    void BlitToDefault(int width, int height);

  private:
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

/// Reads the bound framebuffer (bottom-left origin) as RGBA rows, top row first.
std::vector<std::uint8_t> ReadPixels(int width, int height);
/// Writes RGBA pixels (top row first) as a PNG; false with a message on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error);

}  // namespace engine::render
