/*
 * Connects isosurfaces to the script: one function creates the surface from its tokens, and two
 * modifiers rebuild it and give it texture coordinates. BuildIsosurface reads its parameters at
 * time t, places the shared primitives and polygonizes; EnvmapIsosurface then works on the
 * vertices that this left behind, so it has to run after the build. The primitives are shared by
 * the whole process, so each build places them anew before sampling the field.
 */
#include "engine3d/isosurfaces/IsosurfaceTypes.h"

#include <memory>
#include <ostream>

#include "core/EffectAllocator.h"
#include "core/Error.h"
#include "core/Tokenizer.h"
#include "engine3d/isosurfaces/IsoPrimitives.h"
#include "engine3d/objects/Material.h"

namespace {
// One orbit with the default speed, index step and radius serves all primitives; they differ only
// by path index.
constexpr IsoOrbit kOrbit{};

// The torus of ring radius 2 and tube radius 0.8.
constexpr float kTorusRing = 9.28f, kTorusAxial = 16.0f, kTorusConstant = 11.2896f, kTorusHalfRing = 4.64f;

std::unique_ptr<Resource> createIsosurface(Tokenizer& tokens) {
  tokens.expect("=");
  const int gridSize = tokens.readInt();
  const float cellSize = tokens.readFloat();
  // The lattice rejects bad sizes without knowing the script position, so the error is thrown
  // again with that position in front.
  try {
    return std::make_unique<ResourceOwner<Isosurface>>(std::make_unique<Isosurface>(gridSize, cellSize));
  } catch (const error& refused) {
    throw error(tokens.where() + ": " + refused.message);
  }
}

void documentIsosurface(std::ostream& out) { out << "implicit surface object\nsyntax: (int)grid_size (float)presision"; }
}  // namespace

BuildIsosurface::BuildIsosurface()
    : isosurface_(declare("isosurface", std::make_unique<SymbolParameter<Isosurface>>("default_symbol"))),
      isolevel_(declare("isolevel", std::make_unique<MoverParameter<float>>(0.15f))),
      material_(declare("material", std::make_unique<SymbolParameter<Material>>("default_symbol"))),
      balls_(declare("nbr_balls", std::make_unique<MoverParameter<int>>(0))),
      cubes_(declare("nbr_cubes", std::make_unique<MoverParameter<int>>(0))),
      tori_(declare("nbr_torii", std::make_unique<MoverParameter<int>>(0))) {
  // placeOnOrbits indexes the arrays and the primitive list without checks, so the counts must
  // respect these bounds. Together the maxima give 16 + 8 + 8 = 32, exactly kMaxPrimitives.
  balls_.min = 0;
  balls_.max = IsoPrimitiveArrays::kBalls;
  cubes_.min = 0;
  cubes_.max = IsoPrimitiveArrays::kCubes;
  tori_.min = 0;
  tori_.max = IsoPrimitiveArrays::kTori;
}

// Orbit positions serve as Euler angles too, taken from path numbers after those of the balls.
// With 3 balls, 2 cubes and 1 torus, cube 1 sits on path 1 and turns by path 4, and the torus sits
// on path 2 and turns by path 5. Changing the ball count therefore changes how cubes and tori
// turn, but not where they are.
void placeOnOrbits(Isosurface& surface, int balls, int cubes, int tori, float t) {
  IsoPrimitiveArrays& arrays = isoPrimitiveArrays();
  surface.primitiveCount = 0;
  for (int i = 0; i < balls; ++i) surface.primitives[surface.primitiveCount++] = &arrays.balls[i];
  for (int i = 0; i < cubes; ++i) surface.primitives[surface.primitiveCount++] = &arrays.cubes[i];
  for (int i = 0; i < tori; ++i) surface.primitives[surface.primitiveCount++] = &arrays.tori[i];

  for (int i = 0; i < balls; ++i) {
    IsoBall& ball = arrays.balls[i];
    ball.strength = 4.0f;
    ball.centre = kOrbit.orbit(i, t);
  }
  for (int i = 0; i < cubes; ++i) {
    IsoCube& cube = arrays.cubes[i];
    cube.strength = 1.0f;
    cube.centre = kOrbit.orbit(i, t);
    cube.turn(kOrbit.orbit(balls + i, t));
  }
  for (int i = 0; i < tori; ++i) {
    IsoTorus& torus = arrays.tori[i];
    torus.strength = 0.5f;
    torus.ring = kTorusRing;
    torus.axial = kTorusAxial;
    torus.constant = kTorusConstant;
    torus.halfRing = kTorusHalfRing;
    torus.centre = kOrbit.orbit(cubes + i, t);
    torus.turn(kOrbit.orbit(balls + cubes + i, t));
  }
}

void BuildIsosurface::execute(float t) {
  Isosurface& surface = isosurface_.get();
  const float isolevel = isolevel_.get(t);
  Material& material = material_.get();
  const int balls = balls_.get(t), cubes = cubes_.get(t), tori = tori_.get(t);
  // All parameters have been read by now, so an exception from one leaves the surface as it was.
  // The isolevel, material and primitives must be set before polygonize, which samples with them
  // and stores the material in each polygon.
  surface.isolevel = isolevel;
  surface.setMaterial(material_.symbol(), material);
  placeOnOrbits(surface, balls, cubes, tori, t);
  surface.polygonize();
}

EnvmapIsosurface::EnvmapIsosurface()
    : isosurface_(declare("isosurface", std::make_unique<SymbolParameter<Isosurface>>("default_symbol"))),
      rotation_(declare("rotation", std::make_unique<MoverParameter<Vector3>>(0.0f, 0.0f, 1.0f))),
      lightmap_(declare("modify_lightmap_ij", std::make_unique<BooleanParameter>(false))) {}

// Polygonizing writes only position and normal into a vertex, so a slot keeps the coordinates of
// its previous vertex until this runs again.
void EnvmapIsosurface::execute(float t) {
  Isosurface& surface = isosurface_.get();
  const Matrix3 turned = Matrix3::fromEuler(rotation_.get(t));
  if (lightmap_.value)
    surface.envmapLightmapUV(turned);
  else
    surface.envmapUV(turned);
}

namespace {
constexpr ResourceTypeEntry kIsosurfaceTypes[] = {
    {"Isosurface", &createIsosurface, &documentIsosurface},
    effectType<BuildIsosurface>("BuildIsosurface"),
    effectType<EnvmapIsosurface>("EnvmapIsosurface"),
};
}  // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const ResourceTypeEntry> isosurfaceResourceTypes() { return kIsosurfaceTypes; }
