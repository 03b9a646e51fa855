#pragma once
// The depth buffer the 3D engine draws through, and the resource that holds it.
//
// Zbuffer, the record: kind (2 for every script-made buffer), the depth layer
// of width x height 32-bit words, and the frame tag kept in the top byte of
// the words written in the current frame (0x00000000 .. 0x7F000000 in steps
// of 0x01000000; UpdateZbuffer steps it and clears the words at the wrap).
//
// ZbufferResource owns the depth layer and holds the record in place; `get`
// gives the record, through which the engine reads and writes all three fields.
#include <cstdint>
#include <memory>

#include "core/Resource.h"
#include "layers/surfaces/Layer32bpp.h"

class Zbuffer {
 public:
  static constexpr int32_t kScriptKind = 2;
  static constexpr uint32_t kFrameTagStep = 0x01000000;
  static constexpr uint32_t kLastFrameTag = 0x7F000000;

  explicit Zbuffer(Layer32bpp& depthLayer) : depth(depthLayer) {}

  int32_t kind = kScriptKind;
  Layer32bpp& depth;
  uint32_t frameTag = 0;
};

class ZbufferResource final : public ResourceOf<Zbuffer> {
 public:
  // A new width x height depth layer with every word 0, and tag 0. Throws
  // `error` for a bad size or an exhausted pool.
  ZbufferResource(int width, int height);
  Zbuffer& get() override { return record_; }

 private:
  std::unique_ptr<Layer32bpp> depth_;
  Zbuffer record_;
};
