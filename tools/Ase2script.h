#pragma once
// Ase2script: converts an ASE scene into a script of the player's language.
// For every object, camera and omni light it writes the key-frame tracks as
// keytrack resources and a transformation effect that plays them, then the
// scene hierarchy of Nodes, a painter scene player and, inside a comment, the
// play lines of the scene. The meshes are named, not created. Every execution
// does the whole conversion; the time value is ignored.
//
// Names: N is objects_prefix followed by the record's scene name. So that the
// written names stay single script tokens, blanks, control bytes, the eleven
// delimiters, "#", "<" and ">" in either become "_", an empty N becomes "_",
// and an N one of whose script names (N itself, or N and a suffix such as
// "_instance", "_transform" or "_position_mover") is an earlier record's
// name, derived or not, or the scene's root and player names, gets "_2", "_3",
// ...; each change is logged. The scene file's name is written in the
// script's comments with "<", ">" and line breaks as "_". A scene without a
// camera gives the player a camera of the prefix's name ("_" with no prefix),
// and says so in the log, as it does for a scene that holds nothing.
//
// Output: written on disk in the demo folder (tools/ToolOutput.h), never the
// log, the scene itself nor another of the run's inputs. The scene is opened
// first, so a scene that cannot be opened leaves the output untouched, and the
// script is put in place only once whole, so a scene that fails to read leaves
// an earlier file as it was. Numbers are written as "%g" writes them, 6 digits.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/Modifier.h"
#include "core/ValueParameters.h"
#include "tools/AseScene.h"

class Ase2script final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "utility: write a script coresponding to the content of a ASE file";

  Ase2script();
  void execute(float value) override;

 private:
  StringParameter& aseFilename_;
  StringParameter& outFilename_;
  StringParameter& objectsPrefix_;
};

// The run's one set of scene tables, made at its first use.
AseSceneTables& aseSceneTables();

// The names the script gives the records: `prefix` as written (fixed to a
// token), then N of every object, camera and light in table order.
struct AseScriptNames {
  std::string prefix;
  std::vector<std::string> objects;
  std::vector<std::string> cameras;
  std::vector<std::string> lights;
  // The player's camera: the first camera's N, or the prefix alone.
  std::string playerCamera;
};
AseScriptNames makeAseScriptNames(const AseSceneTables& tables, const std::string& prefix);

// The comment block that heads the script (dated by the wall clock).
void writeAseScriptHeader(std::ostream& out, const std::string& aseFilename);
// Everything after the header, for the tables as read.
void writeAseScriptBody(std::ostream& out, const AseSceneTables& tables, const AseScriptNames& names,
                        const std::string& aseFilename);

// The block writers.
void writeVector3Keytrack(std::ostream& out, const std::string& name, const AseTrack<Vector3>& track);
void writeFloatKeytrack(std::ostream& out, const std::string& name, const AseTrack<float>& track);
void writeVector3Value(std::ostream& out, const std::string& name, const AseTrack<Vector3>& track);
void writeFloatValue(std::ostream& out, const std::string& name, const AseTrack<float>& track);
void writeNodeBlock(std::ostream& out, const std::string& name, const AseObject& object);
void writeCameraBlock(std::ostream& out, const std::string& name, const AseCamera& camera);
// Writes nothing for a light whose type is not exactly "Omni".
void writeLightBlock(std::ostream& out, const std::string& name, const AseLight& light);
void writeOmniLightBlock(std::ostream& out, const std::string& name, const AseLight& light);
