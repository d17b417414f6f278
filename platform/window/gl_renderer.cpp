#include "platform/window/gl_renderer.h"

#include <epoxy/gl.h>

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/view/animation.h"
#include "engine/core/log.h"
#include "engine/view/meshes.h"
#include "engine/view/render.h"
#include "engine/core/world.h"
#include "platform/window/poses.h"
#include "platform/window/textures.h"

namespace hm {
namespace {

// Shaders stay inside what GLSL ES 3.00 also accepts; a phone build swaps
// only this header line (HEMLINE_GLES).
#ifdef HEMLINE_GLES
constexpr const char* kHeader = "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n";
#else
constexpr const char* kHeader = "#version 330 core\n";
#endif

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
uniform mat4 uLightViewProj;
uniform vec3 uBoundsCentre;
uniform vec2 uViewport;
uniform float uOutline;  // 1: push the silhouette out by the outline width

out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vColor;
out vec4 vLightPos;
out float vTiling;

vec3 RotX(vec3 p, float a) {
    float c = cos(a), s = sin(a);
    return vec3(p.x, c * p.y - s * p.z, s * p.y + c * p.z);
}

void main() {
    vec3 p = aPos;
    vec3 n = aNormal;
    int part = int(aPart + 0.5);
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
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(p, 1.0);
    vWorldPos = world.xyz;
    vNormal = mat3(model) * n;
    vColor = vec4(iColor.rgb * aShade, iColor.a);
    vLightPos = uLightViewProj * world;
    vTiling = iExtra.x;
    vec4 clip = uViewProj * world;
    if (uOutline > 0.5) {
        vec3 away = p - uBoundsCentre;
        if (dot(away, away) < 1e-8) away = n;
        vec4 clip2 = uViewProj * (model * vec4(p + normalize(away) * 0.01, 1.0));
        vec2 d = clip2.xy / clip2.w - clip.xy / clip.w;
        if (dot(d, d) > 1e-12) clip.xy += normalize(d) * iExtra.y * 2.0 / uViewport * clip.w;
    }
    gl_Position = clip;
}
)";

constexpr const char* kFragmentBody = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
in vec4 vLightPos;
in float vTiling;

uniform sampler2D uTexture;
uniform sampler2DShadow uShadow;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform float uAmbient;
uniform vec3 uFogColor;
uniform vec3 uEye;
uniform float uShadowTexel;
uniform vec4 uFlatColor;  // alpha > 0: draw this colour unlit (outline)

layout(location = 0) out vec4 fragColor;

float Shadow(vec3 n) {
    vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = 0.0015 + 0.003 * (1.0 - max(dot(n, uToLight), 0.0));
    float lit = 0.0;
    lit += texture(uShadow, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, p.z - bias));
    lit += texture(uShadow, vec3(p.xy + vec2(0.5, -0.5) * uShadowTexel, p.z - bias));
    lit += texture(uShadow, vec3(p.xy + vec2(-0.5, 0.5) * uShadowTexel, p.z - bias));
    lit += texture(uShadow, vec3(p.xy + vec2(0.5, 0.5) * uShadowTexel, p.z - bias));
    return lit * 0.25;
}

void main() {
    if (uFlatColor.a > 0.0) {
        fragColor = uFlatColor;
        return;
    }
    vec3 n = normalize(vNormal);
    vec3 albedo = vColor.rgb;
    if (vTiling > 0.0) {
        vec3 an = abs(n);
        vec2 uv = an.y > max(an.x, an.z) ? vWorldPos.xz : (an.x > an.z ? vWorldPos.zy : vWorldPos.xy);
        albedo *= texture(uTexture, uv * vTiling).rgb;
    }
    float direct = max(dot(n, uToLight), 0.0) * Shadow(n);
    vec3 sky = mix(vec3(0.55, 0.5, 0.45), vec3(1.0, 1.0, 1.05), 0.5 + 0.5 * n.y);
    // Contact darkening: walls and sides get darker near the floor.
    float ao = mix(1.0, mix(0.72, 1.0, smoothstep(0.0, 0.7, vWorldPos.y)), 1.0 - abs(n.y));
    vec3 c = albedo * (uAmbient * sky * ao + uLightColor * direct * (1.0 - uAmbient * 0.5));
    float fog = smoothstep(60.0, 200.0, length(vWorldPos - uEye));
    fragColor = vec4(mix(c, uFogColor, fog), 1.0);
}
)";

