/*
 * Converts an ASE scene into a player script that moves, links and plays its objects, cameras and
 * lights. The run opens the scene, claims the output, reads the scene into shared tables, chooses
 * the script's names, writes the text and commits it last, so a failure on the way leaves an
 * existing output as it was. Names are settled before any block is written, because the blocks and
 * the closing scene definition refer to each other by name. The suffix lists used for choosing
 * names must therefore agree with what the block writers create.
 */
#include "tools/Ase2script.h"

#include <memory>
#include <set>

#include "core/CommandInterpreter.h"
#include "core/Error.h"
#include "core/InputFile.h"
#include "core/LogStream.h"
#include "core/OutputFile.h"
#include "core/Tokenizer.h"
#include "tools/GeneratedText.h"
#include "tools/ToolOutput.h"

namespace {
// Starts the messages of refused outputs, as in "Ase2script::execute: file name outside the demo
// folder : ../scene.txt".
constexpr const char* kWho = "Ase2script::execute";

// The scene being converted, one of the files no output replaces while it lives.
class KeptSceneFile {
 public:
  explicit KeptSceneFile(const std::string& name) { rememberOwnFile(kScene, name); }
  // Runs also when opening the output throws, so a refused output does not leave the scene
  // registered for later tools.
  ~KeptSceneFile() { rememberOwnFile(kScene, ""); }
  // A copy would clear the registration when it died, while the first object still counted on it.
  KeptSceneFile(const KeptSceneFile&) = delete;
  KeptSceneFile& operator=(const KeptSceneFile&) = delete;

 private:
  static constexpr const char* kScene = "the scene it reads";
};

// Parentheses matter here: with braces, 60 and '-' would be taken as two characters.
const std::string kDashes(60, '-');

// A name the Tokenizer reads back as one token: no blank, control byte,
// delimiter or comment mark.
bool breaksToken(unsigned char c) {
  // Bytes of 128 and above are not control bytes here and stay as they are, so accented or
  // multibyte names survive. The parameter must be unsigned for this, or they could compare as
  // less than a blank.
  if (c <= ' ' || c == 127) return true;
  switch (c) {
    case '{': case '}': case ',': case '=': case '"': case '[': case ']':
    case '(': case ')': case ':': case ';': case '#': case '<': case '>':
      return true;
    default:
      return false;
  }
}

// Replaces byte for byte, so the length stays the same: "My Box:1" becomes "My_Box_1". Two
// different names can become equal this way ("a b" and "a:b"), which is why the result still goes
// through NameBook.
std::string asToken(const std::string& text) {
  std::string token = text;
  for (char& c : token)
    if (breaksToken(static_cast<unsigned char>(c))) c = '_';
  if (token != text) logStream() << "Ase2script: name changed to a script token : " << text << " -> " << token << std::endl;
  return token;
}

// Gives each record its name N once. A record's script names are N and N
// followed by each of its suffixes; a record any of whose names is taken
// already gets N + "_2", "_3", ... (the first whose names are all free), so
// that no name of the script is created twice, nor stands for two things.
class NameBook {
 public:
  // writeAseScriptBody creates these two names itself. Reserving them first means an object called
  // "scene" becomes "scene_2" instead of clashing with the root node.
  explicit NameBook(const std::string& prefix) {
    used_.insert(prefix + "scene");
    used_.insert(prefix + "scene_player");
  }
  std::string give(std::string name, const std::vector<std::string>& suffixes = {}) {
    // Reached when the prefix and the record's own name are both empty.
    if (name.empty()) {
      name.push_back('_');  // not = "_", which makes gcc 12 warn falsely at -O3
      logStream() << "Ase2script: empty name written as : _" << std::endl;
    }
    std::string unique = name;
    // The suffixed names count too: if "Box_transform" is already used, a new object "Box" becomes
    // "Box_2", although "Box" itself is free. The number is put before the suffix, giving
    // "Box_2_transform". The loop ends because the set of used names is finite.
    for (int n = 2; taken(unique, suffixes); ++n) unique = name + "_" + std::to_string(n);
    if (unique != name) logStream() << "Ase2script: repeated name renamed : " << name << " -> " << unique << std::endl;
    // The plain name and all its suffixed forms are reserved together, so later records are tested
    // against everything this one will write.
    used_.insert(unique);
    for (const std::string& suffix : suffixes) used_.insert(unique + suffix);
    return unique;
  }

