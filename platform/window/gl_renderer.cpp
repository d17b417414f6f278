// The frame: the draw list brings itself up to date with the World (see
// draw_list.h), then a shadow pass from the sun over the casters inside its
// box, then the main pass over what the camera sees, nearest first, then the
// outline highlight.
//
// Per pixel the main pass does as little as a phone's GPU (or two threads of
// a software rasteriser) can afford at 60 frames a second: the scene is flat
// shaded boxes, so the sun's and the sky's light are worked out per vertex
// (exact on a flat face), and a pixel adds one filtered shadow-map look-up
// (the hardware's 2x2 comparison), a height-based contact darkening, one
// texture look-up for a textured material and linear fog on the view depth.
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
constexpr const char* kHeader = "#version 300 es\nprecision highp float;\nprecision mediump sampler2DShadow;\n";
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
uniform mat4 uLightViewProj;
uniform vec3 uToLight;
uniform vec3 uDirect;    // the sun's colour times its share of the light
uniform vec3 uSkyLow;    // ambient light on a face looking down
uniform vec3 uSkyHigh;   // ambient light on a face looking up
uniform vec4 uViewRow;   // view depth = dot(xyz, world) + w
#ifdef FLAT
flat out vec3 vAmbient;  // a flat-faced mesh: the same on the whole face, not interpolated
flat out vec3 vDirect;
#else
out vec3 vAmbient;
out vec3 vDirect;
#endif
out vec3 vShadowPos;
out vec2 vContact;       // darkening strength, height / 0.7 m
#ifdef FOG
out float vDepth;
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
    float ndl = max(dot(wn, uToLight), 0.0);
    vDirect = albedo * uDirect * ndl;
    vAmbient = albedo * mix(uSkyLow, uSkyHigh, 0.5 + 0.5 * wn.y);
    // Walls and sides darken near the floor; tops and bottoms do not.
    vContact = vec2(0.28 * (1.0 - abs(wn.y)), world.y * (1.0 / 0.7));
    vec3 s = (uLightViewProj * world).xyz * 0.5 + 0.5;
    vShadowPos = vec3(s.xy, s.z - (0.0015 + 0.003 * (1.0 - ndl)));
#ifdef FOG
    vDepth = dot(uViewRow.xyz, world.xyz) + uViewRow.w;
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
flat in vec3 vAmbient;
flat in vec3 vDirect;
#else
in vec3 vAmbient;
in vec3 vDirect;
#endif
in vec3 vShadowPos;
in vec2 vContact;
#ifdef FOG
in float vDepth;
uniform vec3 uFogColor;
uniform vec2 uFog;  // fog = clamp(depth * x + y, 0, 1)
#endif
#ifdef TEXTURED
in vec2 vUV;
uniform sampler2D uTexture;
#endif
uniform sampler2DShadow uShadow;

layout(location = 0) out vec4 fragColor;