constexpr const char* kDepthFragmentBody = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

constexpr int kShadowSize = 2048;
constexpr float kShadowRadius = 22.0f;  // metres of scene around the view that cast shadows
constexpr int kPatternSize = kPatternPixels;

struct Instance {
    float model[16];
    float color[4];
    float pose[4];
    float extra[4];
};
static_assert(sizeof(Instance) == 28 * sizeof(float));

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    Vec3 centre{0.0f};
    std::string name;
};

GLuint Compile(GLenum type, const char* body, std::string& error) {
    const GLuint s = glCreateShader(type);
    const char* sources[2] = {kHeader, body};
    glShaderSource(s, 2, sources, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vs, const char* fs, std::string& error) {
    const GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    const GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) return 0;
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void CopyMat(const glm::mat4& m, float* out) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[c * 4 + r] = m[c][r];
}

}  // namespace

struct GlRenderer::Impl {
    GLuint program = 0, depthProgram = 0;
    std::vector<GpuMesh> meshes;
    std::map<std::string, int> meshIndex;
    std::vector<GLuint> textures;  // TexturePatterns() order
    std::map<std::string, int> textureIndex;
    GLuint white = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;

    // One bucket per (mesh, texture + 1); kept between frames so a steady scene allocates nothing.
    std::vector<std::vector<Instance>> buckets;
    struct Outlined {
        int mesh;
        Instance instance;
        Vec4 color;
    };
    std::vector<Outlined> outlined;
    std::vector<Instance> packed;
    struct BatchRange {
        int mesh, texture;
        size_t first, count;
    };
    std::vector<BatchRange> ranges;

    // Uniform locations.
    struct Locations {
        GLint viewProj, lightViewProj, boundsCentre, viewport, outline, texture, shadow, toLight, lightColor, ambient,
            fogColor, eye, shadowTexel, flatColor;
    } main{}, depth{};

    int BucketOf(int mesh, int texture) const {
        return mesh * (static_cast<int>(textures.size()) + 1) + texture + 1;
    }

    void Locate(GLuint p, Locations& l) {
        l.viewProj = glGetUniformLocation(p, "uViewProj");
        l.lightViewProj = glGetUniformLocation(p, "uLightViewProj");
        l.boundsCentre = glGetUniformLocation(p, "uBoundsCentre");
        l.viewport = glGetUniformLocation(p, "uViewport");
        l.outline = glGetUniformLocation(p, "uOutline");
        l.texture = glGetUniformLocation(p, "uTexture");
        l.shadow = glGetUniformLocation(p, "uShadow");
        l.toLight = glGetUniformLocation(p, "uToLight");
        l.lightColor = glGetUniformLocation(p, "uLightColor");
        l.ambient = glGetUniformLocation(p, "uAmbient");
        l.fogColor = glGetUniformLocation(p, "uFogColor");
        l.eye = glGetUniformLocation(p, "uEye");
        l.shadowTexel = glGetUniformLocation(p, "uShadowTexel");
        l.flatColor = glGetUniformLocation(p, "uFlatColor");
    }

