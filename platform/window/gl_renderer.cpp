// The frame: the draw list brings itself up to date with the World (see
// draw_list.h), then the shadow passes from the sun (two cascades: the
// view split by depth, each slice's shadows in its own half of one atlas;
// each cascade kept in place while the view stays within it, its settled
// casters' depth kept in a second atlas and copied back under the moving
// ones each frame, so a still scene's shadows are drawn once), then the main pass
// over what the camera sees, nearest first, then the sky where nothing was
// drawn, then the outline highlight.
//
// Per pixel the main pass does as little as a phone's GPU (or two threads of
// a software rasteriser) can afford at 60 frames a second: the scene is flat
// shaded boxes, so the sun's and the sky's light are worked out per vertex
// (exact on a flat face), and a pixel adds one filtered shadow-map look-up
// (the hardware's 2x2 comparison, in the cascade its depth falls in), a
// height-based contact darkening, the lamps (only for batches in their
// reach: one look-up in the lamp map, the lamps' light over the ground plan,
// times how the face turns to them, worked out per vertex), one texture
// look-up for a textured material, the tone map and fog (only for batches
// that reach it) on the view depth.
//
// Colour: scene colours and patterns are display (sRGB-like) values; light
// is added up in linear space, taking gamma as 2 (a square to decode, a
// square root to encode: the cheap pair, close to sRGB's curve), then the
// sum goes through a filmic tone map, so bright lamps and sun roll off
// instead of clipping. Fog mixes towards the clear colour after encoding, so
// the far scene meets the sky's horizon exactly; the sky itself is drawn in
// display colours as the scene gives them.
//
// Shadows: each cascade's box is the sphere round its slice of the view
// (its size does not change as the view turns, so edges do not crawl),
// moved in whole texels. Casters draw the faces turned to the sun with a
// slope-scaled polygon offset; receivers look up from a point pushed off the
// surface along its normal by about a texel of their cascade (more on faces
// turned from the sun). Together: no acne on thin poles, and no light
// leaking in at the joints of walls, ceilings and window frames (a wall's
// sunward face is its thickness away from the wall that meets it inside).
//
// Index
//   shaders
//   GPU resources   meshes, textures, the shadow map
//   Init
//   Draw            camera and sun, shadow pass, main pass, outline
#include "platform/window/gl_renderer.h"

#include <epoxy/gl.h>

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/view/meshes.h"
#include "engine/view/render.h"
#include "platform/window/draw_list.h"
#include "platform/window/poses.h"
#include "platform/window/shader_cache.h"
#include "platform/window/textures.h"

