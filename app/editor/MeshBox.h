#pragma once
// The picking measure of renderers: the box each mesh of the renderer's library fills.
#include "app/editor/Editor.h"

namespace skycrowd::app {

/// Measured once per mesh from its triangles.
MeshBounds RendererMeshBounds();

}  // namespace skycrowd::app
