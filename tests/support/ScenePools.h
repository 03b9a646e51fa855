#pragma once
// The 3D engine's run-wide state for one test: the clipping pool and the
// polygon lists sized, the frame stamp and the renderers' shared state
// fresh; all of it reset again when the object goes.
#include "engine3d/objects/FrameStamp.h"
#include "engine3d/raster/PolygonBuffers.h"
#include "engine3d/scene/FustrumPool.h"
#include "engine3d/scene/ScenePlayerTypes.h"
#include "engine3d/scene/SceneRenderer.h"

class ScopedScenePools {
 public:
  ScopedScenePools(int maxPolys, int maxVerts, int maxEdges) {
    initFustrumPool(maxPolys, maxVerts, maxEdges);
    initPolygonLists(maxPolys, maxVerts, maxEdges);
    initZbufferList(maxPolys);
    resetShared();
  }
  ~ScopedScenePools() {
    resetFustrumPoolForTests();
    resetPolygonBuffersForTests();
    resetShared();
  }
  ScopedScenePools(const ScopedScenePools&) = delete;
  ScopedScenePools& operator=(const ScopedScenePools&) = delete;

 private:
  static void resetShared() {
    resetFrameStampForTests();
    resetSceneRenderersForTests();
    resetScenePlayerRampsForTests();
  }
};