namespace hm {
namespace {

// ---------------------------------------------------------------- shaders

// Shaders stay inside what GLSL ES 3.00 also accepts; a phone build swaps
// only this header line (HEMLINE_GLES).
#ifdef HEMLINE_GLES
constexpr const char* kHeader =
    "#version 300 es\nprecision highp float;\nprecision mediump sampler2DShadow;\n";
#else
constexpr const char* kHeader = "#version 330 core\n";
#endif

// One vertex shader for every program; LIT (the main pass, TEXTURED for a
// textured material) and OUTLINE choose what it works out.
constexpr const char* kVertexBody = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aShade;
layout(location = 3) in float aPart;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iPose;   // leg swing, left arm, right arm, needle offset
layout(location = 10) in vec4 iExtra; // texture tiling per metre (0: none), outline width px

uniform mat4 uViewProj;

#ifdef LIT
uniform mat4 uShadowMatrix[2];   // world to shadow-atlas texture coordinates and depth, near and far cascade
uniform vec2 uNormalOffset;      // m along the normal, per cascade (about a texel)
uniform vec3 uToLight;
uniform vec3 uDirect;    // the sun's colour times its share of the light (linear)
uniform vec3 uSkyLow;    // ambient light on a face looking down (linear)
uniform vec3 uSkyHigh;   // ambient light on a face looking up (linear)
uniform vec4 uViewRow;   // view depth = dot(xyz, world) + w
uniform float uExposure; // scales all light; per vertex, since every term of a pixel's sum is linear in it
#ifdef FLAT
#define FACE flat        // a flat-faced mesh: the same on the whole face, not interpolated
#else
#define FACE
#endif
FACE out vec3 vAmbient;  // linear light times albedo, emission included
FACE out vec3 vDirect;
out vec3 vShadow0;
out vec3 vShadow1;
out vec2 vContact;       // darkening strength, height / 0.7 m
out float vDepth;
#ifdef LAMPS
uniform vec4 uLampPos[MAX_LAMPS];  // xyz position, w 1 for a lamp, 0 for an empty slot
uniform vec4 uLampMapRect;         // xy: world x, z of the lamp map's corner; zw: 1 / its size
out vec2 vLampUV;
FACE out vec3 vLampAlbedo;         // albedo times how much the face turns to its lamps
#endif
#ifdef TEXTURED
out vec2 vUV;
#endif
#endif

#ifdef OUTLINE
uniform vec3 uBoundsCentre;
uniform vec2 uViewport;
uniform float uOutline;  // 1: push the silhouette out by the outline width
#endif

vec3 RotX(vec3 p, float a) {
    float c = cos(a), s = sin(a);
    return vec3(p.x, c * p.y - s * p.z, s * p.y + c * p.z);
}

void main() {
    vec3 p = aPos;
    vec3 n = aNormal;
    int part = int(aPart + 0.5);
    if (part != 0) {
        if (part == 1 || part == 2) {
            float a = part == 1 ? iPose.x : -iPose.x;
            vec3 pivot = vec3(0.0, 0.9, 0.0);
            p = RotX(p - pivot, a) + pivot;
            n = RotX(n, a);
        } else if (part == 3 || part == 4) {
            float a = part == 3 ? iPose.y : iPose.z;
            vec3 pivot = vec3(0.0, 1.4, 0.0);
            p = RotX(p - pivot, a) + pivot;
            n = RotX(n, a);
        } else if (part == 5) {
            p.y += iPose.w;
        }
    }
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(p, 1.0);
    vec4 clip = uViewProj * world;
#ifdef LIT
    vec3 wn = normalize(mat3(model) * n);
    vec3 albedo = iColor.rgb * aShade;
    albedo *= albedo * uExposure;  // to linear, then exposed
    float ndl = max(dot(wn, uToLight), 0.0);
    vDirect = albedo * uDirect * ndl;
    vAmbient = albedo * (mix(uSkyLow, uSkyHigh, 0.5 + 0.5 * wn.y) + iExtra.z);
    // Walls and sides darken near the floor; tops and bottoms do not.
    vContact = vec2(0.28 * (1.0 - abs(wn.y)), world.y * (1.0 / 0.7));
    // Off the surface by a texel, more where the sun grazes it.
    vec3 push = wn * (1.0 + 1.5 * (1.0 - ndl));
    vShadow0 = (uShadowMatrix[0] * vec4(world.xyz + push * uNormalOffset.x, 1.0)).xyz;
    vShadow1 = (uShadowMatrix[1] * vec4(world.xyz + push * uNormalOffset.y, 1.0)).xyz;
    vDepth = dot(uViewRow.xyz, world.xyz) + uViewRow.w;
#ifdef LAMPS
    // How the face turns to the lamps, the nearest counting most (1 / d^2):
    // a face turned away (a wall's outer side) takes none of the lamp map.
    float weights = 1e-6, facing = 0.0;
    for (int i = 0; i < MAX_LAMPS; ++i) {
        vec3 l = uLampPos[i].xyz - world.xyz;
        float d2 = dot(l, l) + 1e-4;
        float w = uLampPos[i].w / d2;
        weights += w;
        facing += w * max(dot(wn, l), 0.0) * inversesqrt(d2);
    }
    vLampAlbedo = albedo * (facing / weights);
    vLampUV = (world.xz - uLampMapRect.xy) * uLampMapRect.zw;
#endif
#ifdef TEXTURED
    // World-space projection onto the plane the face turns to most.
    vec3 an = abs(wn);
    vec2 uv = an.y > max(an.x, an.z) ? world.xz : (an.x > an.z ? world.zy : world.xy);
    vUV = uv * iExtra.x;
#endif
#endif
#ifdef OUTLINE
    if (uOutline > 0.5) {
        vec3 away = p - uBoundsCentre;
        if (dot(away, away) < 1e-8) away = n;
        vec4 clip2 = uViewProj * (model * vec4(p + normalize(away) * 0.01, 1.0));
        vec2 d = clip2.xy / clip2.w - clip.xy / clip.w;
        if (dot(d, d) > 1e-12) clip.xy += normalize(d) * iExtra.y * 2.0 / uViewport * clip.w;
    }
#endif
    gl_Position = clip;
}
)";

constexpr const char* kLitFragmentBody = R"(
#ifdef FLAT
#define FACE flat
#else
#define FACE
#endif
FACE in vec3 vAmbient;
FACE in vec3 vDirect;
in vec3 vShadow0;
in vec3 vShadow1;
in vec2 vContact;
in float vDepth;
#ifdef FOG
uniform vec3 uFogColor;      // display colour
uniform vec2 uFog;           // fog = clamp(depth * x + y, 0, 1)
#endif
uniform float uCascadeSplit; // view depth where the far cascade takes over
uniform vec2 uShadowFade;    // no shadow = clamp(depth * x + y, 0, 1), past the last cascade
#ifdef LAMPS
in vec2 vLampUV;
FACE in vec3 vLampAlbedo;
uniform sampler2D uLampMap;  // the lamps' light on the ground plan (draw_list.h), linear
#endif
#ifdef TEXTURED
in vec2 vUV;
uniform sampler2D uTexture;
#endif
uniform sampler2DShadow uShadow;  // the cascades side by side
uniform float uAlpha;             // 1, or a see-through batch's opacity (blended)

layout(location = 0) out vec4 fragColor;

void main() {
#ifdef SUN_AWAY
    float lit = 0.0;  // every face drawn turns from the sun: vDirect is 0
#else
    vec3 at = vDepth < uCascadeSplit ? vShadow0 : vShadow1;
    float lit = max(texture(uShadow, at), clamp(vDepth * uShadowFade.x + uShadowFade.y, 0.0, 1.0));
#endif
    float contact = 1.0 - vContact.x * clamp(1.0 - vContact.y, 0.0, 1.0);
    vec3 c = vAmbient * contact + vDirect * lit;
#ifdef LAMPS
    c += vLampAlbedo * texture(uLampMap, vLampUV).rgb;
#endif
#ifdef TEXTURED
    vec3 t = texture(uTexture, vUV).rgb;
    c *= t * t;
#endif
    // Filmic tone map (a fit of the ACES curve; the exposure is in the
    // vertex light already), then encode.
    c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
    c = sqrt(c);
#ifdef FOG
    c = mix(c, uFogColor, clamp(vDepth * uFog.x + uFog.y, 0.0, 1.0));
#endif
    fragColor = vec4(c, uAlpha);
}
)";

constexpr const char* kDepthFragmentBody = R"(
void main() {}
)";

