#pragma once
// Mesh lighting: one light evaluated over a node's mesh, its intensities
// turned into colours through a 256-entry palette and written into the mesh
// itself (the polygon colour words, or the vertex colour attributes u, v, j
// that gouraud32bpp reads as red, green, blue). The light is placed in the
// mesh's own space once per call, from the world fields the last render left
// in the node (a node not rendered yet: those its first render will make). A
// node without a mesh is left alone.
#include <cstdint>

class Light;
class Node;
class Palette;

// The palette entry of intensity I: trunc(I * 254 + 1), low 8 bits (0 to 1
// give 1 to 255; anything else, not a number included, still picks an entry).
int32_t lightingIndex(float intensity);

// Per polygon, at its first corner with its normal: `set` writes the entry,
// otherwise each byte of the entry is added to the colour word's and held at
// 255, as the per-vertex add does.
void lightPolygons(Node& node, Light& light, const Palette& table, bool set);
// Per vertex, with its normal: `set` writes the entry's red, green, blue into
// u, v, j; otherwise each is added and held at 255.
void lightVertices(Node& node, Light& light, const Palette& table, bool set);
