#pragma once
// Draws the World's 3D scene with OpenGL 3.3 core: the procedural meshes
// instanced per (mesh, material texture), one directional light with
// cascaded shadow maps, a few point lights, ambient and a little contact
// darkening, linear light with a tone map, a sky gradient, fog, procedural
// poses and the outline highlight. What is drawn is kept per scene and culled per
// pass (draw_list.h); the programs come from the shader cache
// (shader_cache.h). Needs a current GL context; no GL types here.
#include <memory>
#include <string>

namespace hm {

class World;

struct RenderStats {
    int drawCalls = 0;        // every draw the scene made this frame (shadow, main, outline)
    int instances = 0;        // mesh renderers drawn in the view (after culling)
    int shadowInstances = 0;  // mesh renderers drawn into the shadow map (after culling)
    int batches = 0;          // distinct (mesh, texture) groups in the view
    int lamps = 0;            // point lights lighting the view
};

struct RendererStartup {
    int programsFromCache = 0;  // shader programs loaded as binaries from the cache
    int programsCompiled = 0;   // shader programs compiled from source
};

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    // Builds the shaders, uploads the meshes and textures. False with why.
    bool Init(std::string& error);
    // The active camera's view into a framebuffer of width x height pixels.
    // With no camera the frame is cleared to dark grey.
    void Draw(const World& world, int width, int height);
    // Anti-aliasing: the 3D view drawn into a framebuffer of this many
    // samples a pixel, then resolved into the window's (0: straight into the
    // window's). Kept within what the driver offers; a framebuffer the driver
    // refuses falls back to none, with a warning.
    void SetAntialiasing(int samples);
    int samples() const;
    // Mesa's software rasterisers (llvmpipe, softpipe, swrast): every pixel
    // and sample is shaded on the CPU. Known after Init.
    bool software() const;
    const RenderStats& stats() const { return stats_; }
    const RendererStartup& startup() const { return startup_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    RenderStats stats_;
    RendererStartup startup_;
};

}  // namespace hm
