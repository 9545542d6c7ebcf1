// WorldRenderer: the OpenGL side of drawing a World: set-up, and the frame's passes in order.
//
// The renderer's files, by concern:
//   Shaders.h        GLSL sources, written once for GLSL 330 core and 300 es, and the shared look
//   GlBuffers.*      compile, link, streaming buffers
//   Gathering.*      the frame's instances from the world's registered drawables (no GL)
//   UiPass.cpp       rectangles, fills and text of the UI draw list
//   WorldRenderer.*  set-up and the frame, phase by phase (this file)
//   Targets.cpp      offscreen target, pixels; Png.cpp writes them
#include "engine/render/WorldRenderer.h"

#include "engine/render/Gl.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "engine/anim/SkyLook.h"
#include "engine/camera/Camera.h"
#include "engine/render/RendererImpl.h"
#include "engine/render/Shaders.h"
#include "engine/scene/Drawables.h"
#include "engine/scene/World.h"

namespace engine::render {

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
    white = atlas.white();
    disc = atlas.disc();
    soft = atlas.shadow();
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
    glUniform3fv(tracedFog, 1, &skyHorizonColor[0]);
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
    m.skyTopColor = Vec3(SkyLook::kTop);
    m.skyHorizonColor = Vec3(SkyLook::kHorizon);
    m.landColor = Vec3(SkyLook::kLand);
    if (const auto& skies = Drawables::Of(world).skies.items; !skies.empty()) {
        const SkyLook& look = static_cast<const SkyLook&>(*skies.front());
        m.skyTopColor = Vec3(look.top);
        m.skyHorizonColor = Vec3(look.horizon);
        m.landColor = Vec3(look.land);
    }

    glViewport(0, 0, width, height);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The camera's view turns the world's handedness over, so a face wound counter-clockwise seen from
    // outside is clockwise on screen.
    glFrontFace(GL_CW);
    glDepthMask(GL_TRUE);
    glClearColor(m.skyHorizonColor.r, m.skyHorizonColor.g, m.skyHorizonColor.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    Camera* cam = Camera::main();
    if (cam) {
        // 1. Camera.
        m.SetView(cam->viewMatrix(), cam->projectionMatrix(), cam->nearClipPlane, cam->orthographic, height);

        // 2. Gather what the world registered; upload every instance once (the land plane last).
        m.Gather(world, world.time(), stats_);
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
        all.push_back({land, Color(m.landColor, 1.0f), 0.0f});
        Stream(m.instanceBuffers[m.slot], all.data(), GLsizeiptr(all.size() * sizeof(Instance)));
        m.instanceVbo = m.instanceBuffers[m.slot].vbo;

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glUseProgram(m.meshProgram);
        glUniformMatrix4fv(m.meshViewProj, 1, GL_FALSE, &m.viewProj[0][0]);
        glUniform3fv(m.meshEye, 1, &m.eye[0]);
        glUniform3fv(m.meshSun, 1, &kSunDir[0]);
        glUniform3fv(m.meshFog, 1, &m.skyHorizonColor[0]);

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
        glUniform1f(m.meshFogDensity, kFogDensity);  // the panes are drawn with the meshes' own
        glUniform1f(m.meshChecker, 0.0f);

        // 5. Sky after the opaque meshes, only where the depth is still the cleared far plane: in a software
        // renderer its per-pixel gradient over the whole screen was a full pass of fill for nothing where
        // the board, the track or the land covers it.
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
        glUseProgram(m.skyProgram);
        glUniformMatrix4fv(m.skyInv, 1, GL_FALSE, &glm::inverse(m.viewProj)[0][0]);
        glUniform3fv(m.skyEye, 1, &m.eye[0]);
        glUniform3fv(m.skyTop, 1, &m.skyTopColor[0]);
        glUniform3fv(m.skyHorizon, 1, &m.skyHorizonColor[0]);
        const Vec3 below = glm::mix(m.landColor, m.skyHorizonColor, 0.55f);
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

        // 7. Translucent panes, without writing depth.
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

}  // namespace engine::render