// The sky: one triangle over the whole view at the far plane, drawn after
// the scene so only the pixels nothing covered are shaded (the colour
// buffer is never cleared). Its ray is linear across the screen, so the
// corners' rays interpolate exactly.
constexpr const char* kSkyVertexBody = R"(
uniform vec3 uRayRight;    // world ray at the view's right edge, minus the forward one
uniform vec3 uRayUp;       // likewise at the top edge
uniform vec3 uRayForward;
out vec3 vRay;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vRay = uRayForward + p.x * uRayRight + p.y * uRayUp;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragmentBody = R"(
in vec3 vRay;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyTop;
layout(location = 0) out vec4 fragColor;
void main() {
    float up = clamp(vRay.y * inversesqrt(dot(vRay, vRay)), 0.0, 1.0);
    fragColor = vec4(mix(uSkyHorizon, uSkyTop, up), 1.0);
}
)";

constexpr const char* kFlatFragmentBody = R"(
uniform vec4 uFlatColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = uFlatColor; }
)";

constexpr int kShadowSize = 512;  // texels a side, per cascade
constexpr int kCascades = 2;       // side by side in one atlas
// View depths (m) where each cascade ends: with the usual 60 degrees of
// view a near texel is about 2 cm, a far one 8.6 cm (the view's own pixel
// at about 5 m and at 25 m). Shadows fade out over the last metres. Finer
// maps cost a software rasteriser dearly (texels drawn and read), so these
// are what the frame budget affords.
constexpr float kCascadeEnd[kCascades] = {7.0f, 28.0f};
constexpr float kShadowFadeFrom = 24.0f;
// A cascade placed anew is this much wider than the view's slice needs, so
// it holds still (and its settled casters' map stays good) while the view
// moves and turns within the slack: 20% coarser texels for drawing the
// still part of the scene's shadows about once in many frames.
constexpr float kCascadeSlack = 1.2f;
constexpr float kSunDistance = 100.0f;  // m from a cascade's centre back to where its depth starts
constexpr float kSunDepth = 200.0f;     // m of depth a cascade holds (16 bits: 3 mm steps)
// Every lamp adds to the lamp map; this many (the first in scene order)
// also turn faces towards or away from them.
constexpr int kMaxPointLights = 16;
constexpr int kPatternSize = kPatternPixels;
constexpr int kBatchesPerFlush = 2;  // main-pass draw calls between flushes (see DrawBatches)

struct Program {
    GLuint id = 0;
    GLint viewProj = -1, toLight = -1, direct = -1, skyLow = -1, skyHigh = -1, viewRow = -1,
          shadow = -1, texture = -1, fogColor = -1, fog = -1, boundsCentre = -1, viewport = -1, outline = -1,
          flatColor = -1, rayRight = -1, rayUp = -1, rayForward = -1, skyHorizon = -1, skyTop = -1,
          shadowMatrix = -1, normalOffset = -1, cascadeSplit = -1, shadowFade = -1, exposure = -1, lampPos = -1,
          lampMapRect = -1, lampMap = -1, alpha = -1;
    void Locate() {
        const auto at = [this](const char* name) { return glGetUniformLocation(id, name); };
        viewProj = at("uViewProj");
        shadowMatrix = at("uShadowMatrix");
        normalOffset = at("uNormalOffset");
        cascadeSplit = at("uCascadeSplit");
        shadowFade = at("uShadowFade");
        exposure = at("uExposure");
        lampPos = at("uLampPos");
        lampMapRect = at("uLampMapRect");
        lampMap = at("uLampMap");
        alpha = at("uAlpha");
        toLight = at("uToLight");
        direct = at("uDirect");
        skyLow = at("uSkyLow");
        skyHigh = at("uSkyHigh");
        viewRow = at("uViewRow");
        shadow = at("uShadow");
        texture = at("uTexture");
        fogColor = at("uFogColor");
        fog = at("uFog");
        boundsCentre = at("uBoundsCentre");
        viewport = at("uViewport");
        outline = at("uOutline");
        flatColor = at("uFlatColor");
        rayRight = at("uRayRight");
        rayUp = at("uRayUp");
        rayForward = at("uRayForward");
        skyHorizon = at("uSkyHorizon");
        skyTop = at("uSkyTop");
    }
};

// ---------------------------------------------------------------- GPU resources

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    Vec3 centre{0.0f};
    bool flat = false;  // every triangle's corners share one normal and shade
};

// A face's light is the same at its three corners on a mesh of flat faces.
bool FlatFaced(const MeshData& m) {
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const MeshVertex& a = m.vertices[m.indices[i]];
        for (int k = 1; k < 3; ++k) {
            const MeshVertex& b = m.vertices[m.indices[i + k]];
            if (glm::dot(a.normal, b.normal) < 0.9999f || std::abs(a.shade - b.shade) > 1e-4f) return false;
        }
    }
    return true;
}

// The main pass's programs, by what a batch needs.
// kSunAway: no shadow look-up, for batches whose seen faces all turn from the sun.
enum LitVariant { kTextured = 1, kLamps = 2, kFlat = 4, kFogged = 8, kSunAway = 16, kLitVariants = 32 };

// A cascade's sphere round the slice of the view between depths n and f
// (tanX, tanY: the view's half-angle tangents): its centre's depth along
// the view and its radius.
std::pair<float, float> SliceSphere(float n, float f, float tanX, float tanY) {
    const float k2 = tanX * tanX + tanY * tanY;
    const float c = std::min((f + n) * (1.0f + k2) * 0.5f, f);
    return {c, std::sqrt((f - c) * (f - c) + f * f * k2)};
}

}  // namespace

