// WorldRenderer: the OpenGL side of drawing a World.
//
// Index
//   [SECTION] Shaders        sources written once for GLSL 330 core and 300 es
//   [SECTION] GL helpers     compile, link, buffers
//   [SECTION] Gathering      what the world holds: meshes, figures, trails, particles
//   [SECTION] UI             rectangles, fills and text of the draw list
//   [SECTION] Render         the frame, phase by phase
//   [SECTION] Targets        offscreen target, pixels, PNG
#include "engine/render/WorldRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "engine/anim/Figure.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/Renderer.h"
#include "engine/anim/Trail.h"
#include "engine/camera/Camera.h"
#include "engine/input/Screen.h"
#include "engine/render/DrawOrder.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/Shadows.h"
#include "engine/render/TracedParts.h"
#include "engine/render/TrailPoints.h"
#include "engine/scene/Drawables.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace engine::render {

namespace {

// [SECTION] Shaders ------------------------------------------------------------------------------------

// Every shader body is prefixed with this line; "#version 300 es\nprecision highp float;\n" ports them.
constexpr const char* kVersion = "#version 330 core\n";

// Every fragment shader gets this after the version line: how a surface of colour `base` is lit, from its
// normal's up component and its cosine to the sun. The meshes and the traced figures light alike.
constexpr const char* kLighting = R"(
vec3 Lit(vec3 base, float up, float sun) {
    return base * (0.42 + 0.22 * (0.5 + 0.5 * up) + 0.5 * max(sun, 0.0));
}
)";

constexpr const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aTint;
layout(location = 2) in float aStretch;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in float iStretch;
uniform mat4 uViewProj;
out vec3 vWorld;
flat out vec4 vColor;
void main() {
    vec3 p = aPos;
    p.y += aStretch * iStretch;
    vec4 w = mat4(iM0, iM1, iM2, iM3) * vec4(p, 1.0);
    vWorld = w.xyz;
    vColor = vec4(iColor.rgb * aTint, iColor.a);
    gl_Position = uViewProj * w;
}
)";

// Flat shading from the screen-space derivatives of the world position: one normal per triangle, facing
// the viewer, so the meshes need no normals and thin wings light from both sides.
// The colour is one a triangle (a mesh tints whole faces), so it is not interpolated: a software renderer
// then sets up one value for it instead of a gradient.
constexpr const char* kMeshFs = R"(
in vec3 vWorld;
flat in vec4 vColor;
uniform vec3 uEye;
uniform vec3 uSunDir;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uChecker;
out vec4 fragColor;
void main() {
    vec3 n = normalize(cross(dFdy(vWorld), dFdx(vWorld)));
    vec3 base = vColor.rgb;
    if (uChecker > 0.0) {
        vec2 c = floor(vWorld.xz / uChecker);
        base *= mix(0.9, 1.06, mod(c.x + c.y, 2.0));
    }
    vec3 lit = Lit(base, n.y, dot(n, uSunDir));
    float fog = 1.0 - exp(-length(vWorld - uEye) * uFogDensity);
    fragColor = vec4(mix(lit, uFogColor, clamp(fog, 0.0, 1.0)), vColor.a);
}
)";

// Parts of stick figures (TracedParts.h): a rectangle in view space, in front of the part, traced per
// fragment. The instance carries the capsule's ends in view space (a ball when they meet) and the rectangle.
constexpr const char* kTracedVs = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iA;       // one end, and the radius
layout(location = 2) in vec4 iB;       // the other end, and u.x
layout(location = 3) in vec4 iCentre;  // the rectangle's centre, and u.y
layout(location = 4) in vec4 iV;       // its other half side, and u.z
layout(location = 5) in vec4 iColor;
uniform mat4 uProj;
uniform float uFogDensity;
out vec3 vPoint;
flat out vec4 vA;
flat out vec3 vB;
flat out vec4 vColor;  // the colour, and how much fog covers the part
void main() {
    vec3 u = vec3(iB.w, iCentre.w, iV.w);
    vPoint = iCentre.xyz + aCorner.x * u + aCorner.y * iV.xyz;
    vA = iA;
    vB = iB.xyz;
    // A part is small: its fog is the one at its middle.
    float fog = 1.0 - exp(-length(0.5 * (iA.xyz + iB.xyz)) * uFogDensity);
    vColor = vec4(iColor.rgb, clamp(fog, 0.0, 1.0));
    gl_Position = uProj * vec4(vPoint, 1.0);
}
)";

// The first hit of the view ray with the capsule: the side if the ray enters the infinite cylinder between
// the ends, else the nearer of the two end balls. Lit as the meshes are (in view space), with its own depth.
constexpr const char* kTracedFs = R"(
in vec3 vPoint;
flat in vec4 vA;
flat in vec3 vB;
flat in vec4 vColor;
uniform vec2 uDepth;  // clip z = uDepth.x * z + uDepth.y, of a view-space depth z
uniform float uOrthographic;
uniform vec3 uSunView;  // the sun's direction in view space
uniform vec3 uUpView;   // the world's up in view space
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    bool ortho = uOrthographic > 0.5;
    vec3 ro = ortho ? vec3(vPoint.xy, 0.0) : vec3(0.0);
    vec3 rd = ortho ? vec3(0.0, 0.0, -1.0) : normalize(vPoint);
    vec3 a = vA.xyz;
    float r = vA.w;
    vec3 ba = vB - a;
    vec3 oa = ro - a;
    float baba = dot(ba, ba), bard = dot(ba, rd), baoa = dot(ba, oa);
    float t = -1.0;
    vec3 n = vec3(0.0);
    float k2 = baba - bard * bard;
    if (k2 > 1e-6 * baba) {
        float k1 = baba * dot(rd, oa) - baoa * bard;
        float k0 = baba * dot(oa, oa) - baoa * baoa - r * r * baba;
        float h = k1 * k1 - k2 * k0;
        if (h < 0.0) discard;
        float side = (-k1 - sqrt(h)) / k2;
        float y = baoa + side * bard;
        if (y > 0.0 && y < baba && side > 0.0) {
            t = side;
            n = (oa + side * rd - ba * (y / baba)) / r;
        }
    }
    if (t < 0.0) {
        for (int i = 0; i < 2; ++i) {
            vec3 oc = i == 0 ? oa : ro - vB;
            float k1 = dot(oc, rd);
            float h = k1 * k1 - dot(oc, oc) + r * r;
            if (h < 0.0) continue;
            float ball = -k1 - sqrt(h);
            if (ball > 0.0 && (t < 0.0 || ball < t)) {
                t = ball;
                n = (oc + ball * rd) / r;
            }
        }
        if (t < 0.0) discard;
    }
    float z = ro.z + t * rd.z;
    float ndc = (uDepth.x * z + uDepth.y) / (ortho ? 1.0 : -z);
    if (abs(ndc) > 1.0) discard;
    gl_FragDepth = ndc * 0.5 + 0.5;
    vec3 lit = Lit(vColor.rgb, dot(n, uUpView), dot(n, uSunView));
    fragColor = vec4(mix(lit, uFogColor, vColor.a), 1.0);
}
)";

// The sky: a full-screen triangle; the colour follows the height of the view ray, so the horizon sits
// where the world's horizon is.
constexpr const char* kSkyVs = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);  // the far plane: drawn where nothing else was
}
)";

constexpr const char* kSkyFs = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBelow;
out vec4 fragColor;
void main() {
    vec4 w = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 d = normalize(w.xyz / w.w - uEye);
    vec3 c = d.y >= 0.0 ? mix(uHorizon, uTop, pow(clamp(d.y * 1.6, 0.0, 1.0), 0.7))
                        : mix(uHorizon, uBelow, clamp(-d.y * 3.0, 0.0, 1.0));
    fragColor = vec4(c, 1.0);
}
)";

