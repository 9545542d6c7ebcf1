#include "engine/render/Gathering.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "engine/anim/ParticleEffect.h"
#include "engine/render/TracedParts.h"
#include "engine/render/TrailPoints.h"
#include "engine/scene/World.h"

namespace engine::render {

namespace {
// A cheap, repeatable hash to place synthesised particles.
float Hash01(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return float(x & 0xFFFFFF) / float(0x1000000);
}
}  // namespace

Gathering::Gathering() {
    for (int i = 0; i < kMeshCount; ++i)
        for (const MeshVertex& v : BuildMesh(MeshId(i)))
            meshRadius[i] = std::max(meshRadius[i], glm::length(v.position));
}

void Gathering::SetView(const Mat4& viewMatrix, const Mat4& projection, float nearPlane, bool ortho,
                        int height) {
    view = viewMatrix;
    proj = projection;
    viewProj = proj * view;
    const Mat4 inv = glm::inverse(view);
    eye = Vec3(inv[3]);
    camRight = glm::normalize(Vec3(inv[0]));
    camUp = glm::normalize(Vec3(inv[1]));
    nearClip = nearPlane;
    orthographic = ortho;
    pixelsPerUnit = proj[1][1] * float(height) * 0.5f;
    const glm::mat4 rows = glm::transpose(viewProj);
    for (int i = 0; i < 3; ++i) {
        frustum[std::size_t(2 * i)] = rows[3] + rows[i];
        frustum[std::size_t(2 * i + 1)] = rows[3] - rows[i];
    }
    for (Vec4& plane : frustum) plane /= std::max(glm::length(Vec3(plane)), 1e-12f);
}

void Gathering::Gather(World& world, double now, FrameStats& frameStats) {
    ++gathers;
    time = now;
    stats = &frameStats;
    traced.clear();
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

void Gathering::AddMesh(Drawable& d) {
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

float Gathering::PixelRadius(Vec3 p, float radius) const {
    // The clip w of a perspective projection is the depth in front of the eye.
    const float w = viewProj[0][3] * p.x + viewProj[1][3] * p.y + viewProj[2][3] * p.z + viewProj[3][3];
    return w > nearClip ? radius * pixelsPerUnit / w : 1e9f;
}

void Gathering::Part(Vec3 a, Vec3 b, float radius, Color color) {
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

void Gathering::AddFigure(const Drawable& body) {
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

bool Gathering::InView(Vec3 centre, float radius) const {
    for (const Vec4& plane : frustum)
        if (glm::dot(Vec3(plane), centre) + plane.w < -radius) return false;
    return true;
}

void Gathering::AddSurface(const Mat4& model, float top, float half) {
    if (auto floor = MakeShadowFloor(model, top, half)) floors.push_back(*floor);
}

void Gathering::BuildShadows() {
    shadows.clear();
    if (floors.empty()) return;
    constexpr float kLift = 0.012f;  // with the depth offset, keeps the shadow off the floor's own depth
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

void Gathering::Quad2d(std::vector<FlatVertex>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d, AtlasRegion r,
                       Color color) {
    const FlatVertex va{a, {r.uv0.x, r.uv1.y}, color}, vb{b, {r.uv1.x, r.uv1.y}, color};
    const FlatVertex vc{c, {r.uv1.x, r.uv0.y}, color}, vd{d, {r.uv0.x, r.uv0.y}, color};
    out.insert(out.end(), {va, vb, vc, vd});
}

void Gathering::AddTrail(const Trail& t) {
    const auto& all = t.points();
    if (all.size() < 2 || t.time <= 0.0f) return;
    const float width = 0.14f * t.widthMultiplier;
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

void Gathering::AddParticles(const ParticleEffect& p) {
    const Transform& tr = p.gameObject().transform();
    const Vec3 origin = tr.position();
    const float scale = tr.lossyScale().x;
    const float duration = std::max(p.duration, 0.05f);
    const auto seed = std::uint32_t(reinterpret_cast<std::uintptr_t>(&p) >> 4);
    const int count = p.loop ? 10 : 14;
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

}  // namespace engine::render
