#include "engine/nav/NavSurfaceMesh.h"

#include "engine/core/Cpus.h"

#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/core/Format.h"
#include "engine/nav/NavSurface.h"

namespace engine {
namespace {

constexpr int kTileCells = 48;  // tile edge in cells; small tiles make obstacle carving cheap
constexpr int kMaxLayers = 4;   // a flat rectangle has one layer a tile; spare room costs nothing
constexpr int kMaxObstacles = 256;
constexpr float kAgentHeight = 2.0f;
constexpr int kQueryNodes = 2048;
constexpr int kMaxBuildThreads = 8;  // tile builds at once; more gains little on a level's surfaces

// The layers are small and built once; storing them raw avoids a compression library.
struct RawCompressor : dtTileCacheCompressor {
    // A raw copy never grows, so the input size is already the upper bound from which the layer
    // builder sizes its buffer.
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, std::size_t(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override {
        if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, std::size_t(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// Polygons come out of the tile cache with no flags, and the default query filter skips those.
struct WalkableFlags : dtTileCacheMeshProcess {
    // The default filter accepts a polygon that shares a bit with its include mask, so flag 1 is
    // enough to make it walkable, while null areas keep 0 and stay excluded.
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
                 unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i)
            polyFlags[i] = polyAreas[i] != DT_TILECACHE_NULL_AREA ? 1 : 0;
    }
};

// Smallest power of two not below v, and 1 for 0: 36 gives 64. v must not exceed 2^31, or the
// shift would wrap to 0 and the loop would never end; Build keeps it within 2^20.
unsigned int NextPow2(unsigned int v) {
    unsigned int p = 1;
    while (p < v) p <<= 1;
    return p;
}
// Rounds down, and gives 0 for both 0 and 1; on a power of two it is exact, so 64 gives 6.
int Log2(unsigned int v) {
    int r = 0;
    while (v >>= 1) ++r;
    return r;
}

}  // namespace

NavSurfaceMesh::NavSurfaceMesh() = default;

// Users go before what they use: crowd and query refer to the mesh. The body runs before the
// members are destroyed, so the cache's helper objects still exist here. The Detour free functions
// accept null, which lets a half-built object from a failed Build be destroyed too.
NavSurfaceMesh::~NavSurfaceMesh() {
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeTileCache(cache);
    dtFreeNavMesh(mesh);
}

namespace {

// What the settings make of the grid; both the tile build and the mesh use it.
struct Grid {
    float cs = 0, ch = 0;
    int walkableHeight = 0, walkableClimb = 1, walkableRadius = 0, border = 0;
    int tilesX = 0, tilesZ = 0;
    float half[2] = {0, 0};
    float orig[3] = {0, 0, 0};
};

Grid GridOf(const NavMeshSettings& s) {
    Grid g;
    g.cs = s.cellSize;
    g.ch = g.cs * 0.5f;
    g.walkableHeight = int(std::ceil(kAgentHeight / g.ch));
    g.walkableRadius = int(std::ceil(s.agentRadius / g.cs));
    g.border = g.walkableRadius + 3;
    const int gridW = int(std::ceil(s.size.x / g.cs));
    const int gridH = int(std::ceil(s.size.y / g.cs));
    g.tilesX = (gridW + kTileCells - 1) / kTileCells;
    g.tilesZ = (gridH + kTileCells - 1) / kTileCells;
    g.half[0] = s.size.x * 0.5f;
    g.half[1] = s.size.y * 0.5f;
    g.orig[0] = -g.half[0];
    g.orig[1] = -1.0f;
    g.orig[2] = -g.half[1];
    return g;
}

// Why settings cannot be built; empty when they can.
std::string RefusalOf(const NavMeshSettings& s) {
    if (!(s.size.x > 0 && s.size.y > 0) || !(s.cellSize > 0) || !(s.agentRadius >= 0) || s.maxAgents < 1)
        return "size and cellSize must be positive, agentRadius >= 0, maxAgents >= 1";
    // Before the grid is counted in ints: a size of 1e30 would overflow them.
    if (!(double(s.size.x) / s.cellSize * (double(s.size.y) / s.cellSize) <= NavSurface::kMaxCells))
        return "the surface has too many cells; raise cellSize";
    if (s.maxAgents > NavSurface::kMaxAgents)
        return "maxAgents is above " + std::to_string(NavSurface::kMaxAgents);
    const Grid g = GridOf(s);
    if (kTileCells + 2 * g.border > 255) return "agentRadius is too large for the cell size";
    if (g.tilesX * g.tilesZ * kMaxLayers > (1 << 20)) return "the surface has too many cells; raise cellSize";
    return {};
}

// Every tile's height layers, in tile order; the layers not handed to a tile cache are freed with it.
struct TileSet {
    struct Tile {
        std::vector<std::pair<unsigned char*, int>> layers;
        bool ok = false;
    };
    std::vector<Tile> tiles;
    TileSet() = default;
    TileSet(const TileSet&) = delete;
    TileSet& operator=(const TileSet&) = delete;
    ~TileSet() {
        for (Tile& t : tiles)
            for (auto& [data, size] : t.layers) dtFree(data);
    }
};

// Recast rasterises each tile (with a border so erosion matches across tiles) into height layers. The
// tiles are independent, so up to `threads` workers build them at once (a level's flight surface has 30-60
// of them, some 20 ms in one thread: a hitch in the frame that loads the level); each tile's layers are
// the same whoever built them, and they are added to the cache in tile order.
std::unique_ptr<TileSet> BuildTiles(const NavMeshSettings& s, int threads) {
    const Grid g = GridOf(s);
    const float cs = g.cs, ch = g.ch;
    const int border = g.border, tilesX = g.tilesX;
    const float* orig = g.orig;
    const float verts[12] = {-g.half[0], 0, -g.half[1], g.half[0],  0, -g.half[1],
                             g.half[0],  0, g.half[1],  -g.half[0], 0, g.half[1]};
    const int tris[6] = {0, 2, 1, 0, 3, 2};
    const unsigned char areas[2] = {RC_WALKABLE_AREA, RC_WALKABLE_AREA};
    const int fieldSize = kTileCells + 2 * border;
    RawCompressor compressor;
    auto set = std::make_unique<TileSet>();
    set->tiles.resize(std::size_t(g.tilesX * g.tilesZ));
    const auto buildTile = [&](int index) {
        const int tx = index % tilesX, tz = index / tilesX;
        TileSet::Tile& out = set->tiles[std::size_t(index)];
        rcContext ctx(false);
        float bmin[3] = {orig[0] + float(tx * kTileCells - border) * cs, orig[1],
                         orig[2] + float(tz * kTileCells - border) * cs};
        float bmax[3] = {bmin[0] + float(fieldSize) * cs, 1.0f, bmin[2] + float(fieldSize) * cs};
        rcHeightfield* hf = rcAllocHeightfield();
        rcCompactHeightfield* chf = rcAllocCompactHeightfield();
        rcHeightfieldLayerSet* lset = rcAllocHeightfieldLayerSet();
        bool ok = hf && chf && lset && rcCreateHeightfield(&ctx, *hf, fieldSize, fieldSize, bmin, bmax, cs, ch) &&
                  rcRasterizeTriangles(&ctx, verts, 4, tris, areas, 2, *hf, g.walkableClimb) &&
                  rcBuildCompactHeightfield(&ctx, g.walkableHeight, g.walkableClimb, *hf, *chf) &&
                  (g.walkableRadius == 0 || rcErodeWalkableArea(&ctx, g.walkableRadius, *chf)) &&
                  rcBuildHeightfieldLayers(&ctx, *chf, border, g.walkableHeight, *lset);
        for (int i = 0; ok && i < std::min(lset->nlayers, kMaxLayers); ++i) {
            const rcHeightfieldLayer& layer = lset->layers[i];
            dtTileCacheLayerHeader header{};
            header.magic = DT_TILECACHE_MAGIC;
            header.version = DT_TILECACHE_VERSION;
            header.tx = tx;
            header.ty = tz;
            header.tlayer = i;
            std::copy(layer.bmin, layer.bmin + 3, header.bmin);
            std::copy(layer.bmax, layer.bmax + 3, header.bmax);
            header.width = (unsigned char)layer.width;
            header.height = (unsigned char)layer.height;
            header.minx = (unsigned char)layer.minx;
            header.maxx = (unsigned char)layer.maxx;
            header.miny = (unsigned char)layer.miny;
            header.maxy = (unsigned char)layer.maxy;
            header.hmin = (unsigned short)layer.hmin;
            header.hmax = (unsigned short)layer.hmax;
            unsigned char* data = nullptr;
            int dataSize = 0;
            ok = dtStatusSucceed(dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas,
                                                       layer.cons, &data, &dataSize));
            if (ok) out.layers.emplace_back(data, dataSize);
        }
        rcFreeHeightfieldLayerSet(lset);
        rcFreeCompactHeightfield(chf);
        rcFreeHeightField(hf);
        out.ok = ok;
    };
    const int tiles = g.tilesX * g.tilesZ;
#ifndef __EMSCRIPTEN__  // the browser build has no threads (engine::kHasThreads): one worker, inline
    const int workers = std::min({engine::UsableCpus(), threads, tiles / 4});
    if (workers > 1) {
        std::atomic<int> next{0};
        const auto work = [&] {
            for (int i = next++; i < tiles; i = next++) buildTile(i);
        };
        std::vector<std::thread> pool;
        pool.reserve(std::size_t(workers - 1));
        for (int w = 1; w < workers; ++w) pool.emplace_back(work);
        work();
        for (std::thread& t : pool) t.join();
        return set;
    }
#endif
    for (int i = 0; i < tiles; ++i) buildTile(i);
    return set;
}

// Tile sets being built ahead, by the settings they are for (maxAgents plays no part in the tiles).
struct Prepared {
    Vec2 size;
    float cellSize, agentRadius;
    std::shared_future<std::shared_ptr<TileSet>> tiles;
    bool For(const NavMeshSettings& s) const {
        return size == s.size && cellSize == s.cellSize && agentRadius == s.agentRadius;
    }
};
constexpr std::size_t kMaxPrepared = 8;
std::mutex g_preparedMutex;
std::vector<Prepared> g_prepared;  // oldest first

std::shared_ptr<TileSet> TakePrepared(const NavMeshSettings& s) {
    std::shared_future<std::shared_ptr<TileSet>> found;
    {
        std::lock_guard<std::mutex> lock(g_preparedMutex);
        const auto it = std::find_if(g_prepared.begin(), g_prepared.end(),
                                     [&](const Prepared& p) { return p.For(s); });
        if (it == g_prepared.end()) return nullptr;
        found = it->tiles;
        g_prepared.erase(it);
    }
    return found.get();
}

}  // namespace

void NavSurfaceMesh::Prepare(const NavMeshSettings& s) {
    if (!RefusalOf(s).empty()) return;  // Build reports it
    if (!engine::kHasThreads) return;  // built when needed, inline
    std::lock_guard<std::mutex> lock(g_preparedMutex);
    if (std::any_of(g_prepared.begin(), g_prepared.end(), [&](const Prepared& p) { return p.For(s); })) return;
    // Dropping an unfinished set would wait for it here: only finished ones make room.
    while (g_prepared.size() >= kMaxPrepared) {
        const auto done = std::find_if(g_prepared.begin(), g_prepared.end(), [](const Prepared& p) {
            return p.tiles.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        if (done == g_prepared.end()) return;
        g_prepared.erase(done);
    }
    // One thread: it runs beside play, where it should take no more than a core.
    std::shared_future<std::shared_ptr<TileSet>> tiles =
        std::async(std::launch::async, [s] {
            return std::shared_ptr<TileSet>(BuildTiles(s, 1));
        }).share();
    g_prepared.push_back({s.size, s.cellSize, s.agentRadius, std::move(tiles)});
}

int NavSurfaceMesh::preparedCount() {
    std::lock_guard<std::mutex> lock(g_preparedMutex);
    return int(g_prepared.size());
}

std::unique_ptr<NavSurfaceMesh> NavSurfaceMesh::Build(const NavMeshSettings& s, std::string* error) {
    auto fail = [&](std::string message) -> std::unique_ptr<NavSurfaceMesh> {
        if (error) *error = std::move(message);
        return nullptr;
    };
    if (std::string why = RefusalOf(s); !why.empty()) return fail(why);

    auto m = std::make_unique<NavSurfaceMesh>();
    m->settings = s;
    const Grid g = GridOf(s);
    const int tilesX = g.tilesX, tilesZ = g.tilesZ;
    m->halfHeight = 1.0f;

    dtTileCacheParams tcp{};
    std::copy(g.orig, g.orig + 3, tcp.orig);
    tcp.cs = g.cs;
    tcp.ch = g.ch;
    tcp.width = kTileCells;
    tcp.height = kTileCells;
    tcp.walkableHeight = kAgentHeight;
    tcp.walkableRadius = s.agentRadius;
    tcp.walkableClimb = g.ch * float(g.walkableClimb);
    tcp.maxSimplificationError = 1.3f;
    tcp.maxTiles = tilesX * tilesZ * kMaxLayers;
    tcp.maxObstacles = kMaxObstacles;

    m->alloc = std::make_unique<dtTileCacheAlloc>();
    m->compressor = std::make_unique<RawCompressor>();
    m->process = std::make_unique<WalkableFlags>();
    m->cache = dtAllocTileCache();
    if (!m->cache ||
        dtStatusFailed(m->cache->init(&tcp, m->alloc.get(), m->compressor.get(), m->process.get())))
        return fail("the tile cache could not be set up");

    dtNavMeshParams nmp{};
    std::copy(g.orig, g.orig + 3, nmp.orig);
    nmp.tileWidth = float(kTileCells) * g.cs;
    nmp.tileHeight = float(kTileCells) * g.cs;
    const int tileBits = std::min(Log2(NextPow2(unsigned(tcp.maxTiles))), 14);
    nmp.maxTiles = 1 << tileBits;
    nmp.maxPolys = 1 << std::min(22 - tileBits, 14);
    m->mesh = dtAllocNavMesh();
    if (!m->mesh || dtStatusFailed(m->mesh->init(&nmp)))
        return fail("the navigation mesh could not be set up");

    std::shared_ptr<TileSet> set = TakePrepared(s);
    if (!set) set = BuildTiles(s, kMaxBuildThreads);
    const int tiles = tilesX * tilesZ;
    // The cache owns every layer it took (taken off the set); the set frees the others.
    std::string failed;
    for (int i = 0; i < tiles && failed.empty(); ++i) {
        TileSet::Tile& t = set->tiles[std::size_t(i)];
        const auto name = [&] { return Format("tile ({0}, {1}) failed to build", i % tilesX, i / tilesX); };
        if (!t.ok) failed = name();
        for (auto& [data, size] : t.layers) {
            if (!failed.empty()) break;
            if (dtStatusSucceed(m->cache->addTile(data, size, DT_COMPRESSEDTILE_FREE_DATA, nullptr)))
                data = nullptr;
            else
                failed = name();
        }
    }
    if (!failed.empty()) return fail(failed);
    for (int tz = 0; tz < tilesZ; ++tz)
        for (int tx = 0; tx < tilesX; ++tx)
            if (dtStatusFailed(m->cache->buildNavMeshTilesAt(tx, tz, m->mesh)))
                return fail(Format("tile ({0}, {1}) failed to become a mesh", tx, tz));

    m->query = dtAllocNavMeshQuery();
    if (!m->query || dtStatusFailed(m->query->init(m->mesh, kQueryNodes)))
        return fail("the mesh query failed");

    // The crowd's neighbour grid has cells of three times this radius and a query keeps the first 32
    // agents of the cells it touches: cells about one agent across keep that from missing touching ones.
    m->crowd = dtAllocCrowd();
    if (!m->crowd || !m->crowd->init(s.maxAgents, std::max(0.1f, s.agentRadius * 0.67f), m->mesh))
        return fail("the crowd could not be set up");
    // Cheap sampling: the avoidance is the main cost of a crowd step.
    dtObstacleAvoidanceParams avoid = *m->crowd->getObstacleAvoidanceParams(0);
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 1;
    m->crowd->setObstacleAvoidanceParams(0, &avoid);
    m->byIndex.assign(std::size_t(s.maxAgents), nullptr);
    return m;
}

// The height in local[1] is ignored. Misses are remembered like hits, ref may be null, and on
// false neither ref nor out is written.
bool NavSurfaceMesh::Nearest(const float* local, float reach, dtPolyRef* ref, float* out) const {
    NearestAnswer& a = nearest_;
    if (!a.valid || a.x != local[0] || a.z != local[2] || a.reach != reach) {
        const float center[3] = {local[0], 0.0f, local[2]};
        // The search area is a box of half-side reach, not a circle, so it extends further along
        // the diagonals.
        const float extents[3] = {reach, halfHeight, reach};
        dtPolyRef found = 0;
        // The query also reports success when the box holds no polygon, leaving the reference at
        // 0, hence the second test.
        a.found = dtStatusSucceed(query->findNearestPoly(center, extents, &filter, &found, a.out)) && found;
        a.ref = found;
        a.x = local[0];
        a.z = local[2];
        a.reach = reach;
        a.valid = true;
    }
    if (!a.found) return false;
    dtVcopy(out, a.out);
    if (ref) *ref = a.ref;
    return true;
}

}  // namespace engine