// Trails, particles and the UI: coloured triangles masked by the atlas. The colour is interpolated for the
// trails' fade; a quad of one colour gets a gradient of zero.
constexpr const char* kFlatVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

constexpr const char* kFlatFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

// Colours of the scene.
const Vec3 kSkyTop{0.30f, 0.56f, 0.93f};
const Vec3 kSkyHorizon{0.80f, 0.90f, 0.99f};
const Vec3 kLandColor{0.50f, 0.70f, 0.52f};
const Vec3 kSunDir = glm::normalize(Vec3(-0.45f, 0.85f, -0.35f));
constexpr float kFogDensity = 0.0035f;  // of the meshes and the figures (the land far below has its own)
constexpr float kLandDepth = 45.0f;     // the land lies this far below y 0
// The shadows' depth offset (factor, units). A software driver builds a rasteriser variant for each
// offset it meets, so the warm-up draws with these same values.
constexpr float kShadowOffsetFactor = -1.0f, kShadowOffsetUnits = -4.0f;

// [SECTION] GL helpers ---------------------------------------------------------------------------------

GLuint Compile(GLenum kind, const char* body, std::string& error) {
    const GLuint s = glCreateShader(kind);
    const char* parts[3] = {kVersion, kind == GL_FRAGMENT_SHADER ? kLighting : "", body};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vs, const char* fs, std::string& error) {
    const GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    const GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shaders do not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

struct Instance {
    Mat4 model;
    Color color;
    float stretch;
};

// A traced part as the shaders read it (kTracedVs).
struct TracedInstance {
    Vec4 a;       // one end in view space, and the radius
    Vec4 b;       // the other end, and the rectangle's u.x
    Vec4 centre;  // the rectangle's centre, and u.y
    Vec4 v;       // its other half side, and u.z
    Color color;
};

struct FlatVertex {
    Vec3 position;
    Vec2 uv;
    Color color;
};

// A vertex buffer that one pass writes once a frame. Each pass has its own, and a pass's buffers take
// turns frame by frame, so no write meets a buffer that a draw still to finish reads: the driver would
// wait for that draw (a software renderer for the whole frame so far). Orphaning one buffer instead made
// the driver allocate fresh memory of its whole capacity for each pass, a millisecond a crowd frame.
struct StreamBuffer {
    GLuint vao = 0, vbo = 0;  // the vertex array: flat passes only
    GLsizeiptr capacity = 0;
};
constexpr int kFramesInFlight = 3;
enum FlatPass { kShadowPass, kWorld2dPass, kUiPass, kWarmUpPass, kFlatPassCount };

// Uploads `bytes` into a streaming buffer, growing it when needed.
void Stream(StreamBuffer& b, const void* data, GLsizeiptr bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    if (bytes > b.capacity) {
        b.capacity = std::max<GLsizeiptr>(bytes, b.capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, b.capacity, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
}

// A cheap, repeatable hash to place synthesised particles.
float Hash01(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return float(x & 0xFFFFFF) / float(0x1000000);
}

// Decodes one UTF-8 code point; bad bytes read as U+FFFD.
char32_t NextCodePoint(const std::string& s, std::size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    char32_t cp = c & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace

struct WorldRenderer::Impl {
    GLuint meshProgram = 0, skyProgram = 0, flatProgram = 0, tracedProgram = 0;
    GLuint emptyVao = 0;
    // The traced parts' rectangle (four corners, two triangles) and this frame's parts.
    GLuint tracedVao = 0, tracedCorners = 0, tracedIndices = 0;
    StreamBuffer tracedBuffers[kFramesInFlight];
    std::vector<TracedInstance> traced;
    bool orthographic = false;
    void DrawTraced(const std::vector<TracedInstance>& parts, StreamBuffer& buffer);
    struct MeshBuffers {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei count = 0;  // indices
    };
    MeshBuffers meshes[kMeshCount];
    StreamBuffer instanceBuffers[kFramesInFlight];
    StreamBuffer warmUpInstances;
    StreamBuffer flatBuffers[kFramesInFlight][kFlatPassCount];
    // Every flat batch is quads of four vertices; this one index list (0 1 2 0 2 3, then the same four on)
    // serves them all. Six vertices a quad made a software renderer shade the two shared corners twice.
    GLuint quadIndices = 0;
    std::size_t quadIndexCapacity = 0;  // quads
    void DrawQuads(std::size_t vertices);
    int slot = 0;            // which of the buffers this frame writes
    GLuint instanceVbo = 0;  // this frame's instances, for DrawMeshes
    StreamBuffer& Flat(FlatPass pass) { return flatBuffers[slot][pass]; }
    GlyphAtlas atlas;

    // Uniform locations.
    GLint meshViewProj = -1, meshEye = -1, meshSun = -1, meshFog = -1, meshFogDensity = -1, meshChecker = -1;
    GLint skyInv = -1, skyEye = -1, skyTop = -1, skyHorizon = -1, skyBelow = -1;
    GLint flatViewProj = -1, flatAtlas = -1;
    GLint tracedProj = -1, tracedDepth = -1, tracedOrthographic = -1, tracedSun = -1, tracedUp = -1,
          tracedFog = -1, tracedFogDensity = -1;

    // This frame's gathering.
    std::vector<Instance> opaque[kMeshCount];
    std::vector<Instance> translucent;  // gate panes
    std::vector<Instance> all;          // this frame's instances as uploaded
    std::vector<FlatVertex> world2d;    // trails and particles
    // Their triangles: a particle is a quad, a trail a strip whose segments share the vertices at their
    // common points (half the vertices of a quad a segment, for the same triangles).
    std::vector<std::uint32_t> world2dIndices;
    GLuint world2dIndexBuffers[kFramesInFlight] = {};
    GLsizeiptr world2dIndexCapacity[kFramesInFlight] = {};
    std::vector<FlatVertex> ui;
    NearestFirstScratch<Instance> sortScratch;  // for sorting `opaque`, kept so that it allocates once
    // Shadows: what a figure can stand on and where each figure's feet are.
    struct Caster {
        Vec3 feet;  // between the hips, at the lowest foot's height
        float scale;
    };
    std::vector<ShadowFloor> floors;
    std::vector<Caster> casters;
    // Each figure's bones, found by name once and checked every frame (alive, so named and still under the
    // figure) instead of searched for: the search was most of a crowd's gathering. Keyed by the figure's
    // object id; figures not drawn in a frame are forgotten.
    struct FigureBones {
        std::array<Ref<const GameObject>, kBoneCount> bones;
        std::uint64_t seen = 0;
    };
    std::unordered_map<std::uint64_t, FigureBones> figureBones;
    std::uint64_t gathers = 0;
    std::vector<FlatVertex> shadows;
    std::vector<Trail::Point> trailPoints;  // the drawn points of one trail
    std::vector<std::size_t> trailKept;     // their indices among the trail's points
    Mat4 view{1.0f}, proj{1.0f}, viewProj{1.0f};
    Vec3 eye{0.0f}, camRight{1, 0, 0}, camUp{0, 1, 0};
    double time = 0;
    FrameStats* stats = nullptr;

    bool Init(const std::string& fontPath, std::string& error, InitTimes& times);
    void Shutdown();

    // This frame's instances from the world's registered drawables.
    void Gather(World& world);
    void AddMesh(Drawable& d);
    void AddFigure(const Drawable& body);
    float meshRadius[kMeshCount] = {};  // each mesh's bounding sphere about its origin
    void AddTrail(const Trail& t);
    void AddParticles(const ParticleEffect& p);
    void AddSurface(const Mat4& model, float top, float half);
    void BuildShadows();
    // A figure's part: the capsule from `a` to `b` (world space), a ball when they meet.
    void Part(Vec3 a, Vec3 b, float radius, Color color);
    // The radius on screen, in pixels, of a ball of `radius` at `p`; huge at or behind the near plane.
    float PixelRadius(Vec3 p, float radius) const;
    // The view's six planes (normals inwards, unit length) and whether a sphere reaches inside them all.
    std::array<Vec4, 6> frustum{};
    bool InView(Vec3 centre, float radius) const;
    float pixelsPerUnit = 1.0f;  // pixels a unit spans at a depth of one unit

    void GatherUi(World& world, int width, int height);
    void Quad2d(std::vector<FlatVertex>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d, AtlasRegion r, Color color);
    void Rect(float x0, float y0, float x1, float y1, AtlasRegion r, Color color);
    void RoundedRect(const UiRect& rect, Color color, float radius);
    void DrawText(const Text& text, const UiRect& rect, Color color, float pixelSize);

    // Draws list[first, first + count); the first `culled` of them with back faces culled.
    void DrawMeshes(const std::vector<Instance>& list, MeshId id, std::size_t first, std::size_t count,
                    std::size_t culled = 0);
    // Moves the instances whose back faces may be culled to the front of the list; returns how many.
    std::size_t CullableFirst(std::vector<Instance>& list, MeshId id) const;
    float nearClip = 0.3f;
    void WarmUp();
    bool warmedUp = false;
};

namespace {
double MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

bool WorldRenderer::Impl::Init(const std::string& fontPath, std::string& error, InitTimes& times) {
    auto t = std::chrono::steady_clock::now();
    meshProgram = Link(kMeshVs, kMeshFs, error);
    if (!meshProgram) return false;
    skyProgram = Link(kSkyVs, kSkyFs, error);
    if (!skyProgram) return false;
    flatProgram = Link(kFlatVs, kFlatFs, error);
    if (!flatProgram) return false;
    tracedProgram = Link(kTracedVs, kTracedFs, error);
    if (!tracedProgram) return false;
    meshViewProj = glGetUniformLocation(meshProgram, "uViewProj");
    meshEye = glGetUniformLocation(meshProgram, "uEye");
    meshSun = glGetUniformLocation(meshProgram, "uSunDir");
    meshFog = glGetUniformLocation(meshProgram, "uFogColor");
    meshFogDensity = glGetUniformLocation(meshProgram, "uFogDensity");
    meshChecker = glGetUniformLocation(meshProgram, "uChecker");
    skyInv = glGetUniformLocation(skyProgram, "uInvViewProj");
    skyEye = glGetUniformLocation(skyProgram, "uEye");
    skyTop = glGetUniformLocation(skyProgram, "uTop");
    skyHorizon = glGetUniformLocation(skyProgram, "uHorizon");
    skyBelow = glGetUniformLocation(skyProgram, "uBelow");
    flatViewProj = glGetUniformLocation(flatProgram, "uViewProj");
    flatAtlas = glGetUniformLocation(flatProgram, "uAtlas");
    tracedProj = glGetUniformLocation(tracedProgram, "uProj");
    tracedDepth = glGetUniformLocation(tracedProgram, "uDepth");
    tracedOrthographic = glGetUniformLocation(tracedProgram, "uOrthographic");
    tracedSun = glGetUniformLocation(tracedProgram, "uSunView");
    tracedUp = glGetUniformLocation(tracedProgram, "uUpView");
    tracedFog = glGetUniformLocation(tracedProgram, "uFogColor");
    tracedFogDensity = glGetUniformLocation(tracedProgram, "uFogDensity");
    times.shadersMs = MsSince(t);

    t = std::chrono::steady_clock::now();
    glGenVertexArrays(1, &emptyVao);
    for (StreamBuffer& b : instanceBuffers) glGenBuffers(1, &b.vbo);
    glGenBuffers(1, &warmUpInstances.vbo);
    for (int i = 0; i < kMeshCount; ++i) {
        const IndexedMesh mesh = Indexed(BuildMesh(MeshId(i)));
        for (const MeshVertex& v : mesh.vertices)
            meshRadius[i] = std::max(meshRadius[i], glm::length(v.position));
        const std::vector<MeshVertex>& verts = mesh.vertices;
        MeshBuffers& m = meshes[i];
        m.count = GLsizei(mesh.indices.size());
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ebo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(std::uint16_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(MeshVertex)), verts.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, tint)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, stretch)));
        for (int a = 3; a <= 8; ++a) {
            glEnableVertexAttribArray(GLuint(a));
            glVertexAttribDivisor(GLuint(a), 1);
        }
    }
    {
        const float corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
        const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        glGenVertexArrays(1, &tracedVao);
        glGenBuffers(1, &tracedCorners);
        glGenBuffers(1, &tracedIndices);
        glBindVertexArray(tracedVao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, tracedIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, tracedCorners);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        for (int a = 1; a <= 5; ++a) {
            glEnableVertexAttribArray(GLuint(a));
            glVertexAttribDivisor(GLuint(a), 1);
        }
        for (StreamBuffer& b : tracedBuffers) glGenBuffers(1, &b.vbo);
    }
    glGenBuffers(1, &quadIndices);
    glGenBuffers(kFramesInFlight, world2dIndexBuffers);
    for (int f = 0; f < kFramesInFlight; ++f)
        for (int pass = 0; pass < kFlatPassCount; ++pass) {
            StreamBuffer& b = flatBuffers[f][pass];
            glGenVertexArrays(1, &b.vao);
            glGenBuffers(1, &b.vbo);
            glBindVertexArray(b.vao);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,
                         pass == kWorld2dPass ? world2dIndexBuffers[f] : quadIndices);
            glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FlatVertex),
                                  reinterpret_cast<void*>(offsetof(FlatVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(FlatVertex),
                                  reinterpret_cast<void*>(offsetof(FlatVertex, uv)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(FlatVertex),
                                  reinterpret_cast<void*>(offsetof(FlatVertex, color)));
        }
    glBindVertexArray(0);
    times.meshesMs = MsSince(t);
    t = std::chrono::steady_clock::now();
    const bool ok = atlas.Init(fontPath, error);
    times.atlasMs = MsSince(t);
    return ok;
}

void WorldRenderer::Impl::Shutdown() {
    atlas.Shutdown();
    for (MeshBuffers& m : meshes) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ebo) glDeleteBuffers(1, &m.ebo);
        m = {};
    }
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
    emptyVao = 0;
    const auto drop = [](StreamBuffer& b) {
        if (b.vao) glDeleteVertexArrays(1, &b.vao);
        if (b.vbo) glDeleteBuffers(1, &b.vbo);
        b = {};
    };
    for (StreamBuffer& b : instanceBuffers) drop(b);
    for (StreamBuffer& b : tracedBuffers) drop(b);
    if (tracedVao) glDeleteVertexArrays(1, &tracedVao);
    for (GLuint* b : {&tracedCorners, &tracedIndices})
        if (*b) glDeleteBuffers(1, b);
    tracedVao = tracedCorners = tracedIndices = 0;
    if (quadIndices) glDeleteBuffers(1, &quadIndices);
    quadIndices = 0;
    glDeleteBuffers(kFramesInFlight, world2dIndexBuffers);
    for (int f = 0; f < kFramesInFlight; ++f) {
        world2dIndexBuffers[f] = 0;
        world2dIndexCapacity[f] = 0;
    }
    quadIndexCapacity = 0;
    drop(warmUpInstances);
    for (auto& frame : flatBuffers)
        for (StreamBuffer& b : frame) drop(b);
    instanceVbo = 0;
    for (GLuint p : {meshProgram, skyProgram, flatProgram, tracedProgram})
        if (p) glDeleteProgram(p);
    meshProgram = skyProgram = flatProgram = tracedProgram = 0;
}