 private:
  bool taken(const std::string& name, const std::vector<std::string>& suffixes) const {
    if (used_.count(name)) return true;
    for (const std::string& suffix : suffixes)
      if (used_.count(name + suffix)) return true;
    return false;
  }
  std::set<std::string> used_;
};

// The suffixes of the names a block writes besides N, as the block writers
// below write them: a track of two keys or more is a keytrack, and the mover
// that plays it where the block has a parameter for it.
template <class T>
void addTrackSuffixes(std::vector<std::string>& suffixes, const char* suffix, const AseTrack<T>& track, bool played) {
  // The same limit as in writeKeytrack and writeValue; the three must change together. A played
  // position track of two keys adds "_position" and "_position_mover", while one of a single key
  // adds nothing, as its value is written in place.
  if (track.count < 2) return;
  suffixes.push_back(suffix);
  if (played) suffixes.push_back(std::string(suffix) + "_mover");
}

// Covers what writeNodeBlock creates and also the "_instance" node, which writeAseScriptBody
// creates later. A new create line in either place needs its suffix here, or its name could be
// taken by another record.
std::vector<std::string> objectSuffixes(const AseObject& object) {
  std::vector<std::string> suffixes = {"_instance", "_transform"};
  addTrackSuffixes(suffixes, "_position", object.position, true);
  addTrackSuffixes(suffixes, "_rotation", object.rotation, true);
  addTrackSuffixes(suffixes, "_scale", object.scale, true);
  return suffixes;
}

std::vector<std::string> cameraSuffixes(const AseCamera& camera) {
  std::vector<std::string> suffixes = {"_transform"};
  addTrackSuffixes(suffixes, "_position", camera.position, true);
  addTrackSuffixes(suffixes, "_lookat", camera.lookat, true);
  addTrackSuffixes(suffixes, "_fov", camera.fov, true);
  // No mover for the roll: writeCameraBlock writes the keytrack but gives the block a constant
  // roll.
  addTrackSuffixes(suffixes, "_roll", camera.roll, false);
  return suffixes;
}

std::vector<std::string> lightSuffixes(const AseLight& light) {
  std::vector<std::string> suffixes;
  // Must make the same choice as writeLightBlock. Such a light still takes its plain name in
  // NameBook.
  if (light.type != "Omni") return suffixes;  // its block writes nothing
  suffixes.push_back("_transform");
  addTrackSuffixes(suffixes, "_position", light.position, true);
  // The color keytrack is written, but the light block has no color line and so no mover.
  addTrackSuffixes(suffixes, "_color", light.color, false);
  return suffixes;
}

void writeClosingLines(std::ostream& out) {
  out << "}" << std::endl << std::endl << std::endl;
  out << "# " << kDashes << std::endl << std::endl;
}

// Writes a track of two keys or more as a resource of its own, and nothing for a shorter one. The
// key count goes first and the last key closes both brackets: keys at frames 0 and 10 give "{ 2,
// [", then "{ 0, value },", then "{ 10, value } ] }".
template <class T>
void writeKeytrack(std::ostream& out, const char* type, const std::string& name, const AseTrack<T>& track) {
  if (track.count < 2) return;
  out << "create " << type << " " << name << " = { " << track.count << ", [" << std::endl;
  for (int i = 0; i < track.count; ++i) {
    out << "{ " << track.frames[i] << ", " << track.values[i] << " }";
    out << (i + 1 < track.count ? "," : " ] }") << std::endl;
  }
  out << std::endl;
}

// Completes a parameter line whose left side the caller has already written. With two keys or more
// it makes a mover that refers to the keytrack by name, so the caller must pass the same name to
// writeKeytrack. Otherwise it writes the first value as a constant; values[0] is read even when
// the count is 0, so it must exist.
template <class T>
void writeValue(std::ostream& out, const char* moverType, const std::string& name, const AseTrack<T>& track) {
  if (track.count < 2)
    out << "const " << track.values[0];
  else
    out << "create " << moverType << " " << name << "_mover = keytrack [linear, " << name << ", 1]";
  out << std::endl;
}
}  // namespace