struct GlRenderer::Impl {
    Program lit[kLitVariants], depth, outline, sky;
    GLuint skyVao = 0;  // the sky's triangle has no vertex data; core GL still wants a VAO bound
    std::vector<GpuMesh> meshes;  // MeshNames() order
    std::vector<GLuint> textures; // TexturePatterns() order
    GLuint white = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    // The settled casters' depth alone, per cascade (DrawList::Casters): the
    // atlas is this plus the moving casters drawn over it each frame.
    GLuint settledFbo = 0, settledDepth = 0;
    // Each cascade's sun view, kept while the view's slice still fits in
    // its sphere, so the settled casters need drawing again only when it is
    // placed anew or one of them settles, moves or hides.
    glm::mat4 cascadeViewProj[kCascades];
    Vec3 cascadeCentre[kCascades];
    float cascadeRadius[kCascades] = {};
    uint64_t settledDrawn[kCascades] = {};  // DrawList::settledVersion() of the settled map; 0: none
    bool movingDrawn[kCascades] = {};       // the atlas has moving casters over the settled ones
    Vec3 cascadeSun{0.0f};
    uint64_t frames = 0;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
    ShaderCache shaders{ShaderCache::DefaultFolder()};

    DrawList list;
    // Per cascade the settled casters (only in a frame that redraws them),
    // then the moving ones.
    DrawPass shadowPass[2 * kCascades], mainPass;
    DrawPass seeThroughPass;  // blended over the rest, farthest first (DrawList::Select)
    // The anti-aliased view: colour and depth-stencil of `samples` a pixel.
    int samples = 0;
    bool software = false;
    GLuint msFbo = 0, msColor = 0, msDepth = 0;
    int msWidth = 0, msHeight = 0;
    bool resolveChecked = false;  // the first resolve into the window's framebuffer was seen to work

    // The framebuffer the 3D view is drawn into: the window's (0) without
    // anti-aliasing, else the multisampled one, made to the frame's size.
    GLuint SceneTarget(int width, int height) {
        if (samples <= 0) return 0;
        if (msFbo && msWidth == width && msHeight == height) return msFbo;
        if (!msFbo) {
            glGenFramebuffers(1, &msFbo);
            glGenRenderbuffers(1, &msColor);
            glGenRenderbuffers(1, &msDepth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, msColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Warning("the driver refuses a " + std::to_string(samples) +
                         "-sample framebuffer; the view is drawn without anti-aliasing");
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            samples = 0;
            return 0;
        }
        msWidth = width;
        msHeight = height;
        resolveChecked = false;
        return msFbo;
    }
    std::vector<float> lampPos;  // this frame's uniform, kept between frames
    GLuint lampMap = 0;
    uint64_t lampMapVersion = 0;
    std::vector<OutlinedDraw> outlined;

    bool Build(Program& p, const char* defines, const char* fragment, std::string& error,
               const char* vertex = kVertexBody) {
        p.id = shaders.Program(kHeader, defines, vertex, fragment, error);
        if (!p.id) return false;
        p.Locate();
        return true;
    }

    void UploadMesh(const std::string& name, const MeshData* data) {
        GpuMesh g;
        if (data) {
            struct V {
                float p[3], n[3], shade, part;
            };
            std::vector<V> verts;
            verts.reserve(data->vertices.size());
            for (const auto& v : data->vertices)
                verts.push_back({{v.position.x, v.position.y, v.position.z},
                                 {v.normal.x, v.normal.y, v.normal.z},
                                 v.shade,
                                 static_cast<float>(PartOf(name, v.position))});
            g.indexCount = static_cast<GLsizei>(data->indices.size());
            g.flat = FlatFaced(*data);
            g.centre = (data->boundsMin + data->boundsMax) * 0.5f;
            glGenVertexArrays(1, &g.vao);
            glBindVertexArray(g.vao);
            glGenBuffers(1, &g.vbo);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(V)), verts.data(),
                         GL_STATIC_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, p)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, n)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, shade)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, part)));
            glGenBuffers(1, &g.ibo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data->indices.size() * sizeof(uint32_t)),
                         data->indices.data(), GL_STATIC_DRAW);
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            for (int i = 0; i < 7; ++i) {
                glEnableVertexAttribArray(4 + i);
                glVertexAttribDivisor(4 + i, 1);
            }
            glBindVertexArray(0);
        }
        meshes.push_back(g);
    }

    // Points the instance attributes of the bound VAO at `first` in the instance buffer.
    void PointInstances(size_t first) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const auto base = first * sizeof(DrawInstance);
        for (int i = 0; i < 7; ++i)
            glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                                  reinterpret_cast<void*>(base + static_cast<size_t>(i) * 4 * sizeof(float)));
    }

    // The pattern and its mipmaps, each level the 2x2 average of the one
    // above, made here: the driver's own mipmap pass costs a software
    // renderer a noticeable part of the start.
    GLuint MakeTexture(const PatternImage& img) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        int size = img.size, level = 0;
        std::vector<uint8_t> pixels = img.rgba, half;
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        while (size > 1) {
            const int next = size / 2;
            half.assign(static_cast<size_t>(next) * next * 4, 0);
            for (int y = 0; y < next; ++y)
                for (int x = 0; x < next; ++x)
                    for (int c = 0; c < 4; ++c) {
                        const auto at = [&](int dx, int dy) {
                            return pixels[(static_cast<size_t>(2 * y + dy) * size + (2 * x + dx)) * 4 + c];
                        };
                        half[(static_cast<size_t>(y) * next + x) * 4 + c] =
                            static_cast<uint8_t>((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4);
                    }
            pixels.swap(half);
            size = next;
            glTexImage2D(GL_TEXTURE_2D, ++level, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
        // One mip level per look-up: half the texel reads of blending two, and
        // the patterns are soft enough that the step between levels does not show.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        return t;
    }

    // Puts the passes' instances into the instance buffer: main, shadow,
    // outline, see-through.
    void Upload() {
        size_t total = mainPass.instances.size() + outlined.size() + seeThroughPass.instances.size();
        for (const DrawPass& sp : shadowPass) total += sp.instances.size();
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        if (total > instanceCapacity) instanceCapacity = std::max(total, instanceCapacity * 2);
        // Orphan the old storage so the driver need not wait for last frame's draws.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity * sizeof(DrawInstance)), nullptr,
                     GL_STREAM_DRAW);
        size_t at = 0;
        const auto put = [&at](const DrawInstance* data, size_t n) {
            if (n == 0) return;
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at * sizeof(DrawInstance)),
                            static_cast<GLsizeiptr>(n * sizeof(DrawInstance)), data);
            at += n;
        };
        put(mainPass.instances.data(), mainPass.instances.size());
        for (const DrawPass& sp : shadowPass) put(sp.instances.data(), sp.instances.size());
        for (const auto& o : outlined) put(&o.instance, 1);
        put(seeThroughPass.instances.data(), seeThroughPass.instances.size());
    }

    // shaded: the main pass (lampsOn: the frame has lamps; fog past fogFrom metres).
    void DrawBatches(const DrawPass& pass, size_t base, bool shaded, RenderStats& stats, bool lampsOn = false,
                     float fogFrom = 0.0f) {
        GLuint current = 0;
        for (const DrawBatch& b : pass.batches) {
            const GpuMesh& m = meshes[b.mesh];
            if (!m.vao) continue;
            if (shaded) {
                // Lamps only where the batch is in their reach; flat light on flat faces.
                const int variant = (b.texture >= 0 ? kTextured : 0) | (b.lamps && lampsOn ? kLamps : 0) |
                                    (m.flat ? kFlat : 0) | (b.farthest > fogFrom ? kFogged : 0) |
                                    (b.sunAway ? kSunAway : 0);
                const Program& p = lit[variant];
                if (p.id != current) {
                    glUseProgram(p.id);
                    current = p.id;
                }
                if (b.alpha < DrawList::kOpaque) glUniform1f(p.alpha, b.alpha);
                if (b.texture >= 0) {
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, textures[b.texture]);
                }
            }
            glBindVertexArray(m.vao);
            PointInstances(base + b.first);
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.count));
            ++stats.drawCalls;
            // Hand the rasteriser what is queued every few batches: a
            // software one (Mesa's llvmpipe) then shades them on its threads
            // while this thread sets up the vertices of the next, instead of
            // starting on the whole frame only at the swap (about 12% a
            // frame in the busy-shop window bench; every second batch rather
            // than every fourth is 5% more in the full shop's, where the
            // batches are heavier, and no less in the busy shop's). A GPU
            // driver takes a flush as a cheap submit.
            if (shaded && stats.drawCalls % kBatchesPerFlush == 0) glFlush();
        }
    }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() {
    // The context may already be gone at exit; the driver frees what it owned.
}