// [SECTION] Gathering ----------------------------------------------------------------------------------

void WorldRenderer::Impl::Gather(World& world) {
    ++gathers;
    for (auto& list : opaque) list.clear();
    translucent.clear();
    world2d.clear();
    world2dIndices.clear();
    floors.clear();
    casters.clear();
    // What the objects registered: no walk over the scene.
    Drawables& drawn = Drawables::Of(world);
    for (Drawable& d : drawn.all()) {
        if (!d.visible) continue;
        if (d.shape == DrawShape::Figure)
            AddFigure(d);
        else
            AddMesh(d);
    }
    for (Component* c : drawn.trails.items) AddTrail(*static_cast<const Trail*>(c));
    for (Component* c : drawn.effects.items)
        if (const auto* p = static_cast<const ParticleEffect*>(c); p->isPlaying()) AddParticles(*p);
    if (figureBones.size() > std::size_t(stats->figures) * 2 + 16)
        std::erase_if(figureBones, [&](const auto& entry) { return entry.second.seen != gathers; });
}

void WorldRenderer::Impl::AddMesh(Drawable& d) {
    if (d.resolved < 0) d.resolved = int(MeshFromName(d.mesh));
    const MeshId id = MeshId(d.resolved);
    const Mat4 model = d.transform->localToWorld() * d.local;
    // A floor catches shadows also where it is out of view: a figure in view may stand on it.
    if (d.floor) AddSurface(model, d.floorTop, d.floorHalf);
    const float scale =
        std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
    const float radius = d.boundsRadius < 0.0f ? meshRadius[int(id)] : d.boundsRadius;
    if (!InView(Vec3(model * Vec4(d.boundsCentre, 1.0f)), radius * scale)) {
        ++stats->culled;
        return;
    }
    const Color color(Vec3(d.color), 1.0f);
    opaque[int(id)].push_back({model, color, 0.0f});
    if (HasPane(id)) translucent.push_back({model, Color(Vec3(d.color), 0.28f), 0.0f});
}

