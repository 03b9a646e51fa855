#pragma once
// What the clipping stage hands its finished frame to: at the flushes the
// Fustrum passes every pool polygon, then every pool edge, in pool order.
// The records are camera-space, clipped to the view volume (z >= near,
// |x| <= z, |y| <= z), with at most 8 corners per polygon and the repeat of
// corner 0 after the last; they stay valid until the next Fustrum::beginFrame.
// The projectors and polygon lists implement it; tests implement it to record.
#include "engine3d/objects/MeshRecords.h"

class PolygonCollector {
 public:
  // One clipped pool polygon, corners in drawing order.
  virtual void addPolygon(const MeshPolygon& polygon) = 0;
  // One clipped pool edge, ends in the edge's order.
  virtual void addLine(const MeshEdge& edge) = 0;
  virtual ~PolygonCollector() = default;
  // Empties the collected lists before a frame.
  virtual void reset() = 0;
};