// The defaults let a script run the tool with an empty parameter block. The members are what
// declare returns for each parameter, and execute reads their values at the time it runs.
Ase2script::Ase2script()
    : aseFilename_(declare("ase_filename", std::make_unique<StringParameter>("scene.ase"))),
      outFilename_(declare("out_filename", std::make_unique<StringParameter>("scene.txt"))),
      objectsPrefix_(declare("objects_prefix", std::make_unique<StringParameter>(""))) {}

// One set of tables for the whole program, made on the first call and kept until exit. Each
// execute reads its scene into the same tables, so a reference to them does not preserve an
// earlier scene.
AseSceneTables& aseSceneTables() {
  static std::unique_ptr<AseSceneTables> tables = std::make_unique<AseSceneTables>();
  return *tables;
}

void Ase2script::execute(float) {
  const std::string aseFilename = aseFilename_.value;
  const std::string outFilename = outFilename_.value;
  const std::string prefix = objectsPrefix_.value;
  Tokenizer scene(aseFilename);  // a scene that cannot be opened stops here, before the output is touched
  // Comes after the scene is opened, so when both names are wrong the error is about the scene.
  requireToolOutputName(outFilename, kWho);
  // The registration is needed just while ToolOutput's constructor checks the name, so the lambda
  // limits it to that. The output is built directly in the caller's variable, and the scene is
  // unregistered as the lambda returns. In archive mode the scene is not a file on disk, so an
  // empty name is given and a disk file of that name may be written.
  ToolOutput out = [&] {
    // The scene on disk is kept from the output by file identity, whatever name reaches it.
    KeptSceneFile kept(InputFile::archiveMode() ? std::string() : aseFilename);
    return ToolOutput(outFilename, kWho);
  }();
  if (commentSafe(aseFilename) != aseFilename)
    logStream() << "Ase2script: the scene file's name is written in the script's comments as : "
                << commentSafe(aseFilename) << std::endl;
  // Written before the scene is read. Should the reading throw, the output is dropped uncommitted
  // and this header goes with it.
  writeAseScriptHeader(out.stream(), aseFilename);
  AseSceneTables& tables = aseSceneTables();
  readAseScene(aseFilename, tables);
  // An empty scene is logged but not refused: the script still gets its root node, player and
  // camera.
  if (tables.objectCount == 0 && tables.cameraCount == 0 && tables.lightCount == 0)
    logStream() << "Ase2script: the scene holds no object, camera or light : " << aseFilename << std::endl;
  const AseScriptNames names = makeAseScriptNames(tables, prefix);
  writeAseScriptBody(out.stream(), tables, names, aseFilename);
  // From here on the output is in place. The check below can log a warning but does not undo the
  // script.
  out.commit();
  // The play block's lines, uncommented, must fit the interpreter's live entries.
  const size_t playLines = names.objects.size() + names.cameras.size() + 1;
  // One line for each object and camera, plus one for the scene player: 3 objects and 1 camera
  // make 5. Lights are not counted, as the play block has no line for them.
  if (playLines > static_cast<size_t>(CommandInterpreter::kMaxEntries))
    logStream() << kWho << ": the play block of " << outFilename << " has " << playLines
                << " play lines, more than the " << CommandInterpreter::kMaxEntries
                << " live play entries a script may hold" << std::endl;
}