float WorldRenderer::Impl::PixelRadius(Vec3 p, float radius) const {
    // The clip w of a perspective projection is the depth in front of the eye.
    const float w = viewProj[0][3] * p.x + viewProj[1][3] * p.y + viewProj[2][3] * p.z + viewProj[3][3];
    return w > nearClip ? radius * pixelsPerUnit / w : 1e9f;
}

void WorldRenderer::Impl::Part(Vec3 a, Vec3 b, float radius, Color color) {
    const Vec3 va(view * Vec4(a, 1.0f)), vb(view * Vec4(b, 1.0f));
    const std::optional<TracedQuad> quad = TracedPartQuad(va, vb, radius, nearClip, orthographic);
    // None for a part that reaches the eye's plane or lies wholly before the near plane; the camera keeps
    // the crowd much farther away than that.
    if (!quad) return;
    traced.push_back({Vec4(va, radius), Vec4(vb, quad->u.x), Vec4(quad->centre, quad->u.y),
                      Vec4(quad->v, quad->u.z), color});
}

namespace {
const Transform* FindBone(const Transform& t, std::string_view name) {
    for (const Transform* c : t.children()) {
        if (c->gameObject().name() == name) return c;
        if (const Transform* f = FindBone(*c, name)) return f;
    }
    return nullptr;
}

bool IsUnder(const Transform& t, const Transform& root) {
    for (const Transform* p = t.parent(); p; p = p->parent())
        if (p == &root) return true;
    return false;
}
}  // namespace

void WorldRenderer::Impl::AddFigure(const Drawable& body) {
    const Transform& root = *body.transform;
    const Transform* bones[kBoneCount];
    FigureBones& known = figureBones[body.key];
    known.seen = gathers;
    bool found = true;
    for (std::size_t i = 0; i < kBoneCount && found; ++i) {
        const GameObject* b = known.bones[i].get();
        // Under the figure when its parent is the figure or a bone checked before it (the usual case, no
        // walk up the hierarchy).
        const Transform* parent = b ? b->transform().parent() : nullptr;
        found = b && b->name() == BoneName(Bone(i)) &&
                (parent == &root || std::find(bones, bones + i, parent) != bones + i ||
                 IsUnder(b->transform(), root));
        bones[i] = found ? &b->transform() : nullptr;
    }
    if (!found) {
        for (std::size_t i = 0; i < kBoneCount; ++i) {
            bones[i] = FindBone(root, BoneName(Bone(i)));
            known.bones[i] = bones[i] ? &bones[i]->gameObject() : nullptr;
        }
    }
    const auto bone = [&](Bone b) { return bones[std::size_t(b)]; };
    if (!bone(Bone::Hips) || !bone(Bone::Spine)) return;
    // Each bone's pose, read once: the parts below ask for the same origins again and again.
    const Mat4* poses[kBoneCount];
    for (std::size_t i = 0; i < kBoneCount; ++i) poses[i] = bones[i] ? &bones[i]->localToWorld() : nullptr;
    const auto origin = [&](Bone b) { return Vec3((*poses[std::size_t(b)])[3]); };
    const auto point = [&](Bone b, Vec3 p) { return Vec3(*poses[std::size_t(b)] * Vec4(p, 1.0f)); };
    const float s = root.lossyScale().x;
    const Color color(Vec3(body.color), 1.0f);

    // The shadow sits under the hips, on whatever is below the lower foot (also for a figure out of view:
    // its shadow may be in it).
    const Vec3 hips = origin(Bone::Hips);
    float feet = root.position().y;
    for (Bone b : {Bone::LowerLegL, Bone::LowerLegR})
        if (bone(b)) feet = std::min(feet, point(b, {0, -0.5f, 0}).y);
    casters.push_back({{hips.x, feet, hips.z}, s});

    // A figure wholly out of view is not drawn: the driver would transform and clip all its parts for
    // nothing, and a crowd spread past the screen's edges has many such. Every part lies within its
    // segment's length plus its radius (at most 0.6 of the scale) of a bone's origin.
    float reach = 0.0f;
    for (const Mat4* pose : poses)
        if (pose) reach = std::max(reach, glm::length(Vec3((*pose)[3]) - hips));
    if (!InView(hips, reach + 0.6f * std::abs(s))) return;
    ++stats->figures;

    // Segments: the bone's origin to a point along its rest direction, in its own (posed) frame.
    struct Segment {
        Bone bone;
        Vec3 tip;
        float radius;
    };
    static constexpr float kArm = 0.065f, kLeg = 0.085f;
    const Segment segments[] = {
        {Bone::Spine, {0, 0.5f, 0}, 0.1f},
        {Bone::UpperArmL, {0, -0.3f, 0}, kArm},
        {Bone::LowerArmL, {0, -0.3f, 0}, kArm * 0.9f},
        {Bone::UpperArmR, {0, -0.3f, 0}, kArm},
        {Bone::LowerArmR, {0, -0.3f, 0}, kArm * 0.9f},
        {Bone::UpperLegL, {0, -0.5f, 0}, kLeg},
        {Bone::LowerLegL, {0, -0.5f, 0}, kLeg * 0.9f},
        {Bone::UpperLegR, {0, -0.5f, 0}, kLeg},
        {Bone::LowerLegR, {0, -0.5f, 0}, kLeg * 0.9f},
    };
    // Pelvis and shoulders join the limbs into one figure.
    for (const auto& [left, right, radius] : {std::tuple{Bone::UpperLegL, Bone::UpperLegR, 0.09f},
                                              std::tuple{Bone::UpperArmL, Bone::UpperArmR, 0.075f}})
        if (bone(left) && bone(right)) Part(origin(left), origin(right), radius * s, color);
    for (const Segment& seg : segments)
        if (bone(seg.bone)) Part(origin(seg.bone), point(seg.bone, seg.tip), seg.radius * s, color);
    if (bone(Bone::Head)) {
        const Vec3 head = point(Bone::Head, {0, 0.2f, 0});
        Part(head, head, 0.2f * s, color);
    }
}