// ---------------------------------------------------------------- Init

bool GlRenderer::Init(std::string& error) {
    Impl& g = *impl_;
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
        const std::string r = name;
        g.software = r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
                     r.find("Software Rasterizer") != std::string::npos;
    }
    for (int v = 0; v < kLitVariants; ++v) {
        std::string defines = "#define LIT\n#define MAX_LAMPS " + std::to_string(kMaxPointLights) + "\n";
        if (v & kTextured) defines += "#define TEXTURED\n";
        if (v & kLamps) defines += "#define LAMPS\n";
        if (v & kFlat) defines += "#define FLAT\n";
        if (v & kFogged) defines += "#define FOG\n";
        if (v & kSunAway) defines += "#define SUN_AWAY\n";
        if (!g.Build(g.lit[v], defines.c_str(), kLitFragmentBody, error)) return false;
    }
    if (!g.Build(g.depth, "", kDepthFragmentBody, error)) return false;
    if (!g.Build(g.outline, "#define OUTLINE\n", kFlatFragmentBody, error)) return false;
    if (!g.Build(g.sky, "", kSkyFragmentBody, error, kSkyVertexBody)) return false;
    glGenVertexArrays(1, &g.skyVao);
    for (const Program& p : g.lit) {
        glUseProgram(p.id);
        glUniform1i(p.texture, 0);
        glUniform1i(p.shadow, 1);
        glUniform1i(p.lampMap, 2);
    }
    glUseProgram(0);

    glGenBuffers(1, &g.instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    g.instanceCapacity = 1024;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instanceCapacity * sizeof(DrawInstance)), nullptr,
                 GL_STREAM_DRAW);
    for (const auto& name : MeshNames()) g.UploadMesh(name, FindMesh(name));

    for (const auto& name : TexturePatterns()) {
        PatternImage img;
        if (!GeneratePattern(name, kPatternSize, img))
            Log::Warning("no pattern is drawn for texture id \"" + name + "\"; it shows plain");
        g.textures.push_back(g.MakeTexture(img));
    }

    glGenTextures(1, &g.shadowTex);
    glBindTexture(GL_TEXTURE_2D, g.shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kCascades * kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    // Linear filtering on a comparison texture: each look-up blends the four
    // nearest comparisons (a 2x2 filter for one read).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
#ifdef HEMLINE_GLES
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
#else
    // Outside the atlas nothing is in shadow.
    const float border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
#endif
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &g.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g.shadowTex, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // A shadow map that was never drawn (no sun yet) reads as lit everywhere.
    glClear(GL_DEPTH_BUFFER_BIT);
    glGenRenderbuffers(1, &g.settledDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, g.settledDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kCascades * kShadowSize, kShadowSize);
    glGenFramebuffers(1, &g.settledFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.settledFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.settledDepth);
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glClear(GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        error = "the shadow map framebuffer is incomplete";
        return false;
    }
    g.lampPos.assign(kMaxPointLights * 4, 0.0f);
    glGenTextures(1, &g.lampMap);
    glBindTexture(GL_TEXTURE_2D, g.lampMap);
    const float dark[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, 1, 1, 0, GL_RGBA, GL_FLOAT, dark);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    startup_.programsFromCache = g.shaders.fromCache();
    startup_.programsCompiled = g.shaders.compiled();
    return true;
}

