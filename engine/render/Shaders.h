#pragma once
// The renderer's GLSL sources, written once for GLSL 330 core and 300 es, and the look they share: sky,
// land, sun and fog. Internal to engine/render.
#include "engine/core/Math.h"

namespace engine::render {

// Every shader body is prefixed with this: the bodies are the same for OpenGL 3.3 core and, in the
// browser, WebGL2 (OpenGL ES 3.0, whose fragment shaders have no default precision for floats).
#ifdef __EMSCRIPTEN__
inline constexpr const char* kVersion = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
inline constexpr const char* kVersion = "#version 330 core\n";
#endif

// Every fragment shader gets this after the version line: how a surface of colour `base` is lit, from its
// normal's up component and its cosine to the sun. The meshes and the traced figures light alike.
inline constexpr const char* kLighting = R"(
vec3 Lit(vec3 base, float up, float sun) {
    return base * (0.42 + 0.22 * (0.5 + 0.5 * up) + 0.5 * max(sun, 0.0));
}
)";

inline constexpr const char* kMeshVs = R"(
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
inline constexpr const char* kMeshFs = R"(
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
inline constexpr const char* kTracedVs = R"(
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
inline constexpr const char* kTracedFs = R"(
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
inline constexpr const char* kSkyVs = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);  // the far plane: drawn where nothing else was
}
)";

inline constexpr const char* kSkyFs = R"(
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
inline constexpr const char* kFlatVs = R"(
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

inline constexpr const char* kFlatFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

// The sun's direction (the sky's and land's colours are SkyLook's).
inline const Vec3 kSunDir = glm::normalize(Vec3(-0.45f, 0.85f, -0.35f));
inline constexpr float kFogDensity =
    0.0035f;                                // of the meshes and the figures (the land far below has its own)
inline constexpr float kLandDepth = 45.0f;  // the land lies this far below y 0
// The shadows' depth offset (factor, units). A software driver builds a rasteriser variant for each
// offset it meets, so the warm-up draws with these same values.
inline constexpr float kShadowOffsetFactor = -1.0f, kShadowOffsetUnits = -4.0f;

}  // namespace engine::render