bool WorldRenderer::Impl::InView(Vec3 centre, float radius) const {
    for (const Vec4& plane : frustum)
        if (glm::dot(Vec3(plane), centre) + plane.w < -radius) return false;
    return true;
}

void WorldRenderer::Impl::AddSurface(const Mat4& model, float top, float half) {
    if (auto floor = MakeShadowFloor(model, top, half)) floors.push_back(*floor);
}

void WorldRenderer::Impl::BuildShadows() {
    shadows.clear();
    if (floors.empty()) return;
    constexpr float kLift = 0.012f;  // with the depth offset, keeps the shadow off the floor's own depth
    const AtlasRegion soft = atlas.shadow();
    for (const Caster& c : casters) {
        const auto spot = PlaceShadow(floors, c.feet, c.scale);
        if (!spot) continue;
        const Vec3 p = spot->centre + Vec3(0, kLift, 0);
        const float r = spot->radius;
        const Color color(0.05f, 0.07f, 0.16f, spot->alpha);
        Quad2d(shadows, p + Vec3(-r, 0, -r), p + Vec3(r, 0, -r), p + Vec3(r, 0, r), p + Vec3(-r, 0, r), soft,
               color);
    }
}

void WorldRenderer::Impl::Quad2d(std::vector<FlatVertex>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d, AtlasRegion r,
                                 Color color) {
    const FlatVertex va{a, {r.uv0.x, r.uv1.y}, color}, vb{b, {r.uv1.x, r.uv1.y}, color};
    const FlatVertex vc{c, {r.uv1.x, r.uv0.y}, color}, vd{d, {r.uv0.x, r.uv0.y}, color};
    out.insert(out.end(), {va, vb, vc, vd});
}

void WorldRenderer::Impl::DrawQuads(std::size_t vertices) {
    // The bound vertex array is a flat pass's, which holds quadIndices as its index buffer.
    const std::size_t quads = vertices / 4;
    if (quads == 0) return;
    if (quads > quadIndexCapacity) {
        quadIndexCapacity = std::max<std::size_t>({quads, quadIndexCapacity * 2, 1024});
        std::vector<std::uint32_t> list;
        list.reserve(quadIndexCapacity * 6);
        for (std::uint32_t q = 0; q < std::uint32_t(quadIndexCapacity); ++q)
            for (std::uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u}) list.push_back(q * 4 + corner);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list.size() * sizeof(std::uint32_t)), list.data(),
                     GL_STATIC_DRAW);
    }
    glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_INT, nullptr);
}

void WorldRenderer::Impl::AddTrail(const Trail& t) {
    const auto& all = t.points();
    if (all.size() < 2 || t.time <= 0.0f) return;
    const float width = 0.14f * t.widthMultiplier;
    const AtlasRegion white = atlas.white();
    const auto pixels = [this](Vec3 p, float d) { return PixelRadius(p, d); };
    TrailPointsToDraw(all, kTrailPointPixels, pixels, trailKept);
    DropStraightRuns(all, kTrailBendPixels, pixels, trailKept);
    trailPoints.clear();
    for (std::size_t i : trailKept) trailPoints.push_back(all[i]);
    const auto& pts = trailPoints;
    auto side = [&](std::size_t i) {
        const Vec3 p = pts[i].position;
        const Vec3 along = pts[std::min(i + 1, pts.size() - 1)].position - pts[i > 0 ? i - 1 : 0].position;
        Vec3 n = glm::cross(along, eye - p);
        const float len = glm::length(n);
        return len > 1e-6f ? n / len : Vec3(0, 1, 0);
    };
    auto life = [&](std::size_t i) { return Clamp01(1.0f - float(time - pts[i].born) / t.time); };
    // Older points fade: each point's pair of vertices carries its own alpha, blended along the segment, so
    // the ribbon tapers into air smoothly however far apart its drawn points are.
    bool open = false;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const float l0 = life(i), l1 = life(i + 1);
        if (l0 <= 0.0f && l1 <= 0.0f) continue;
        if (!RibbonSegmentInView(frustum, pts[i].position, pts[i + 1].position, std::abs(width) * 0.5f)) {
            open = false;  // the next segment drawn has no vertices at its older end yet
            continue;
        }
        const auto pair = [&](std::size_t k, float l) {
            const Vec3 s = side(k) * (width * l * 0.5f), p = pts[k].position;
            const Color c(Vec3(t.color), t.color.a * l);
            world2d.push_back({p - s, white.uv0, c});
            world2d.push_back({p + s, white.uv0, c});
        };
        if (!open) pair(i, l0);
        open = true;
        pair(i + 1, l1);
        const auto a = std::uint32_t(world2d.size() - 4), d = a + 1, b = a + 2, c = a + 3;
        world2dIndices.insert(world2dIndices.end(), {a, b, c, a, d, c});
    }
}

void WorldRenderer::Impl::AddParticles(const ParticleEffect& p) {
    const Transform& tr = p.gameObject().transform();
    const Vec3 origin = tr.position();
    const float scale = tr.lossyScale().x;
    const float duration = std::max(p.duration, 0.05f);
    const auto seed = std::uint32_t(reinterpret_cast<std::uintptr_t>(&p) >> 4);
    const int count = p.loop ? 10 : 14;
    const AtlasRegion disc = atlas.disc();
    for (int i = 0; i < count; ++i) {
        const std::uint32_t k = seed * 31u + std::uint32_t(i) * 7919u;
        float age;
        if (p.loop) {
            // A stream: particles born one after another through the cycle.
            age = std::fmod(p.time() + duration * float(i) / float(count), duration);
        } else {
            age = p.time();  // a burst: every particle leaves at once
        }
        const float u = age / duration;
        if (u >= 1.0f) continue;
        const float theta = Hash01(k) * 2.0f * kPi, z = Hash01(k + 1) * 2.0f - 1.0f;
        const float rxy = std::sqrt(std::max(0.0f, 1.0f - z * z));
        Vec3 dir{rxy * std::cos(theta), std::abs(z) * 0.8f + 0.2f, rxy * std::sin(theta)};
        Vec3 pos;
        if (p.loop) {
            pos = origin + scale * (Vec3(dir.x, 0, dir.z) * 1.4f +
                                    Vec3(0, 0.2f + 1.6f * u, 0) * (0.5f + Hash01(k + 2)));
        } else {
            const float speed = (2.0f + 3.0f * Hash01(k + 2)) * scale;
            pos = origin + dir * (speed * age) + Vec3(0, -4.0f * age * age * scale, 0);
        }
        const float size = p.size * scale * (1.2f - 0.7f * u) * (0.7f + 0.6f * Hash01(k + 3));
        const Color c(Vec3(p.color), p.color.a * (1.0f - u * u));
        // The quad's corners lie within size * sqrt(2) of its centre.
        if (!InView(pos, 1.5f * std::abs(size))) continue;
        const Vec3 r = camRight * size, up = camUp * size;
        const auto first = std::uint32_t(world2d.size());
        Quad2d(world2d, pos - r - up, pos + r - up, pos + r + up, pos - r + up, disc, c);
        for (std::uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u}) world2dIndices.push_back(first + corner);
    }
}