void main() {
    float lit = texture(uShadow, vShadowPos);
    float contact = 1.0 - vContact.x * clamp(1.0 - vContact.y, 0.0, 1.0);
    vec3 c = vAmbient * contact + vDirect * lit;
#ifdef TEXTURED
    c *= texture(uTexture, vUV).rgb;
#endif
#ifdef FOG
    float fog = clamp(vDepth * uFog.x + uFog.y, 0.0, 1.0);
    c = mix(c, uFogColor, fog);
#endif
    fragColor = vec4(c, 1.0);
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

constexpr int kShadowSize = 1024;
constexpr float kShadowRadius = 22.0f;  // metres of scene around the view that cast shadows
constexpr int kPatternSize = kPatternPixels;
constexpr float kFogStart = 60.0f, kFogEnd = 200.0f;  // metres of view depth

struct Program {
    GLuint id = 0;
    GLint viewProj = -1, lightViewProj = -1, toLight = -1, direct = -1, skyLow = -1, skyHigh = -1, viewRow = -1,
          shadow = -1, texture = -1, fogColor = -1, fog = -1, boundsCentre = -1, viewport = -1, outline = -1,
          flatColor = -1, rayRight = -1, rayUp = -1, rayForward = -1, skyHorizon = -1, skyTop = -1;
    void Locate() {
        const auto at = [this](const char* name) { return glGetUniformLocation(id, name); };
        viewProj = at("uViewProj");
        lightViewProj = at("uLightViewProj");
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
enum LitVariant { kTextured = 1, kFogged = 2, kFlat = 4, kLitVariants = 8 };

}  // namespace

struct GlRenderer::Impl {
    Program lit[kLitVariants], depth, outline, sky;
    GLuint skyVao = 0;  // the sky's triangle has no vertex data; core GL still wants a VAO bound
    std::vector<GpuMesh> meshes;  // MeshNames() order
    std::vector<GLuint> textures; // TexturePatterns() order
    GLuint white = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
    ShaderCache shaders{ShaderCache::DefaultFolder()};

    DrawList list;
    DrawPass shadowPass, mainPass;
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

    // Puts the passes' instances into the instance buffer: main, shadow, outline.
    void Upload() {
        const size_t total = mainPass.instances.size() + shadowPass.instances.size() + outlined.size();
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
        put(shadowPass.instances.data(), shadowPass.instances.size());
        for (const auto& o : outlined) put(&o.instance, 1);
    }

    void DrawBatches(const DrawPass& pass, size_t base, bool shaded, RenderStats& stats) {
        GLuint current = 0;
        for (const DrawBatch& b : pass.batches) {
            const GpuMesh& m = meshes[b.mesh];
            if (!m.vao) continue;
            if (shaded) {
                // Fog only where the batch reaches it; flat light on flat faces.
                const int variant = (b.texture >= 0 ? kTextured : 0) | (b.farthest > kFogStart ? kFogged : 0) |
                                    (m.flat ? kFlat : 0);
                const Program& p = lit[variant];
                if (p.id != current) {
                    glUseProgram(p.id);
                    current = p.id;
                }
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
    for (int v = 0; v < kLitVariants; ++v) {
        std::string defines = "#define LIT\n";
        if (v & kTextured) defines += "#define TEXTURED\n";
        if (v & kFogged) defines += "#define FOG\n";
        if (v & kFlat) defines += "#define FLAT\n";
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
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    // Linear filtering on a comparison texture: each look-up blends the four
    // nearest comparisons (a 2x2 filter for one read).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
#ifdef HEMLINE_GLES
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
#else
    // Outside the sun's box nothing is in shadow.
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
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // A shadow map that was never drawn (no sun yet) reads as lit everywhere.
    glClear(GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        error = "the shadow map framebuffer is incomplete";
        return false;
    }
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
    const Vec3 focus = eye + forward * (kShadowRadius * 0.6f);
    const Vec3 up = std::abs(lightDir.y) > 0.95f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    glm::mat4 lightView = glm::lookAt(focus - lightDir * 60.0f, focus, up);
    // Snap to shadow texels so the shadows do not shimmer as the view moves.
    const float texel = 2.0f * kShadowRadius / kShadowSize;
    const Vec4 origin = lightView * Vec4(0, 0, 0, 1);
    lightView = glm::translate(glm::mat4(1.0f), Vec3(std::round(origin.x / texel) * texel - origin.x,
                                                       std::round(origin.y / texel) * texel - origin.y, 0.0f)) *
                lightView;
    const glm::mat4 lightViewProj =
        glm::ortho(-kShadowRadius, kShadowRadius, -kShadowRadius, kShadowRadius, 1.0f, 140.0f) * lightView;

    // ---- what each pass draws
    if (light) g.list.Select(Frustum::FromMatrix(lightViewProj), eye, false, g.shadowPass);
    else g.shadowPass.Clear();
    g.list.Select(Frustum::FromMatrix(viewProj), eye, true, g.mainPass, &g.outlined);
    g.Upload();
    stats_.instances = static_cast<int>(g.mainPass.instances.size());
    stats_.shadowInstances = static_cast<int>(g.shadowPass.instances.size());
    stats_.batches = static_cast<int>(g.mainPass.batches.size());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // ---- shadow pass
    if (light) {
        glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
        glViewport(0, 0, kShadowSize, kShadowSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Only the faces turned away from the sun: half the pixels, and the
        // depth kept is the far side's, so lit faces do not shadow themselves
        // (they get no stripes of acne); the far side gets no sunlight anyway.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(g.depth.id);
        glUniformMatrix4fv(g.depth.viewProj, 1, GL_FALSE, &lightViewProj[0][0]);
        g.DrawBatches(g.shadowPass, g.mainPass.instances.size(), false, stats_);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // ---- main pass
    glViewport(0, 0, width, height);
    glClearStencil(0);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);  // the sky fills what the scene leaves
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    const float ambient = light ? light->ambient : 1.0f;
    const Vec3 toLight = light ? -lightDir : Vec3(0, 1, 0);
    const Vec3 direct = light ? light->color * (1.0f - ambient * 0.5f) : Vec3(0.0f);
    const Vec3 skyLow = ambient * Vec3(0.55f, 0.5f, 0.45f), skyHigh = ambient * Vec3(1.0f, 1.0f, 1.05f);
    const Vec4 viewRow(forward, -glm::dot(forward, eye));
    const float fogScale = 1.0f / (kFogEnd - kFogStart);
    for (const Program& lp : g.lit) {
        const Program* p = &lp;
        glUseProgram(p->id);
        glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, &viewProj[0][0]);
        glUniformMatrix4fv(p->lightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
        glUniform3f(p->toLight, toLight.x, toLight.y, toLight.z);
        glUniform3f(p->direct, direct.x, direct.y, direct.z);
        glUniform3f(p->skyLow, skyLow.x, skyLow.y, skyLow.z);
        glUniform3f(p->skyHigh, skyHigh.x, skyHigh.y, skyHigh.z);
        glUniform4f(p->viewRow, viewRow.x, viewRow.y, viewRow.z, viewRow.w);
        glUniform3f(p->fogColor, cam->clearColor.r, cam->clearColor.g, cam->clearColor.b);
        glUniform2f(p->fog, fogScale, -kFogStart * fogScale);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g.shadowTex);
    g.DrawBatches(g.mainPass, 0, true, stats_);

    // ---- sky, where the depth is still the cleared far plane
    {
        const float fovY = glm::radians(std::clamp(cam->fieldOfView, 1.0f, 170.0f));
        const float tanY = std::tan(fovY * 0.5f), tanX = tanY * aspect;
        // The camera's right is its -x (see the view matrix above).
        const Vec3 right = -ct.right() * tanX, upRay = ct.up() * tanY;
        const Program& p = g.sky;
        glUseProgram(p.id);
        glUniform3f(p.rayRight, right.x, right.y, right.z);
        glUniform3f(p.rayUp, upRay.x, upRay.y, upRay.z);
        glUniform3f(p.rayForward, forward.x, forward.y, forward.z);
        const Vec4& clear = cam->clearColor;
        glUniform3f(p.skyHorizon, clear.r, clear.g, clear.b);
        glUniform3f(p.skyTop, clear.r, clear.g, clear.b);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glBindVertexArray(g.skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthMask(GL_TRUE);
        ++stats_.drawCalls;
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
        const size_t outlineFirst = g.mainPass.instances.size() + g.shadowPass.instances.size();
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
    glBindVertexArray(0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace hm