    void UploadMesh(const MeshData& data) {
        struct V {
            float p[3], n[3], shade, part;
        };
        std::vector<V> verts;
        verts.reserve(data.vertices.size());
        for (const auto& v : data.vertices)
            verts.push_back({{v.position.x, v.position.y, v.position.z},
                             {v.normal.x, v.normal.y, v.normal.z},
                             v.shade,
                             static_cast<float>(PartOf(data.name, v.position))});
        GpuMesh g;
        g.name = data.name;
        g.indexCount = static_cast<GLsizei>(data.indices.size());
        g.centre = (data.boundsMin + data.boundsMax) * 0.5f;
        glGenVertexArrays(1, &g.vao);
        glBindVertexArray(g.vao);
        glGenBuffers(1, &g.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(V)), verts.data(), GL_STATIC_DRAW);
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
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        for (int i = 0; i < 7; ++i) {
            glEnableVertexAttribArray(4 + i);
            glVertexAttribDivisor(4 + i, 1);
        }
        glBindVertexArray(0);
        meshIndex[data.name] = static_cast<int>(meshes.size());
        meshes.push_back(g);
    }

    // Points the instance attributes of the bound VAO at `first` in the instance buffer.
    void PointInstances(size_t first) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const auto base = first * sizeof(Instance);
        for (int i = 0; i < 7; ++i)
            glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + static_cast<size_t>(i) * 4 * sizeof(float)));
    }

    GLuint MakeTexture(const PatternImage& img) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.size, img.size, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        return t;
    }

    // Walks the scene: every shown MeshRenderer into its bucket; meshes under
    // an enabled Outline also into the outline list.
    void Gather(const GameObject* o, const Outline* outline, const MaterialSet* materials, RenderStats& stats) {
        if (!o->activeInHierarchy()) return;
        if (auto* ol = o->GetComponent<Outline>(); ol && ol->IsActiveAndEnabled()) outline = ol;
        for (const auto& c : o->components()) {
            auto* mr = dynamic_cast<const MeshRenderer*>(c.get());
            if (!mr || !mr->Enabled()) continue;
            auto mi = meshIndex.find(mr->mesh);
            if (mi == meshIndex.end()) continue;
            int tex = -1;
            float tiling = 0.0f;
            Vec4 color = mr->color;
            if (!mr->material.empty() && materials) {
                if (const MaterialDef* def = materials->Find(mr->material)) {
                    auto ti = textureIndex.find(def->texture);
                    if (ti != textureIndex.end()) {
                        tex = ti->second;
                        tiling = std::max(def->tiling, 1e-3f);
                    }
                    color *= def->tint;
                }
            }
            // The nearest animator up the tree drives the pose; one switched
            // off holds the pose it reached (its time stands still).
            const Animator* animator = nullptr;
            const GameObject* animatorObject = nullptr;
            for (const GameObject* a = o; a && !animator; a = a->parent()) {
                if (auto* an = a->GetComponent<Animator>()) {
                    animator = an;
                    animatorObject = a;
                }
            }
            const Pose pose = PoseFor(mr->mesh, animator);
            glm::mat4 model = o->transform().LocalToWorld();
            if (pose.hingeAngle != 0.0f && animatorObject) {
                const glm::mat4 hinge = animatorObject->transform().LocalToWorld();
                model = hinge * glm::rotate(glm::mat4(1.0f), -pose.hingeAngle, Vec3(0, 1, 0)) * glm::inverse(hinge) * model;
            }
            Instance inst;
            CopyMat(model, inst.model);
            inst.color[0] = color.r;
            inst.color[1] = color.g;
            inst.color[2] = color.b;
            inst.color[3] = color.a;
            inst.pose[0] = pose.legSwing;
            inst.pose[1] = pose.leftArm;
            inst.pose[2] = pose.rightArm;
            inst.pose[3] = pose.needleOffset;
            inst.extra[0] = tiling;
            inst.extra[1] = outline ? outline->width : 0.0f;
            inst.extra[2] = inst.extra[3] = 0.0f;
            buckets[BucketOf(mi->second, tex)].push_back(inst);
            ++stats.instances;
            if (outline) outlined.push_back({mi->second, inst, outline->color});
        }
        for (const GameObject* child : o->children()) Gather(child, outline, materials, stats);
    }

    void DrawRanges(RenderStats& stats, bool bindTextures) {
        for (const auto& r : ranges) {
            const GpuMesh& m = meshes[r.mesh];
            glBindVertexArray(m.vao);
            PointInstances(r.first);
            if (bindTextures) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, r.texture >= 0 ? textures[r.texture] : white);
            }
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(r.count));
            ++stats.drawCalls;
        }
    }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() {
    // The context may already be gone at exit; the driver frees what it owned.
}