// [SECTION] UI -----------------------------------------------------------------------------------------

void WorldRenderer::Impl::Rect(float x0, float y0, float x1, float y1, AtlasRegion r, Color color) {
    Quad2d(ui, {x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, r, color);
    ++stats->uiQuads;
}

void WorldRenderer::Impl::RoundedRect(const UiRect& rect, Color color, float radius) {
    // Nine pieces: the corners keep their radius in pixels, the edges and the middle stretch.
    const AtlasRegion a = atlas.rounded();
    radius = std::min({radius, rect.width * 0.5f, rect.height * 0.5f});
    const float xs[4] = {rect.x, rect.x + radius, rect.x + rect.width - radius, rect.x + rect.width};
    const float ys[4] = {rect.y, rect.y + radius, rect.y + rect.height - radius, rect.y + rect.height};
    const float mu = (a.uv0.x + a.uv1.x) * 0.5f, mv = (a.uv0.y + a.uv1.y) * 0.5f;
    const float us[4] = {a.uv0.x, mu, mu, a.uv1.x};
    const float vs[4] = {a.uv1.y, mv, mv, a.uv0.y};  // v grows downwards in the atlas
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            AtlasRegion piece{{us[i], vs[j + 1]}, {us[i + 1], vs[j]}};
            Rect(xs[i], ys[j], xs[i + 1], ys[j + 1], piece, color);
        }
}

void WorldRenderer::Impl::DrawText(const Text& text, const UiRect& rect, Color color, float pixelSize) {
    const std::string& s = text.text();
    if (s.empty() || pixelSize < 1.0f || color.a <= 0.0f) return;
    const float k = pixelSize / float(GlyphAtlas::kPixelSize);
    // Lines and their widths first, for the alignment.
    struct Line {
        std::vector<const Glyph*> glyphs;
        float width = 0;
    };
    std::vector<Line> lines(1);
    for (std::size_t i = 0; i < s.size();) {
        const char32_t cp = NextCodePoint(s, i);
        if (cp == '\n') {
            lines.emplace_back();
            continue;
        }
        const Glyph& g = atlas.Get(cp);
        lines.back().glyphs.push_back(&g);
        lines.back().width += float(g.advance) * k;
    }
    const int align = int(text.alignment);
    const int col = align % 3, row = align / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    const float lineH = float(atlas.lineHeight()) * k;
    const float blockH = lineH * float(lines.size());
    float top = row == 0   ? rect.y + rect.height
                : row == 1 ? rect.center().y + blockH * 0.5f
                           : rect.y + blockH;
    // A soft drop shadow keeps labels readable over the bright sky and the track.
    const float shadow = pixelSize >= 12.0f ? std::max(1.0f, pixelSize * 0.07f) : 0.0f;
    for (const Line& line : lines) {
        float x = col == 0   ? rect.x
                  : col == 1 ? rect.center().x - line.width * 0.5f
                             : rect.x + rect.width - line.width;
        for (const Glyph* g : line.glyphs) {
            if (g->valid) {
                const float w = float(g->width) * k, h = float(g->height) * k;
                if (shadow > 0.0f)
                    Rect(x + shadow, top - h - shadow, x + w + shadow, top - shadow, g->region,
                         Color(0.05f, 0.08f, 0.2f, color.a * 0.55f));
                Rect(x, top - h, x + w, top, g->region, color);
            }
            x += float(g->advance) * k;
        }
        top -= lineH;
    }
}

void WorldRenderer::Impl::GatherUi(World& world, int width, int height) {
    ui.clear();
    UiSystem& uiSystem = UiSystem::Of(world);
    std::vector<UiDrawItem> items = uiSystem.DrawList();
    // World-space canvases (gate labels, the boss's bar) go under the screen's own layer.
    auto isWorld = [](const UiDrawItem& item) {
        const Canvas* c = item.component->gameObject().GetComponentInParent<Canvas>();
        return c && c->effectiveRenderMode() == RenderMode::WorldSpace;
    };
    std::stable_partition(items.begin(), items.end(), isWorld);

    // Sliders with no images of their own (the boss's health bar) draw as a bar: track, then fill.
    for (Component* bar : Drawables::Of(world).bars.items) {
        const auto* slider = static_cast<const Slider*>(bar);
        const GameObject& go = slider->gameObject();
        if (!slider->enabled() || go.GetComponentInChildren<Image>()) continue;
        RectTransform* rt = go.GetComponent<RectTransform>();
        if (!rt) continue;
        const UiRect r = rt->ScreenRect();
        if (r.width <= 0 || r.height <= 0 || r.x > float(width) || r.y > float(height)) continue;
        const float pad = std::max(1.0f, r.height * 0.12f);
        RoundedRect(r, Color(0.1f, 0.1f, 0.15f, 0.75f), r.height * 0.5f);
        UiRect fill{r.x + pad, r.y + pad, (r.width - 2 * pad) * Clamp01(slider->normalizedValue()),
                    r.height - 2 * pad};
        if (fill.width > 0) RoundedRect(fill, Color(0.95f, 0.25f, 0.25f, 1.0f), fill.height * 0.5f);
    }

    for (const UiDrawItem& item : items) {
        const UiRect& r = item.rect;
        if (r.width <= 0 || r.height <= 0) continue;
        if (r.x > float(width) || r.y > float(height) || r.x + r.width < 0 || r.y + r.height < 0) continue;
        if (item.kind == UiDrawItem::Kind::Image) {
            const auto* image = static_cast<const Image*>(item.component);
            UiRect shown = r;
            shown.width *= Clamp01(image->fillAmount);
            if (shown.width <= 0 || item.color.a <= 0) continue;
            const std::string& sprite = image->sprite;
            if (sprite.empty()) {
                Rect(shown.x, shown.y, shown.x + shown.width, shown.y + shown.height, atlas.white(),
                     item.color);
            } else if (AtlasRegion icon; atlas.Icon(sprite, icon)) {
                // Icons keep their square shape inside the rectangle, with a soft shadow like the text's.
                const float d = std::min(shown.width, shown.height);
                const Vec2 c = shown.center();
                const float off = std::max(1.0f, d * 0.03f);
                Rect(c.x - d * 0.5f + off, c.y - d * 0.5f - off, c.x + d * 0.5f + off, c.y + d * 0.5f - off,
                     icon, Color(0.05f, 0.08f, 0.2f, item.color.a * 0.35f));
                Rect(c.x - d * 0.5f, c.y - d * 0.5f, c.x + d * 0.5f, c.y + d * 0.5f, icon, item.color);
            } else {
                // A named sprite we have no picture of: a rounded panel in its colour.
                RoundedRect(shown, item.color, std::min(shown.width, shown.height) * 0.25f);
            }
        } else {
            const auto* text = static_cast<const Text*>(item.component);
            const RectTransform* rt = text->gameObject().GetComponent<RectTransform>();
            // Pixels per canvas unit from the drawn rectangle: it holds the canvas scale, the object's scale
            // (pulsing counters) and, for world space, the distance to the camera.
            float perUnit = 1.0f;
            if (rt && rt->size().y > 0.0f) {
                perUnit = r.height / rt->size().y;
            } else if (const Canvas* c = text->gameObject().GetComponentInParent<Canvas>()) {
                perUnit = c->scaleFactor();
            }
            // Text taller than its rectangle is fitted to it (the boss's health number is authored that way).
            const float pixels = std::min(float(text->fontSize) * perUnit, r.height * 1.1f);
            DrawText(*text, r, item.color, pixels);
        }
    }
}

// [SECTION] Render -------------------------------------------------------------------------------------

