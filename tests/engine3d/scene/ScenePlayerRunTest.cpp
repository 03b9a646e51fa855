// Whole runs of the player binary with scene players in main.txt.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

TEST(ScenePlayerRun, WithoutACameraTheRunEndsWithTheRepositoryError) {
  ScopedDemoDir dir;
  const RunResult run = runScript(dir,
                                  "create Node root\n"
                                  "create ScenePlayerPainter32bpp scene { }\n"
                                  "play scene 0 10 0 1 0\n"
                                  "wait 1\n"
                                  "end\n");
  EXPECT_EQ(run.exitStatus, 1) << run.standardError;
  EXPECT_TRUE(logHasException("Repository::aquire: resource not found : camera"));
}

TEST(ScenePlayerRun, ADepthLayerSmallerThanTheScreenEndsTheRun) {
  // The small configuration's screen is 64 x 40. The depth layer is checked
  // right after it is fetched, before the camera (there is none here).
  ScopedDemoDir dir;
  const RunResult run = runScript(dir,
                                  "create Node root\n"
                                  "create Zbuffer zbuffer = 64 39\n"
                                  "create ScenePlayerZbuffer32bpp scene { }\n"
                                  "play scene 0 10 0 1 0\n"
                                  "wait 1\n"
                                  "end\n");
  EXPECT_EQ(run.exitStatus, 1) << run.standardError;
  EXPECT_TRUE(logHasException("wrong Layer dimensions when aquiring zbuffer"));
}