bool GlRenderer::Init(std::string& error) {
    Impl& g = *impl_;
    g.program = Link(kVertexBody, kFragmentBody, error);
    if (!g.program) return false;
    g.depthProgram = Link(kVertexBody, kDepthFragmentBody, error);
    if (!g.depthProgram) return false;
    g.Locate(g.program, g.main);
    g.Locate(g.depthProgram, g.depth);

    glGenBuffers(1, &g.instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    g.instanceCapacity = 1024;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instanceCapacity * sizeof(Instance)), nullptr,
                 GL_STREAM_DRAW);
    for (const auto& name : MeshNames())
        if (const MeshData* m = FindMesh(name)) g.UploadMesh(*m);

    for (const auto& name : TexturePatterns()) {
        PatternImage img;
        if (!GeneratePattern(name, kPatternSize, img)) Log::Warning("no pattern is drawn for texture id \"" + name + "\"; it shows plain");
        g.textureIndex[name] = static_cast<int>(g.textures.size());
        g.textures.push_back(g.MakeTexture(img));
    }
    PatternImage whiteImg;
    whiteImg.size = 1;
    whiteImg.rgba = {255, 255, 255, 255};
    g.white = g.MakeTexture(whiteImg);
    g.buckets.resize(g.meshes.size() * (g.textures.size() + 1));

    glGenTextures(1, &g.shadowTex);
    glBindTexture(GL_TEXTURE_2D, g.shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &g.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g.shadowTex, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        error = "the shadow map framebuffer is incomplete";
        return false;
    }
    return true;
}