void WorldRenderer::Impl::DrawTraced(const std::vector<TracedInstance>& parts, StreamBuffer& buffer) {
    if (parts.empty()) return;
    Stream(buffer, parts.data(), GLsizeiptr(parts.size() * sizeof(TracedInstance)));
    glUseProgram(tracedProgram);
    glUniformMatrix4fv(tracedProj, 1, GL_FALSE, &proj[0][0]);
    glUniform2f(tracedDepth, proj[2][2], proj[3][2]);
    glUniform1f(tracedOrthographic, orthographic ? 1.0f : 0.0f);
    // The view turns but does not stretch, so directions keep their length in it.
    const Vec3 sun = glm::mat3(view) * kSunDir, up = glm::mat3(view) * Vec3(0, 1, 0);
    glUniform3fv(tracedSun, 1, &sun[0]);
    glUniform3fv(tracedUp, 1, &up[0]);
    glUniform3fv(tracedFog, 1, &kSkyHorizon[0]);
    glUniform1f(tracedFogDensity, kFogDensity);
    glBindVertexArray(tracedVao);
    const auto field = [](std::size_t offset) { return reinterpret_cast<void*>(offset); };
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(TracedInstance),
                          field(offsetof(TracedInstance, a)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(TracedInstance),
                          field(offsetof(TracedInstance, b)));
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(TracedInstance),
                          field(offsetof(TracedInstance, centre)));
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(TracedInstance),
                          field(offsetof(TracedInstance, v)));
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, sizeof(TracedInstance),
                          field(offsetof(TracedInstance, color)));
    glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, GLsizei(parts.size()));
    ++stats->drawCalls;
    stats->meshInstances += int(parts.size());
}

void WorldRenderer::Impl::DrawMeshes(const std::vector<Instance>& list, MeshId id, std::size_t first,
                                     std::size_t count, std::size_t culled) {
    if (count == 0) return;
    const MeshBuffers& m = meshes[int(id)];
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const std::size_t base = first * sizeof(Instance);
    for (int col = 0; col < 4; ++col)
        glVertexAttribPointer(
            GLuint(3 + col), 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
            reinterpret_cast<void*>(base + offsetof(Instance, model) + sizeof(Vec4) * std::size_t(col)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, color)));
    glVertexAttribPointer(8, 1, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, stretch)));
    if (culled > 0) glEnable(GL_CULL_FACE);
    glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_SHORT, nullptr,
                            GLsizei(culled > 0 ? culled : count));
    glDisable(GL_CULL_FACE);
    ++stats->drawCalls;
    stats->meshInstances += int(count);
    if (culled > 0 && culled < count) {
        DrawMeshes(list, id, first + culled, count - culled);
        stats->meshInstances -= int(count - culled);
    }
}

std::size_t WorldRenderer::Impl::CullableFirst(std::vector<Instance>& list, MeshId id) const {
    // Back faces of a closed mesh are hidden behind its front, so culling them halves the triangles the
    // rasteriser sets up (most of a crowd's frame in a software renderer). Not for an instance that
    // mirrors (its winding turns over) nor one the near plane may cut open, whose inside then shows:
    // those keep every face, after the others.
    if (!IsClosedOutward(id)) return 0;
    const float clear = 4.0f * nearClip;
    const auto it = std::stable_partition(list.begin(), list.end(), [&](const Instance& in) {
        const glm::mat3 m(in.model);
        if (glm::determinant(m) <= 0.0f) return false;
        const float scale = std::max({glm::length(m[0]), glm::length(m[1]), glm::length(m[2])});
        const float radius = scale * (1.0f + in.stretch);
        return glm::length(Vec3(in.model[3]) - eye) > radius + clear;
    });
    return std::size_t(it - list.begin());
}