// ---------------------------------------------------------------- Draw

void GlRenderer::Draw(const World& world, int width, int height) {
    Impl& g = *impl_;
    stats_ = RenderStats{};
    glViewport(0, 0, width, height);
    g.list.Update(world);
    const Camera* cam = g.list.camera();
    if (!cam || width <= 0 || height <= 0) {
        glClearColor(0.12f, 0.12f, 0.14f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        return;
    }

    // ---- camera and sun
    const Transform& ct = cam->transform();
    const Vec3 eye = ct.position();
    const Vec3 forward = ct.forward();
    const glm::mat4 camWorld = glm::translate(glm::mat4(1.0f), eye) * glm::mat4_cast(ct.rotation());
    // A camera looks along its +z with its right at -x (the world is
    // right-handed); GL's eye space looks along -z with its right at +x: a
    // half turn about y, no mirror.
    const glm::mat4 view = glm::rotate(glm::mat4(1.0f), glm::pi<float>(), Vec3(0, 1, 0)) * glm::inverse(camWorld);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const glm::mat4 proj = glm::perspective(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 170.0f)), aspect,
                                            std::max(cam->nearClip, 1e-3f), std::max(cam->farClip, cam->nearClip + 0.1f));
    const glm::mat4 viewProj = proj * view;

    const Light* light = g.list.light();
    Vec3 lightDir = light ? light->direction : Vec3(0, -1, 0);
    if (glm::length(lightDir) < 1e-4f) lightDir = Vec3(0, -1, 0);
    lightDir = glm::normalize(lightDir);
    const float fovY = glm::radians(std::clamp(cam->fieldOfView, 1.0f, 170.0f));
    const float tanY = std::tan(fovY * 0.5f), tanX = tanY * aspect;
    const Vec3 sunUp = std::abs(lightDir.y) > 0.95f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // Where each cascade lies: where it was while the view's slice still
    // fits, placed anew (and its settled casters drawn again) when the view
    // leaves it, narrows a lot, or the sun turned.
    const bool sunMoved = glm::dot(lightDir, g.cascadeSun) < 0.99999f;
    g.cascadeSun = lightDir;
    float cascadeTexel[kCascades];
    bool placed[kCascades];
    float sliceStart = std::max(cam->nearClip, 1e-3f);
    for (int c = 0; c < kCascades; ++c) {
        const auto [depth, needed] = SliceSphere(sliceStart, kCascadeEnd[c], tanX, tanY);
        sliceStart = kCascadeEnd[c];
        const Vec3 centre = eye + forward * depth;
        // Kept while the slice's sphere lies inside the cascade's and the
        // cascade is not much coarser than a fresh one would be (a narrower
        // view, a camera switch).
        const float kept = g.cascadeRadius[c];
        placed[c] = sunMoved || kept <= 0.0f || glm::length(centre - g.cascadeCentre[c]) + needed > kept ||
                    kept > needed * kCascadeSlack * 1.25f;
        const float radius = placed[c] ? needed * kCascadeSlack : kept;
        cascadeTexel[c] = 2.0f * radius / kShadowSize;
        if (!placed[c]) continue;
        glm::mat4 lightView = glm::lookAt(centre - lightDir * kSunDistance, centre, sunUp);
        // Whole texels only, so the shadows do not shimmer as the view moves.
        const float texel = cascadeTexel[c];
        const Vec4 origin = lightView * Vec4(0, 0, 0, 1);
        lightView = glm::translate(glm::mat4(1.0f), Vec3(std::round(origin.x / texel) * texel - origin.x,
                                                           std::round(origin.y / texel) * texel - origin.y, 0.0f)) *
                    lightView;
        g.cascadeViewProj[c] = glm::ortho(-radius, radius, -radius, radius, 1.0f, kSunDepth) * lightView;
        g.cascadeCentre[c] = centre;
        g.cascadeRadius[c] = radius;
    }
    // Clip space to the cascade's half of the atlas: x into [c, c + 1] / 2,
    // y and depth into [0, 1].
    glm::mat4 shadowMatrix[kCascades];
    for (int c = 0; c < kCascades; ++c) {
        const float half = 0.5f / kCascades;
        shadowMatrix[c] = glm::translate(glm::mat4(1.0f), Vec3(half * (2 * c + 1), 0.5f, 0.5f)) *
                          glm::scale(glm::mat4(1.0f), Vec3(half, 0.5f, 0.5f)) * g.cascadeViewProj[c];
    }

    // ---- what each pass draws
    bool settledRedraw[kCascades] = {}, movingRedraw[kCascades] = {};
    for (int c = 0; c < kCascades; ++c) {
        DrawPass& settled = g.shadowPass[2 * c];
        DrawPass& moving = g.shadowPass[2 * c + 1];
        settled.Clear();
        moving.Clear();
        if (!light) {
            g.settledDrawn[c] = 0;  // the cascades move on unseen: draw them again when the sun is back
            continue;
        }
        const Frustum sun = Frustum::FromMatrix(g.cascadeViewProj[c]);
        settledRedraw[c] = placed[c] || g.settledDrawn[c] != g.list.settledVersion() + 1;
        if (settledRedraw[c]) g.list.SelectCasters(sun, DrawList::Casters::Settled, settled);
        // The far cascade's moving casters every other frame: a frame late
        // is not seen at its distance, and a crowd's figures are the most of
        // what is drawn into it each frame.
        movingRedraw[c] = settledRedraw[c] || c == 0 || g.frames % 2 == 0;
        if (movingRedraw[c]) g.list.SelectCasters(sun, DrawList::Casters::Moving, moving);
    }
    ++g.frames;
    const Frustum viewFrustum = Frustum::FromMatrix(viewProj);
    g.list.UpdateLamps();
    const Vec3 sunward = -lightDir;
    g.list.Select(viewFrustum, eye, true, g.mainPass, &g.outlined, light ? &sunward : nullptr, &g.seeThroughPass);
    g.Upload();
    stats_.instances = static_cast<int>(g.mainPass.instances.size() + g.seeThroughPass.instances.size());
    for (const DrawPass& sp : g.shadowPass) stats_.shadowInstances += static_cast<int>(sp.instances.size());
    stats_.batches = static_cast<int>(g.mainPass.batches.size());
    stats_.lamps = static_cast<int>(g.list.lamps().size());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // ---- shadow passes
    if (light) {
        // Only the faces turned to the sun: half the pixels, and the depth
        // kept is the near side's. Keeping the far side's instead leaks light
        // where walls meet: the inner face of the front wall lies on the
        // side wall it joins, so the side wall just behind it read as lit (a
        // bright line down the shop's inner corners and window frames). The
        // lit faces do not shadow themselves for the normal push on the
        // receivers and the offset, which grows with the face's slope to the sun.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(0.5f, 1.0f);
        glUseProgram(g.depth.id);
        glEnable(GL_SCISSOR_TEST);
        size_t base = g.mainPass.instances.size();
        for (int c = 0; c < kCascades; ++c) {
            const DrawPass& settled = g.shadowPass[2 * c];
            const DrawPass& moving = g.shadowPass[2 * c + 1];
            const int x = c * kShadowSize;
            glViewport(x, 0, kShadowSize, kShadowSize);
            glScissor(x, 0, kShadowSize, kShadowSize);
            glUniformMatrix4fv(g.depth.viewProj, 1, GL_FALSE, &g.cascadeViewProj[c][0][0]);
            if (settledRedraw[c]) {
                glBindFramebuffer(GL_FRAMEBUFFER, g.settledFbo);
                glClear(GL_DEPTH_BUFFER_BIT);
                g.DrawBatches(settled, base, false, stats_);
                g.settledDrawn[c] = g.list.settledVersion() + 1;
            }
            base += settled.instances.size();
            // The atlas is the settled map again, with this frame's moving
            // casters over it; as it was when neither changed.
            if (movingRedraw[c] && (settledRedraw[c] || g.movingDrawn[c] || !moving.batches.empty())) {
                glBindFramebuffer(GL_READ_FRAMEBUFFER, g.settledFbo);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.shadowFbo);
                glBlitFramebuffer(x, 0, x + kShadowSize, kShadowSize, x, 0, x + kShadowSize, kShadowSize,
                                  GL_DEPTH_BUFFER_BIT, GL_NEAREST);
                glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
                g.DrawBatches(moving, base, false, stats_);
                g.movingDrawn[c] = !moving.batches.empty();
            }
            base += moving.instances.size();
        }
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glFlush();  // the shadow maps rasterise while the main pass is set up
    }

    // ---- main pass
    const GLuint target = g.SceneTarget(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    glClearStencil(0);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);  // the sky fills what the scene leaves
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    const float ambient = light ? light->ambient : 1.0f;
    const Vec3 toLight = light ? -lightDir : Vec3(0, 1, 0);
    const Vec3 direct = light ? light->color * light->color * (1.0f - ambient * 0.5f) : Vec3(0.0f);
    const Vec3 skyLow = ambient * Vec3(0.55f, 0.5f, 0.45f), skyHigh = ambient * Vec3(1.0f, 1.0f, 1.05f);
    const Vec4 viewRow(forward, -glm::dot(forward, eye));
    const float fogStart = std::max(cam->fogStart, 0.0f);
    const float fogScale = 1.0f / std::max(cam->fogEnd - fogStart, 1e-3f);
    const float fadeScale = 1.0f / (kCascadeEnd[kCascades - 1] - kShadowFadeFrom);
    const Vec2 normalOffset = Vec2(cascadeTexel[0], cascadeTexel[1]) * 0.75f;
    const auto& lamps = g.list.lamps();
    const size_t lampCount = lamps.size();
    for (size_t i = 0; i < static_cast<size_t>(kMaxPointLights); ++i) {
        const bool used = i < lampCount;
        g.lampPos[i * 4 + 0] = used ? lamps[i].position.x : 0.0f;
        g.lampPos[i * 4 + 1] = used ? lamps[i].position.y : 0.0f;
        g.lampPos[i * 4 + 2] = used ? lamps[i].position.z : 0.0f;
        g.lampPos[i * 4 + 3] = used ? 1.0f : 0.0f;
    }
    if (g.lampMapVersion != g.list.lampMapVersion()) {
        g.lampMapVersion = g.list.lampMapVersion();
        glBindTexture(GL_TEXTURE_2D, g.lampMap);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, DrawList::kLampMapCells, DrawList::kLampMapCells, 0, GL_RGBA,
                     GL_FLOAT, g.list.lampMap().data());
    }
    const Vec2 mapOrigin = g.list.lampMapOrigin();
    const float mapScale = 1.0f / std::max(g.list.lampMapSize(), 1e-3f);
    for (int v = 0; v < kLitVariants; ++v) {
        const Program* p = &g.lit[v];
        glUseProgram(p->id);
        glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, &viewProj[0][0]);
        glUniformMatrix4fv(p->shadowMatrix, kCascades, GL_FALSE, &shadowMatrix[0][0][0]);
        glUniform2f(p->normalOffset, normalOffset.x, normalOffset.y);
        glUniform1f(p->cascadeSplit, kCascadeEnd[0]);
        glUniform2f(p->shadowFade, light ? fadeScale : 0.0f, light ? -kShadowFadeFrom * fadeScale : 1.0f);
        glUniform3f(p->toLight, toLight.x, toLight.y, toLight.z);
        glUniform3f(p->direct, direct.x, direct.y, direct.z);
        glUniform3f(p->skyLow, skyLow.x, skyLow.y, skyLow.z);
        glUniform3f(p->skyHigh, skyHigh.x, skyHigh.y, skyHigh.z);
        glUniform4f(p->viewRow, viewRow.x, viewRow.y, viewRow.z, viewRow.w);
        glUniform3f(p->fogColor, cam->clearColor.r, cam->clearColor.g, cam->clearColor.b);
        glUniform2f(p->fog, fogScale, -fogStart * fogScale);
        glUniform1f(p->exposure, std::max(cam->exposure, 0.0f));
        glUniform1f(p->alpha, 1.0f);  // a see-through batch sets its own
        if ((v & kLamps) && lampCount > 0) {
            glUniform4fv(p->lampPos, kMaxPointLights, g.lampPos.data());
            glUniform4f(p->lampMapRect, mapOrigin.x, mapOrigin.y, mapScale, mapScale);
        }
    }
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, g.lampMap);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g.shadowTex);
    g.DrawBatches(g.mainPass, 0, true, stats_, lampCount > 0, fogStart);

    // ---- sky, where the depth is still the cleared far plane
    {
        // The camera's right is its -x (see the view matrix above).
        const Vec3 right = -ct.right() * tanX, upRay = ct.up() * tanY;
        const Program& p = g.sky;
        glUseProgram(p.id);
        glUniform3f(p.rayRight, right.x, right.y, right.z);
        glUniform3f(p.rayUp, upRay.x, upRay.y, upRay.z);
        glUniform3f(p.rayForward, forward.x, forward.y, forward.z);
        const Vec4& clear = cam->clearColor;
        const Vec3 top = glm::mix(Vec3(clear), Vec3(cam->skyColor), std::clamp(cam->skyColor.a, 0.0f, 1.0f));
        glUniform3f(p.skyHorizon, clear.r, clear.g, clear.b);
        glUniform3f(p.skyTop, top.r, top.g, top.b);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glBindVertexArray(g.skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthMask(GL_TRUE);
        ++stats_.drawCalls;
    }

    // ---- see-through (a placement preview): blended over everything drawn,
    // farthest first, hiding nothing behind it from what follows.
    if (!g.seeThroughPass.batches.empty()) {
        size_t base = g.mainPass.instances.size() + g.outlined.size();
        for (const DrawPass& sp : g.shadowPass) base += sp.instances.size();
        glEnable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        g.DrawBatches(g.seeThroughPass, base, true, stats_, lampCount > 0, fogStart);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // ---- outline: mark the object in the stencil, then draw its grown
    // silhouette only outside the mark, over everything.
    if (!g.outlined.empty()) {
        const Program& p = g.outline;
        glUseProgram(p.id);
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        glUniform2f(p.viewport, static_cast<float>(width), static_cast<float>(height));
        glEnable(GL_STENCIL_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        size_t outlineFirst = g.mainPass.instances.size();
        for (const DrawPass& sp : g.shadowPass) outlineFirst += sp.instances.size();
        for (size_t i = 0; i < g.outlined.size(); ++i) {
            const auto& o = g.outlined[i];
            const GpuMesh& m = g.meshes[o.mesh];
            if (!m.vao) continue;
            glBindVertexArray(m.vao);
            g.PointInstances(outlineFirst + i);
            glUniform3f(p.boundsCentre, m.centre.x, m.centre.y, m.centre.z);
            glStencilFunc(GL_ALWAYS, 1, 0xff);
            glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            glUniform1f(p.outline, 0.0f);
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, 1);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glStencilFunc(GL_NOTEQUAL, 1, 0xff);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            glUniform1f(p.outline, 1.0f);
            glUniform4f(p.flatColor, o.color.r, o.color.g, o.color.b, std::max(o.color.a, 0.01f));
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, 1);
            stats_.drawCalls += 2;
        }
        glDisable(GL_STENCIL_TEST);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    }
    if (target != 0) {
        // Resolve the samples into the window's framebuffer, where the widgets go on top.
        if (!g.resolveChecked)  // what is pending is not the resolve's (a few flags at most)
            for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
            }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // A resolve wants the same colour format on both sides; a window
        // whose framebuffer differs refuses it, and the view goes without.
        if (!g.resolveChecked) {
            g.resolveChecked = true;
            if (glGetError() != GL_NO_ERROR) {
                Log::Warning("the window's framebuffer takes no anti-aliased view; it is drawn without anti-aliasing");
                g.samples = 0;
            }
        }
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::SetAntialiasing(int samples) {
    Impl& g = *impl_;
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    g.samples = std::min(samples, static_cast<int>(most));
    if (g.samples < 2) g.samples = 0;  // one sample is none
    g.msWidth = g.msHeight = 0;  // made again at the next frame's size
}

int GlRenderer::samples() const { return impl_->samples; }

bool GlRenderer::software() const { return impl_->software; }

}  // namespace hm
