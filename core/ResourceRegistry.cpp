/*
 * Walks the rows of the family tables in one fixed keyword order and hands each to the Repository,
 * wrapped in a TableAllocator. For distinct keywords the order comes from kRegistrationOrder
 * alone, so neither the order of the families nor that of the rows inside them matters. A row
 * whose keyword the list lacks is noticed only after the walk, by comparing counts.
 */
#include "core/ResourceRegistry.h"

#include <memory>
#include <string>

#include "core/Error.h"
#include "core/Repository.h"

// An initializer longer than kScriptTypeCount does not compile, but a shorter one leaves empty
// keywords at the end without any message, so the constant and the list change together. A keyword
// listed twice would have its rows visited twice.
const std::string_view kRegistrationOrder[kScriptTypeCount] = {
    // core
    "Interpreter",
    // sound
    "VolumeFader", "ModulePlayer", "Mp3Player",
    // layers
    "Layer32bpp", "Layer8bpp", "LayerRle", "Zbuffer", "Palette", "Window", "SetWindow",
    // engine3d
    "Material", "SetMaterial", "AnimateTexture32bpp", "Mesh", "SetMeshColor", "SetMeshVerticesIntensity",
    "Isosurface", "BuildIsosurface", "EnvmapIsosurface", "MeshMorpher", "MeshBlobbyfier", "MeshSpherifier",
    "MeshDelayer", "MeshDisplacer", "MeshTextureScrolling", "EnvmapMesh", "Directlight", "Omnilight",
    "Spotlight", "SetLightTransformations", "LightMesh32bpp", "Camera", "SetCameraTransformations",
    "VertigoCamera", "Node", "SetNodeTransformations", "LinkNodeToNode", "UnlinkNode", "LinkMeshToNode",
    "LinkIsosurfaceToNode", "SetNodeDrawmode", "ScenePlayerPainter32bpp", "ScenePlayerZbuffer32bpp",
    "Lensflare32bpp", "UpdateZbuffer", "FogZbuffer32bpp", "Zbuffer2Alphamap",
    // tools
    "Ase2script", "OptimizeMesh", "DumpMsh", "DumpRle",
    // animation
    "KeytrackInt", "KeytrackFloat", "KeytrackVector2", "KeytrackVector3", "Integer", "Float", "Vector2",
    "Vector3",
    // layers
    "FillColor32bpp", "FillLayer32bpp", "FillBitmapLayer32bpp", "FillAlphachannel32bpp",
    "CopyAlphachannel32bpp", "CombineLayer32bpp", "FillBlendedLayer32bpp", "MaskLayer32bpp",
    "ColorMaskLayer32bpp", "PutSprite32bpp", "PutSpriteAlpha32bpp", "PutString32bpp", "ScaleDown32bpp",
    "Crop32bpp", "Billboard32bpp", "FillColor8bpp", "FillLayer8bpp", "ScaleDown8bpp", "PutSpriteRle32bpp",
    "BlendSpriteRle32bpp", "BlendPalettes", "RotatePalette", "SetPaletteAlpha", "SetPaletteAlphagradient",
    // effects2d
    "ShadingLut", "ShadingLutPalette", "AlphaLut", "OffsetsTube", "OffsetsCouloir", "OffsetsRosace",
    "OffsetsSines", "OffsetsDrawing", "DynamicOffsets", "Remapping32bpp", "Tunnel32bpp", "Tunnel8bpp",
    "TunnelLighted32bpp", "Rotozoom32bpp", "Disto32bpp", "Disto8bpp", "Circle32bpp", "DashedCircle32bpp",
    "Disc32bpp", "Corona32bpp", "Radialblur32bpp", "Linearblur32bpp", "KelvaneDither32bpp",
    "Antialiasing32bpp", "BrantleBands32bpp", "OstrulTreshold32bpp", "CanalPlus32bpp", "NoiseLines32bpp",
    "NoiseTvoff32bpp", "KernelBlurFilter32bpp", "FuzzifyFilter32bpp", "EcouleImage32bpp",
    "ParticleBlurFilter32bpp", "CanalPlusFilter32bpp", "HighlightFilter32bpp", "PixelizeFilter32bpp",
    "ColorFilter32bpp", "PatternTransition32bpp", "Corners32bpp", "BigDiscs32bpp", "DynamicSystem32bpp",
    "VorstTunnel32bpp", "QuenbyFire8bpp", "BumpLightmap8bpp",
};

void forEachResourceTypeInOrder(std::span<const FamilyTable> families,
                                const std::function<void(const ResourceTypeEntry&)>& visit) {
  size_t visited = 0;
  for (std::string_view keyword : kRegistrationOrder) {
    for (FamilyTable table : families) {
      // The scan does not stop at a match: two rows with the same keyword are both visited, and
      // registerResource then throws for the second.
      for (const ResourceTypeEntry& entry : table()) {
        if (entry.keyword != keyword) continue;
        visit(entry);
        ++visited;
      }
    }
  }
  // Keywords that no family provides are passed over silently; only rows are counted. With 5 rows,
  // one of them unknown, visited is 4 and the search below names the unknown one. The 4 others
  // have been visited by then, so a registration that throws here leaves them registered.
  size_t rows = 0;
  for (FamilyTable table : families) rows += table().size();
  if (visited == rows) return;
  for (FamilyTable table : families) {
    for (const ResourceTypeEntry& entry : table()) {
      bool known = false;
      for (std::string_view keyword : kRegistrationOrder) known = known || keyword == entry.keyword;
      if (!known)
        throw error("registerAllResources: type not in the registration order : " + std::string(entry.keyword));
    }
  }
}

void registerResourceTypes(std::span<const FamilyTable> families) {
  Repository& types = Repository::instance();
  forEachResourceTypeInOrder(families, [&types](const ResourceTypeEntry& entry) {
    // The allocator keeps its own copy of the row.
    types.registerResource(entry.keyword, std::make_unique<TableAllocator>(entry));
  });
}
