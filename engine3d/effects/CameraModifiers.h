#pragma once
// The two effects that write a Camera.
//
// SetCameraTransformations: position and lookat as given; fov (12 to 120)
// and roll in degrees, turned into radians in double and stored as float.
//
// VertigoCamera: moves the camera by `intensity` along its line of sight and
// sets fov = 2 atan2(focus tan(fov / 2), focus + intensity) (in double), so a
// subject at distance `focus` keeps its size. It starts from the camera's
// current values each time. A camera with no line of sight (lookat equal to
// position), or whose new position or fov would not be finite, is left as it
// was. Every read comes before the first write, so a failing fetch changes
// nothing.
#include <span>
#include <string_view>

#include "core/Modifier.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "engine3d/scene/Camera.h"

class SetCameraTransformations final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "set the position,lookat,roll,fov of a Camera";
  static constexpr double kRadiansPerDegree = 0.017453292519943295;

  SetCameraTransformations();
  void execute(float value) override;

 private:
  SymbolParameter<Camera>& camera_;
  MoverParameter<Vector3>& position_;
  MoverParameter<Vector3>& lookat_;
  MoverParameter<float>& fov_;
  MoverParameter<float>& roll_;
};

class VertigoCamera final : public Modifier {
 public:
  static constexpr std::string_view kDescription =
      "modify the position and FOV of a camera (the shot of a music video where the singer keeps one size "
      "while the room behind stretches away)";

  VertigoCamera();
  void execute(float value) override;

 private:
  SymbolParameter<Camera>& camera_;
  MoverParameter<float>& intensity_;
  MoverParameter<float>& focus_;
};