// Each list has one name per table entry in the same order, so names.objects[i] belongs to
// tables.objects[i]; the body writer relies on this. Objects choose first, then cameras, then
// lights: a camera that shares an object's name is the one renamed.
AseScriptNames makeAseScriptNames(const AseSceneTables& tables, const std::string& prefix) {
  AseScriptNames names;
  names.prefix = asToken(prefix);
  NameBook book(names.prefix);
  for (int i = 0; i < tables.objectCount; ++i)
    names.objects.push_back(book.give(names.prefix + asToken(tables.objects[i].name), objectSuffixes(tables.objects[i])));
  for (int i = 0; i < tables.cameraCount; ++i)
    names.cameras.push_back(book.give(names.prefix + asToken(tables.cameras[i].name), cameraSuffixes(tables.cameras[i])));
  for (int i = 0; i < tables.lightCount; ++i)
    names.lights.push_back(book.give(names.prefix + asToken(tables.lights[i].name), lightSuffixes(tables.lights[i])));
  // The scene player needs a camera even if the scene has none. The bare prefix serves as its
  // name, or "_" without a prefix, and it still goes through the book, since a record may already
  // have that name.
  if (names.cameras.empty()) {
    names.playerCamera = book.give(names.prefix.empty() ? std::string(1, '_') : names.prefix);
    logStream() << "Ase2script: the scene has no camera; the script's camera is named : " << names.playerCamera
                << std::endl;
  } else {
    names.playerCamera = names.cameras.front();
  }
  return names;
}

// Flushed at once, so the header leaves the stream's buffer before the scene is read.
void writeAseScriptHeader(std::ostream& out, const std::string& aseFilename) {
  writeGeneratedHeader(out, "Generated script from the ASE file : " + commentSafe(aseFilename));
  out.flush();
}

// The four functions from here on fix the script type that goes with each value type: keytracks
// are KeytrackVector3 or KeytrackFloat, and their movers Vector3 or Float.
void writeVector3Keytrack(std::ostream& out, const std::string& name, const AseTrack<Vector3>& track) {
  writeKeytrack(out, "KeytrackVector3", name, track);
}

void writeFloatKeytrack(std::ostream& out, const std::string& name, const AseTrack<float>& track) {
  writeKeytrack(out, "KeytrackFloat", name, track);
}

void writeVector3Value(std::ostream& out, const std::string& name, const AseTrack<Vector3>& track) {
  writeValue(out, "Vector3", name, track);
}

void writeFloatValue(std::ostream& out, const std::string& name, const AseTrack<float>& track) {
  writeValue(out, "Float", name, track);
}

// The keytracks are written before the block opens, so its mover lines can name them. The suffixes
// passed to the keytrack and value writers must match in pairs. The node it moves is created
// further down the script by writeAseScriptBody.
void writeNodeBlock(std::ostream& out, const std::string& name, const AseObject& object) {
  writeVector3Keytrack(out, name + "_position", object.position);
  writeVector3Keytrack(out, name + "_rotation", object.rotation);
  writeVector3Keytrack(out, name + "_scale", object.scale);
  out << "create SetNodeTransformations " << name << "_transform {" << std::endl;
  out << "\tnode = " << name << "_instance" << std::endl;
  out << "\tposition = ";
  writeVector3Value(out, name + "_position", object.position);
  out << "\trotation = ";
  writeVector3Value(out, name + "_rotation", object.rotation);
  out << "\tscale = ";
  writeVector3Value(out, name + "_scale", object.scale);
  writeClosingLines(out);
}

void writeCameraBlock(std::ostream& out, const std::string& name, const AseCamera& camera) {
  writeVector3Keytrack(out, name + "_position", camera.position);
  writeVector3Keytrack(out, name + "_lookat", camera.lookat);
  writeFloatKeytrack(out, name + "_fov", camera.fov);
  writeFloatKeytrack(out, name + "_roll", camera.roll);
  out << "create SetCameraTransformations " << name << "_transform {" << std::endl;
  out << "\tcamera = " << name << std::endl;
  out << "\tposition = ";
  writeVector3Value(out, name + "_position", camera.position);
  out << "\tlookat = ";
  writeVector3Value(out, name + "_lookat", camera.lookat);
  out << "\tfov = ";
  writeFloatValue(out, name + "_fov", camera.fov);
  // Constant whatever the scene's roll track holds; that track goes into the script as a keytrack
  // alone.
  out << "\troll = const 180" << std::endl;
  writeClosingLines(out);
}

