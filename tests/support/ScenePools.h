#pragma once
// The run-wide state a scene player draws through, set up for one test and
// reset after it: the clipping pool, the polygon lists, the depth list, the
// frame stamp, the renderers and the players' colour ramps.
#include "engine3d/FrameStamp.h"
#include "engine3d/FustrumPool.h"
#include "engine3d/PolygonBuffers.h"
#include "engine3d/ScenePlayerTypes.h"
#include "engine3d/SceneRenderer.h"

class ScopedScenePools {
 public:
  ScopedScenePools(int polys, int verts, int edges) {
    initFustrumPool(polys, verts, edges);
    initPolygonLists(polys, verts, edges);
    initZbufferList(polys);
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
