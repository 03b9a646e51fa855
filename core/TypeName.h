#pragma once
// The run-time type names of the resources, the vocabulary of every typed
// fetch from the Repository. Each resource answers one of these texts (every
// effect answers "Modifier"); ResourceTypeName<T> binds the C++ type of the
// held object to its text, so a fetch can check both (Repository::aquire).
//
// A family that adds a resource type adds its specialization here (the 22
// texts are fixed; the classes are only forward-declared).
#include <string_view>

struct TypeName {
  static constexpr std::string_view KeytrackInt = "Keytrack<int>";
  static constexpr std::string_view KeytrackFloat = "Keytrack<float>";
  static constexpr std::string_view KeytrackVector2 = "Keytrack<Vector2>";
  static constexpr std::string_view KeytrackVector3 = "Keytrack<Vector3>";
  static constexpr std::string_view MoverInt = "Mover<int>";
  static constexpr std::string_view MoverFloat = "Mover<float>";
  static constexpr std::string_view MoverVector2 = "Mover<Vector2>";
  static constexpr std::string_view MoverVector3 = "Mover<Vector3>";
  static constexpr std::string_view LayerRle = "LayerRLE";
  static constexpr std::string_view Layer8bpp = "Layer8bpp";
  static constexpr std::string_view Layer32bpp = "Layer32bpp";
  static constexpr std::string_view Zbuffer = "Zbuffer";
  static constexpr std::string_view Palette = "Palette";
  static constexpr std::string_view Window = "Window";
  static constexpr std::string_view Material = "Material";
  static constexpr std::string_view Camera = "Camera";
  static constexpr std::string_view Directlight = "Directlight";
  static constexpr std::string_view Omnilight = "Omnilight";
  static constexpr std::string_view Spotlight = "Spotlight";
  static constexpr std::string_view Mesh = "Mesh";
  static constexpr std::string_view Isosurface = "Isosurface";
  static constexpr std::string_view Node = "Node";
  // Not in the table: the one name every effect answers.
  static constexpr std::string_view Modifier = "Modifier";
};

// The 22 names of the non-effect resources, in their table order.
inline constexpr std::string_view kTypeNameTable[] = {
    TypeName::KeytrackInt, TypeName::KeytrackFloat, TypeName::KeytrackVector2, TypeName::KeytrackVector3,
    TypeName::MoverInt,    TypeName::MoverFloat,    TypeName::MoverVector2,    TypeName::MoverVector3,
    TypeName::LayerRle,    TypeName::Layer8bpp,     TypeName::Layer32bpp,      TypeName::Zbuffer,
    TypeName::Palette,     TypeName::Window,        TypeName::Material,        TypeName::Camera,
    TypeName::Directlight, TypeName::Omnilight,     TypeName::Spotlight,       TypeName::Mesh,
    TypeName::Isosurface,  TypeName::Node,
};

struct Vector2;
struct Vector3;
template <class T> class Mover;
template <class T> class Keytrack;
class Modifier;
class Layer32bpp;
class Layer8bpp;
class LayerRle;
class Zbuffer;
class Palette;
class Window;
class Material;
class Camera;
class Directlight;
class Omnilight;
class Spotlight;
class Mesh;
class Isosurface;
class Node;

// ResourceTypeName<T>::value: the run-time type name of a resource holding a T.
// No primary definition: holding a type without a name does not compile.
template <class T> struct ResourceTypeName;

#define DEMOPLAYER_RESOURCE_TYPE_NAME(Type, text) \
  template <>                                     \
  struct ResourceTypeName<Type> {                 \
    static constexpr std::string_view value = text; \
  }
DEMOPLAYER_RESOURCE_TYPE_NAME(Keytrack<int>, TypeName::KeytrackInt);
DEMOPLAYER_RESOURCE_TYPE_NAME(Keytrack<float>, TypeName::KeytrackFloat);
DEMOPLAYER_RESOURCE_TYPE_NAME(Keytrack<Vector2>, TypeName::KeytrackVector2);
DEMOPLAYER_RESOURCE_TYPE_NAME(Keytrack<Vector3>, TypeName::KeytrackVector3);
DEMOPLAYER_RESOURCE_TYPE_NAME(Mover<int>, TypeName::MoverInt);
DEMOPLAYER_RESOURCE_TYPE_NAME(Mover<float>, TypeName::MoverFloat);
DEMOPLAYER_RESOURCE_TYPE_NAME(Mover<Vector2>, TypeName::MoverVector2);
DEMOPLAYER_RESOURCE_TYPE_NAME(Mover<Vector3>, TypeName::MoverVector3);
DEMOPLAYER_RESOURCE_TYPE_NAME(LayerRle, TypeName::LayerRle);
DEMOPLAYER_RESOURCE_TYPE_NAME(Layer8bpp, TypeName::Layer8bpp);
DEMOPLAYER_RESOURCE_TYPE_NAME(Layer32bpp, TypeName::Layer32bpp);
DEMOPLAYER_RESOURCE_TYPE_NAME(Zbuffer, TypeName::Zbuffer);
DEMOPLAYER_RESOURCE_TYPE_NAME(Palette, TypeName::Palette);
DEMOPLAYER_RESOURCE_TYPE_NAME(Window, TypeName::Window);
DEMOPLAYER_RESOURCE_TYPE_NAME(Material, TypeName::Material);
DEMOPLAYER_RESOURCE_TYPE_NAME(Camera, TypeName::Camera);
DEMOPLAYER_RESOURCE_TYPE_NAME(Directlight, TypeName::Directlight);
DEMOPLAYER_RESOURCE_TYPE_NAME(Omnilight, TypeName::Omnilight);
DEMOPLAYER_RESOURCE_TYPE_NAME(Spotlight, TypeName::Spotlight);
DEMOPLAYER_RESOURCE_TYPE_NAME(Mesh, TypeName::Mesh);
DEMOPLAYER_RESOURCE_TYPE_NAME(Isosurface, TypeName::Isosurface);
DEMOPLAYER_RESOURCE_TYPE_NAME(Node, TypeName::Node);
DEMOPLAYER_RESOURCE_TYPE_NAME(Modifier, TypeName::Modifier);