void writeLightBlock(std::ostream& out, const std::string& name, const AseLight& light) {
  if (light.type == "Omni") writeOmniLightBlock(out, name, light);
}

void writeOmniLightBlock(std::ostream& out, const std::string& name, const AseLight& light) {
  writeVector3Keytrack(out, name + "_position", light.position);
  writeVector3Keytrack(out, name + "_color", light.color);
  out << "create SetLightTransformations " << name << "_transform {" << std::endl;
  out << "\ttype = \"omnilight\"" << std::endl;
  // The light is created inside its own block, so the body has no separate create line for it.
  out << "\tomnilight = create Omnilight " << name << std::endl;
  out << "\tposition = ";
  writeVector3Value(out, name + "_position", light.position);
  writeClosingLines(out);
}

// The names must come from makeAseScriptNames for these same tables, as both are read by the same
// index. The root node is created before the links that name it, and the player after them.
void writeAseScriptBody(std::ostream& out, const AseSceneTables& tables, const AseScriptNames& names,
                        const std::string& aseFilename) {
  const std::string& prefix = names.prefix;
  for (int i = 0; i < tables.objectCount; ++i) writeNodeBlock(out, names.objects[i], tables.objects[i]);
  for (int i = 0; i < tables.cameraCount; ++i) writeCameraBlock(out, names.cameras[i], tables.cameras[i]);
  for (int i = 0; i < tables.lightCount; ++i) writeLightBlock(out, names.lights[i], tables.lights[i]);

  out << std::endl << std::endl << "# " << kDashes << std::endl << std::endl << std::endl;

  out << "# finally our scene hiearchy definition:" << std::endl;
  out << "create Node " << prefix << "scene" << std::endl << std::endl;
  out << "# link the Meshs to the scene:" << std::endl;
  for (const std::string& name : names.objects) {
    out << "create Node " << name << "_instance" << std::endl;
    // The mesh has the object's plain name and is referred to here but not created, so the script
    // using this text must supply a mesh of that name.
    out << "execute LinkMeshToNode { node = " << name << "_instance mesh = " << name << " }" << std::endl;
    out << "execute LinkNodeToNode { parent = " << prefix << "scene node = " << name << "_instance }" << std::endl;
  }
  out << std::endl << std::endl << "# link the Lights to the scene:" << std::endl << std::endl << std::endl;

  out << "create ScenePlayerPainter32bpp " << prefix << "scene_player {" << std::endl;
  out << "\troot = " << prefix << "scene" << std::endl;
  // The first camera's name, or the stand-alone one chosen for a scene without cameras.
  out << "\tcamera = create Camera " << names.playerCamera << std::endl;
  out << "}" << std::endl << std::endl;

  out << "# this comment block give the code wich play the scene as in max:" << std::endl;
  // The play lines stand inside a block comment, so they do nothing until uncommented. Transforms
  // are listed before the scene player, and the number of lines must stay equal to the count
  // execute checks.
  out << "<" << std::endl;
  for (const std::string& name : names.objects) out << "play " << name << "_transform 0 999999 0 1 1" << std::endl;
  for (const std::string& name : names.cameras) out << "play " << name << "_transform 0 999999 0 1 1" << std::endl;
  out << "play " << prefix << "scene_player 0 999999 0 1 1" << std::endl;
  out << ">" << std::endl << std::endl << std::endl;
  out << "# end of conversion from " << commentSafe(aseFilename) << std::endl << std::endl;
  out << "wait 999999" << std::endl;
}