void GlRenderer::Draw(const World& world, int width, int height) {
    Impl& g = *impl_;
    stats_ = RenderStats{};
    glViewport(0, 0, width, height);
    const Camera* cam = ActiveCamera(world);
    if (!cam || width <= 0 || height <= 0) {
        glClearColor(0.12f, 0.12f, 0.14f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        return;
    }

    // ---- gather
    for (auto& b : g.buckets) b.clear();
    g.outlined.clear();
    const MaterialSet* materials = world.FindComponent<MaterialSet>();
    if (materials && !materials->IsActiveAndEnabled()) materials = nullptr;
    for (const GameObject* root : world.Roots()) g.Gather(root, nullptr, materials, stats_);
    g.packed.clear();
    g.ranges.clear();
    const int texSlots = static_cast<int>(g.textures.size()) + 1;
    for (size_t b = 0; b < g.buckets.size(); ++b) {
        if (g.buckets[b].empty()) continue;
        g.ranges.push_back({static_cast<int>(b) / texSlots, static_cast<int>(b) % texSlots - 1, g.packed.size(),
                            g.buckets[b].size()});
        g.packed.insert(g.packed.end(), g.buckets[b].begin(), g.buckets[b].end());
    }
    const size_t outlineFirst = g.packed.size();
    for (const auto& o : g.outlined) g.packed.push_back(o.instance);
    stats_.batches = static_cast<int>(g.ranges.size());
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    if (g.packed.size() > g.instanceCapacity) {
        g.instanceCapacity = std::max(g.packed.size(), g.instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instanceCapacity * sizeof(Instance)), nullptr,
                     GL_STREAM_DRAW);
    } else {
        // Orphan the old storage so the driver need not wait for last frame's draws.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instanceCapacity * sizeof(Instance)), nullptr,
                     GL_STREAM_DRAW);
    }
    if (!g.packed.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(g.packed.size() * sizeof(Instance)), g.packed.data());

    // ---- camera and light
    const Transform& ct = cam->transform();
    const Vec3 eye = ct.position();
    const glm::mat4 camWorld = glm::translate(glm::mat4(1.0f), eye) * glm::mat4_cast(ct.rotation());
    // A camera looks along its +z with its right at -x (the world is
    // right-handed); GL's eye space looks along -z with its right at +x: a
    // half turn about y, no mirror.
    const glm::mat4 view = glm::rotate(glm::mat4(1.0f), glm::pi<float>(), Vec3(0, 1, 0)) * glm::inverse(camWorld);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const glm::mat4 proj = glm::perspective(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 170.0f)), aspect,
                                            std::max(cam->nearClip, 1e-3f), std::max(cam->farClip, cam->nearClip + 0.1f));
    const glm::mat4 viewProj = proj * view;

    Vec3 lightDir(-0.4f, -1.0f, -0.3f), lightColor(1.0f, 0.97f, 0.9f);
    float ambient = 0.35f;
    bool haveLight = false;
    if (const Light* light = world.FindComponent<Light>(); light && light->IsActiveAndEnabled()) {
        lightDir = light->direction;
        lightColor = light->color;
        ambient = light->ambient;
        haveLight = true;
    }
    if (glm::length(lightDir) < 1e-4f) lightDir = Vec3(0, -1, 0);
    lightDir = glm::normalize(lightDir);
    const Vec3 focus = eye + ct.forward() * (kShadowRadius * 0.6f);
    const Vec3 up = std::abs(lightDir.y) > 0.95f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    glm::mat4 lightView = glm::lookAt(focus - lightDir * 60.0f, focus, up);
    // Snap to shadow texels so the shadows do not shimmer as the view moves.
    const float texel = 2.0f * kShadowRadius / kShadowSize;
    Vec4 origin = lightView * Vec4(0, 0, 0, 1);
    lightView = glm::translate(glm::mat4(1.0f), Vec3(std::round(origin.x / texel) * texel - origin.x,
                                                       std::round(origin.y / texel) * texel - origin.y, 0.0f)) *
                lightView;
    const glm::mat4 lightViewProj =
        glm::ortho(-kShadowRadius, kShadowRadius, -kShadowRadius, kShadowRadius, 1.0f, 140.0f) * lightView;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // ---- shadow pass
    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(g.depthProgram);
    glUniformMatrix4fv(g.depth.viewProj, 1, GL_FALSE, &lightViewProj[0][0]);
    glUniformMatrix4fv(g.depth.lightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
    glUniform1f(g.depth.outline, 0.0f);
    if (haveLight) g.DrawRanges(stats_, false);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // ---- main pass
    glViewport(0, 0, width, height);
    glClearColor(cam->clearColor.r, cam->clearColor.g, cam->clearColor.b, 1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glUseProgram(g.program);
    const auto& L = g.main;
    glUniformMatrix4fv(L.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniformMatrix4fv(L.lightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
    glUniform1i(L.texture, 0);
    glUniform1i(L.shadow, 1);
    const Vec3 toLight = haveLight ? -lightDir : Vec3(0, 1, 0);
    glUniform3f(L.toLight, toLight.x, toLight.y, toLight.z);
    const Vec3 lc = haveLight ? lightColor : Vec3(0.0f);
    glUniform3f(L.lightColor, lc.x, lc.y, lc.z);
    glUniform1f(L.ambient, haveLight ? ambient : 1.0f);
    glUniform3f(L.fogColor, cam->clearColor.r, cam->clearColor.g, cam->clearColor.b);
    glUniform3f(L.eye, eye.x, eye.y, eye.z);
    glUniform1f(L.shadowTexel, 1.0f / kShadowSize);
    glUniform4f(L.flatColor, 0, 0, 0, 0);
    glUniform1f(L.outline, 0.0f);
    glUniform2f(L.viewport, static_cast<float>(width), static_cast<float>(height));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g.shadowTex);
    g.DrawRanges(stats_, true);

    // ---- outline: mark the object in the stencil, then draw its grown
    // silhouette only outside the mark, over everything.
    if (!g.outlined.empty()) {
        glEnable(GL_STENCIL_TEST);
        glDisable(GL_CULL_FACE);
        for (size_t i = 0; i < g.outlined.size(); ++i) {
            const auto& o = g.outlined[i];
            const GpuMesh& m = g.meshes[o.mesh];
            glBindVertexArray(m.vao);
            g.PointInstances(outlineFirst + i);
            glUniform3f(L.boundsCentre, m.centre.x, m.centre.y, m.centre.z);
            glStencilFunc(GL_ALWAYS, 1, 0xff);
            glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            glDepthMask(GL_FALSE);
            glDisable(GL_DEPTH_TEST);
            glUniform1f(L.outline, 0.0f);
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, 1);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glStencilFunc(GL_NOTEQUAL, 1, 0xff);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            glUniform1f(L.outline, 1.0f);
            glUniform4f(L.flatColor, o.color.r, o.color.g, o.color.b, std::max(o.color.a, 0.01f));
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, 1);
            glUniform4f(L.flatColor, 0, 0, 0, 0);
            stats_.drawCalls += 2;
        }
        glUniform1f(L.outline, 0.0f);
        glDisable(GL_STENCIL_TEST);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace hm