void WorldRenderer::Impl::WarmUp() {
    // The driver builds a shader variant for each program and state on its first draw with them; a pass
    // first used mid-game (the first gate pane, trail, particle or shadow) made that frame long. One
    // degenerate triangle in each pass's state on the first frame moves those builds before play.
    warmedUp = true;
    const FlatVertex dot[3] = {};
    glUseProgram(flatProgram);
    glUniformMatrix4fv(flatViewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform1i(flatAtlas, 0);
    atlas.Bind();
    Stream(Flat(kWarmUpPass), dot, GLsizeiptr(sizeof dot));
    glBindVertexArray(Flat(kWarmUpPass).vao);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(kShadowOffsetFactor, kShadowOffsetUnits);
    glDrawArrays(GL_TRIANGLES, 0, 3);  // shadows
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDrawArrays(GL_TRIANGLES, 0, 3);  // trails and particles
    glDisable(GL_DEPTH_TEST);
    glDrawArrays(GL_TRIANGLES, 0, 3);  // the UI
    glEnable(GL_DEPTH_TEST);
    glUseProgram(meshProgram);
    const Instance nothing{Mat4(0.0f), Color(0.0f), 0.0f};
    Stream(warmUpInstances, &nothing, GLsizeiptr(sizeof nothing));
    instanceVbo = warmUpInstances.vbo;
    DrawMeshes(translucent, MeshId::GatePane, 0, 1);  // gate panes
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    const std::vector<TracedInstance> none(1, TracedInstance{});
    DrawTraced(none, warmUpInstances);  // figures' parts, for a first frame without a figure
    stats->drawCalls += 3;
    stats->meshInstances -= 2;
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
}

WorldRenderer::WorldRenderer() : impl_(std::make_unique<Impl>()) {}
WorldRenderer::~WorldRenderer() = default;

bool WorldRenderer::Init(const std::string& fontPath, std::string& error) {
    initTimes_ = {};
    return impl_->Init(fontPath, error, initTimes_);
}
void WorldRenderer::Shutdown() {
    impl_->Shutdown();
}

void WorldRenderer::Render(World& world, int width, int height) {
    const auto started = std::chrono::steady_clock::now();
    Impl& m = *impl_;
    stats_ = FrameStats{};
    m.stats = &stats_;
    m.time = world.time();

    glViewport(0, 0, width, height);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The camera's view turns the world's handedness over, so a face wound counter-clockwise seen from
    // outside is clockwise on screen.
    glFrontFace(GL_CW);
    glDepthMask(GL_TRUE);
    glClearColor(kSkyHorizon.r, kSkyHorizon.g, kSkyHorizon.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    Camera* cam = Camera::main();
    if (cam) {
        // 1. Camera.
        m.view = cam->viewMatrix();
        m.proj = cam->projectionMatrix();
        m.viewProj = m.proj * m.view;
        const Mat4 inv = glm::inverse(m.view);
        m.eye = Vec3(inv[3]);
        m.camRight = glm::normalize(Vec3(inv[0]));
        m.camUp = glm::normalize(Vec3(inv[1]));

        // 2. Gather the world; upload every instance once (the land plane last).
        m.nearClip = cam->nearClipPlane;
        m.orthographic = cam->orthographic;
        m.traced.clear();
        m.pixelsPerUnit = m.proj[1][1] * float(height) * 0.5f;
        const glm::mat4 rows = glm::transpose(m.viewProj);
        for (int i = 0; i < 3; ++i) {
            m.frustum[std::size_t(2 * i)] = rows[3] + rows[i];
            m.frustum[std::size_t(2 * i + 1)] = rows[3] - rows[i];
        }
        for (Vec4& plane : m.frustum) plane /= std::max(glm::length(Vec3(plane)), 1e-12f);
        m.Gather(world);
        std::vector<Instance>& all = m.all;
        all.clear();
        std::size_t firsts[kMeshCount], culled[kMeshCount];
        for (int i = 0; i < kMeshCount; ++i) {
            if (IsClosedOutward(MeshId(i)))
                SortNearestFirst(
                    m.opaque[i], m.eye, [](const Instance& in) { return Vec3(in.model[3]); }, m.sortScratch);
            culled[i] = m.CullableFirst(m.opaque[i], MeshId(i));
            firsts[i] = all.size();
            all.insert(all.end(), m.opaque[i].begin(), m.opaque[i].end());
        }
        const std::size_t paneFirst = all.size();
        all.insert(all.end(), m.translucent.begin(), m.translucent.end());
        const std::size_t landFirst = all.size();
        const Mat4 land = glm::scale(glm::translate(Mat4(1.0f), Vec3(m.eye.x, -kLandDepth - 0.5f, m.eye.z)),
                                     Vec3(6000.0f, 1.0f, 6000.0f));
        all.push_back({land, Color(kLandColor, 1.0f), 0.0f});
        Stream(m.instanceBuffers[m.slot], all.data(), GLsizeiptr(all.size() * sizeof(Instance)));
        m.instanceVbo = m.instanceBuffers[m.slot].vbo;

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glUseProgram(m.meshProgram);
        glUniformMatrix4fv(m.meshViewProj, 1, GL_FALSE, &m.viewProj[0][0]);
        glUniform3fv(m.meshEye, 1, &m.eye[0]);
        glUniform3fv(m.meshSun, 1, &kSunDir[0]);
        glUniform3fv(m.meshFog, 1, &kSkyHorizon[0]);

        // 3. The figures' traced parts, then the opaque meshes, one instanced draw per kind, the nearest
        // first (OpaqueDrawOrder): what they hide fails the depth test before it is shaded.
        m.DrawTraced(m.traced, m.tracedBuffers[m.slot]);
        glUseProgram(m.meshProgram);
        glUniform1f(m.meshFogDensity, kFogDensity);
        glUniform1f(m.meshChecker, 0.0f);
        static const std::array<MeshId, kMeshCount> order = OpaqueDrawOrder();
        for (MeshId id : order)
            m.DrawMeshes(all, id, firsts[int(id)], m.opaque[int(id)].size(), culled[int(id)]);

        // 4. The land far below, in its own fog, after everything above it: mostly hidden by the track or
        // the arena.
        glUniform1f(m.meshFogDensity, 0.006f);
        glUniform1f(m.meshChecker, 14.0f);
        m.DrawMeshes(all, MeshId::Box, landFirst, 1);
        stats_.meshInstances -= 1;
        glUniform1f(m.meshFogDensity, kFogDensity);  // the gate panes are drawn with the meshes' own
        glUniform1f(m.meshChecker, 0.0f);

        // 5. Sky after the opaque meshes, only where the depth is still the cleared far plane: in a software
        // renderer its per-pixel gradient over the whole screen was a full pass of fill for nothing where
        // the board, the track or the land covers it.
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
        glUseProgram(m.skyProgram);
        glUniformMatrix4fv(m.skyInv, 1, GL_FALSE, &glm::inverse(m.viewProj)[0][0]);
        glUniform3fv(m.skyEye, 1, &m.eye[0]);
        glUniform3fv(m.skyTop, 1, &kSkyTop[0]);
        glUniform3fv(m.skyHorizon, 1, &kSkyHorizon[0]);
        const Vec3 below = glm::mix(kLandColor, kSkyHorizon, 0.55f);
        glUniform3fv(m.skyBelow, 1, &below[0]);
        glBindVertexArray(m.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
        glUseProgram(m.meshProgram);
        glDepthMask(GL_TRUE);

        // World-space triangles in the flat program (the font atlas bound): one draw call a batch.
        // Quads of four vertices, or the triangles that `indices` lists (into this slot's index buffer of
        // the pass, which its vertex array holds).
        const auto drawFlat = [&](const std::vector<FlatVertex>& vertices, FlatPass pass,
                                  const std::vector<std::uint32_t>* indices = nullptr) {
            glUseProgram(m.flatProgram);
            glUniformMatrix4fv(m.flatViewProj, 1, GL_FALSE, &m.viewProj[0][0]);
            glUniform1i(m.flatAtlas, 0);
            m.atlas.Bind();
            Stream(m.Flat(pass), vertices.data(), GLsizeiptr(vertices.size() * sizeof(FlatVertex)));
            glBindVertexArray(m.Flat(pass).vao);
            if (indices) {
                const auto bytes = GLsizeiptr(indices->size() * sizeof(std::uint32_t));
                GLsizeiptr& capacity = m.world2dIndexCapacity[m.slot];
                if (bytes > capacity) {
                    capacity = std::max<GLsizeiptr>(bytes, capacity * 2);
                    glBufferData(GL_ELEMENT_ARRAY_BUFFER, capacity, nullptr, GL_STREAM_DRAW);
                }
                glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, indices->data());
                glDrawElements(GL_TRIANGLES, GLsizei(indices->size()), GL_UNSIGNED_INT, nullptr);
            } else {
                m.DrawQuads(vertices.size());
            }
            ++stats_.drawCalls;
        };

        // 6. Soft round shadows under the figures, blended onto the floors (pulled towards the eye in depth
        // so they never fight the floor they lie on), in one batch.
        m.BuildShadows();
        if (!m.shadows.empty()) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(kShadowOffsetFactor, kShadowOffsetUnits);
            drawFlat(m.shadows, kShadowPass);
            stats_.shadows = int(m.shadows.size() / 4);
            glDisable(GL_POLYGON_OFFSET_FILL);
            glUseProgram(m.meshProgram);
        }

        // 7. Translucent gate panes, without writing depth.
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        m.DrawMeshes(all, MeshId::GatePane, paneFirst, m.translucent.size());

        // 8. Trails and particles.
        if (!m.world2dIndices.empty()) drawFlat(m.world2d, kWorld2dPass, &m.world2dIndices);
        glDepthMask(GL_TRUE);
    }

    // 9. The UI on top of everything, in pixels with the origin at the bottom-left.
    m.GatherUi(world, width, height);
    if (!m.ui.empty()) {
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(m.flatProgram);
        const Mat4 ortho = glm::ortho(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
        glUniformMatrix4fv(m.flatViewProj, 1, GL_FALSE, &ortho[0][0]);
        glUniform1i(m.flatAtlas, 0);
        m.atlas.Bind();
        Stream(m.Flat(kUiPass), m.ui.data(), GLsizeiptr(m.ui.size() * sizeof(FlatVertex)));
        glBindVertexArray(m.Flat(kUiPass).vao);
        m.DrawQuads(m.ui.size());
        ++stats_.drawCalls;
    }
    if (cam && !m.warmedUp) m.WarmUp();
    m.slot = (m.slot + 1) % kFramesInFlight;
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    stats_.cpuMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// [SECTION] Targets ------------------------------------------------------------------------------------

OffscreenTarget::~OffscreenTarget() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
}

bool OffscreenTarget::Resize(int width, int height, std::string& error) {
    if (fbo_ && width == width_ && height == height_) return true;
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &color_);
        glGenRenderbuffers(1, &depth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = "offscreen framebuffer incomplete (status " + std::to_string(status) + ")";
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

void OffscreenTarget::Bind() {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}
void OffscreenTarget::BindDefault() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void OffscreenTarget::BlitToDefault(int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<std::uint8_t> ReadPixels(int width, int height) {
    std::vector<std::uint8_t> rows(std::size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL gives the bottom row first; images want the top row first. The picture is opaque.
    std::vector<std::uint8_t> out(rows.size());
    const std::size_t stride = std::size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + std::size_t(y) * stride, rows.data() + std::size_t(height - 1 - y) * stride,
                    stride);
    for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

}  // namespace engine::render
