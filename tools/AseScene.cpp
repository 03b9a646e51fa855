/*
 * Fills the scene tables from the text of an ASE export in four scans, then logs the track sizes.
 * The name scan creates the records; the track scans find them again only by counting start lines,
 * so the scans must agree on what starts a record. Each track scan is a small state machine: a
 * start line closes the current record and opens the next, while a block of another kind closes it
 * and mutes the scan until the next start line. Closing a record turns a lone static transform
 * into a one-key track.
 */
#include "tools/AseScene.h"

#include <ostream>

#include "core/Error.h"
#include "core/ErrorContext.h"
#include "core/LogStream.h"
#include "core/Tokenizer.h"

namespace {
// Restores the same defaults as the member initialisers, so a reused record whose block has no
// "*NODE_PARENT" line still ends up under "root".
void clearNames(std::string& parent, std::string& name) {
  parent = "root";
  name.clear();
}
}  // namespace

void AseSceneTables::reset() {
  for (int i = 0; i < objectCount; ++i) {
    AseObject& o = objects[i];
    clearNames(o.parent, o.name);
    // clear() wipes slot 0 even at count 0. This matters after a failed reading, when a static
    // transform may sit in a record that was never closed.
    o.position.clear();
    o.rotation.clear();
    o.scale.clear();
  }
  for (int i = 0; i < cameraCount; ++i) {
    AseCamera& c = cameras[i];
    clearNames(c.parent, c.name);
    c.position.clear();
    c.fov.clear();
    c.lookat.clear();
    c.roll.clear();
  }
  for (int i = 0; i < lightCount; ++i) {
    AseLight& l = lights[i];
    clearNames(l.parent, l.name);
    l.type.clear();
    l.position.clear();
    l.lookat.clear();
    l.roll.clear();
    l.fov.clear();
    l.color.clear();
    l.radius.clear();
  }
  // The counts drop last because the loops above use them to find the filled records.
  objectCount = cameraCount = lightCount = 0;
}

namespace {
constexpr double kRadiansToDegrees = 57.29577951308232;

std::string readWord(Tokenizer& tokens) {
  tokens.nextToken();
  // A light type missing at the end of the text raises an error here instead of being stored as an
  // empty word.
  if (tokens.atEnd()) throw error(tokens.where() + ": expecting a word, the token was 'end of file'");
  return tokens.token();
}

// The Tokenizer's expect message, for a token already read.
[[noreturn]] void throwExpected(const Tokenizer& tokens, const std::string& text) {
  throw error(tokens.where() + ": expected token is '" + text + "' the token was '" + tokens.tokenText() + "'");
}

std::string readQuotedName(Tokenizer& tokens) { return tokens.readQuotedName(); }

// Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return, so passQuotedText
// also crosses line ends while it looks for a quote.
bool isBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// True when the next token is a quoted text, which is then read raw (comment
// marks inside it are part of it); false with nothing read otherwise.
bool passQuotedText(Tokenizer& tokens) {
  while (tokens.good() && isBlank(tokens.currentChar())) tokens.readChar();
  if (!tokens.good() || tokens.currentChar() != '"') return false;
  tokens.readQuotedName();
  return true;
}

// A position or scale triple a, b, c as (a, c, b).
Vector3 readPositionTriple(Tokenizer& tokens) {
  // The reads are separate statements so that they follow the file's order; placed directly in the
  // swapped result they would fill the wrong axes. "1 2 3" gives (1, 3, 2).
  const float a = tokens.readFloat();
  const float b = tokens.readFloat();
  const float c = tokens.readFloat();
  return {a, c, b};
}

// A rotation axis a, b, c as (b, c, a).
Vector3 readAxisTriple(Tokenizer& tokens) {
  // This is a rotation of the three places, not the swap used for positions: "1 2 3" gives (2, 3,
  // 1).
  const float a = tokens.readFloat();
  const float b = tokens.readFloat();
  const float c = tokens.readFloat();
  return {b, c, a};
}

template <class T>
void appendKey(const Tokenizer& tokens, AseTrack<T>& track, int frame, const T& value, const char* trackName,
               const std::string& recordName) {
  // The test comes before the write, so the last usable slot is 511 and a further key raises an
  // error without touching the track. At count 0 the key lands in slot 0, over any static value
  // there.
  if (track.count >= kAseMaxKeys)
    throw error(tokens.where() + ": readAseScene: more than " + std::to_string(kAseMaxKeys) + " keys in the " +
                trackName + " track of : " + recordName);
  track.values[track.count] = value;
  track.frames[track.count] = frame;
  ++track.count;
}

template <class T>
void giveSingleKey(AseTrack<T>& track) {
  // Only the count changes: slot 0 keeps the static value, or zero when the file gave none, and
  // its frame is still 0 from the reset. A track that already has keys is left alone.
  if (track.count == 0) track.count = 1;
}

// Lines that start a block of another kind; the track passes close their
// current record there and pass over the block.
bool isForeignBlock(const std::string& key) {
  return key == "*MATERIAL_LIST" || key == "*SHAPEOBJECT" || key == "*GROUP";
}

// To the start of the next line, as Tokenizer::skipLine, but a quoted text
// on the way is read raw, so that a "<" or "#" in a name the pass does not
// read cannot open a comment that swallows the lines after it. False at the
// end of the text.
bool skipSceneLine(Tokenizer& tokens) {
  for (;;) {
    if (!tokens.good()) return false;
    const char c = tokens.currentChar();
    if (c == '\n') return tokens.readChar();
    if (c == '"') {
      // The loop goes on after the closing quote, because the rest of the line still has to be
      // passed over.
      tokens.readQuotedName();
    } else if (!tokens.readChar()) {
      return false;
    }
  }
}

// One pass over the file: the first line unexamined, then the first token of
// every further line, handed to `act` (which may read on), then a skip to
// the next line.
template <class Act>
void scanLines(const std::string& fileName, Act act) {
  // Every scan opens its own Tokenizer and so starts again from the top of the file.
  Tokenizer tokens(fileName);
  readNotingQuotedText(tokens, [&] {
    if (!skipSceneLine(tokens)) return;
    for (;;) {
      const std::string key = tokens.readToken();
      if (tokens.atEnd()) return;
      // The skip that follows starts wherever `act` stopped reading, which may be some lines
      // further down. After a start line, readNames has already consumed the "*NODE_NAME" on the
      // way, so only the remainder of that later line is skipped.
      act(tokens, key);
      if (!skipSceneLine(tokens)) return;
    }
  });
}

// Where a helper's record starts: "*HELPEROBJECT" as exporters write it, or
// "*HELPER_CLASS {". A "*HELPER_CLASS" followed by its quoted class inside a
// helper block starts nothing. Reads the token after "*HELPER_CLASS".
bool startsHelperRecord(Tokenizer& tokens, const std::string& key) {
  if (key == "*HELPEROBJECT") return true;
  // passQuotedText consumes the class name, so the caller goes on with a key that none of its
  // later branches handle. What counts as a start here must match readNames, or tracks would go to
  // the wrong records.
  if (key != "*HELPER_CLASS" || passQuotedText(tokens)) return false;
  tokens.nextToken();
  return tokens.isToken("{") && !tokens.atEnd();
}

template <class Record>
Record& nextRecord(const Tokenizer& tokens, Record* table, int& count, int capacity, const char* what,
                   const std::string& name) {
  if (count >= capacity)
    throw error(tokens.where() + ": readAseScene: more than " + std::to_string(capacity) + " " + what +
                " in the scene : " + name);
  // The count rises together with the hand-out, so file order is table order, which advance()
  // relies on. Equal names are not merged; each start line gets its own record.
  Record& record = table[count++];
  record.name = name;
  return record;
}

void readNames(const std::string& fileName, AseSceneTables& tables) {
  scanLines(fileName, [&](Tokenizer& tokens, const std::string& key) {
    const bool object = key == "*GEOMOBJECT" || key == "*HELPEROBJECT";
    if (key == "*HELPER_CLASS") {
      if (passQuotedText(tokens)) return;  // the class of a helper block
      tokens.nextToken();
      if (!tokens.isToken("{") || tokens.atEnd()) throwExpected(tokens, "{");
    } else if (object || key == "*CAMERAOBJECT" || key == "*LIGHTOBJECT") {
      tokens.expect("{");
    } else {
      return;
    }
    // The name has to be the first entry of the block. Other "*NODE_NAME" lines are ignored,
    // because the scan only reads a name straight after a start line.
    tokens.expect("*NODE_NAME");
    const std::string name = readQuotedName(tokens);
    if (key == "*CAMERAOBJECT") {
      nextRecord(tokens, tables.cameras, tables.cameraCount, AseSceneTables::kMaxCameras, "cameras", name);
    } else if (key == "*LIGHTOBJECT") {
      // The type must follow the name directly, and it is read before the record is added, so a
      // light without one raises an error and leaves the count unchanged.
      tokens.expect("*LIGHT_TYPE");
      const std::string type = readWord(tokens);
      nextRecord(tokens, tables.lights, tables.lightCount, AseSceneTables::kMaxLights, "lights", name).type = type;
    } else {
      nextRecord(tokens, tables.objects, tables.objectCount, AseSceneTables::kMaxObjects, "objects", name);
    }
  });
}

// The record that the pass's next start line opens: the next one that the
// name pass found, or none when the pass finds more starts than it did.
template <class Record>
Record* advance(Record* table, int filled, int& next) {
  Record* record = next < filled ? &table[next] : nullptr;
  // The position moves on even when no record is left, so surplus start lines keep yielding null
  // and their tracks are ignored.
  ++next;
  return record;
}

void closeObject(AseObject* object) {
  // Null is normal here: nothing is open before the first start line, inside a foreign block, or
  // for a surplus record.
  if (!object) return;
  giveSingleKey(object->position);
  giveSingleKey(object->rotation);
  giveSingleKey(object->scale);
}

void readRotationKey(Tokenizer& tokens, AseObject& object) {
  const int frame = tokens.readInt();
  const Vector3 axis = readAxisTriple(tokens);
  const float angle = tokens.readFloat();
  AseTrack<Vector3>& track = object.rotation;
  // The file's rotation keys are treated as steps relative to the key before, and the track stores
  // their running sum as axis times angle. Two keys about the file axis 0 0 1 with angles 0.5 and
  // 0.25 are stored as (0, 0.5, 0) and (0, 0.75, 0).
  Vector3 value = axis * angle;
  // At count 0 nothing is added, so the static rotation in slot 0 does not leak into the sum; the
  // first key replaces it.
  if (track.count > 0) value += track.values[track.count - 1];
  appendKey(tokens, track, frame, value, "rotation", object.name);
}

void readObjectTracks(const std::string& fileName, AseSceneTables& tables) {
  AseObject* current = nullptr;
  int next = 0;
  bool skipping = false;
  scanLines(fileName, [&](Tokenizer& tokens, const std::string& key) {
    // The start test has to come before the `skipping` test, since a start line is the only thing
    // that ends skipping.
    if (key == "*GEOMOBJECT" || startsHelperRecord(tokens, key)) {
      closeObject(current);
      current = advance(tables.objects, tables.objectCount, next);
      skipping = false;
      return;
    }
    if (skipping) return;
    if (key == "*CAMERAOBJECT" || key == "*LIGHTOBJECT" || isForeignBlock(key)) {
      closeObject(current);
      current = nullptr;
      skipping = true;
      return;
    }
    if (!current) return;
    AseObject& object = *current;
    if (key == "*CONTROL_POS_SAMPLE" || key == "*CONTROL_TCB_POS_KEY" || key == "*CONTROL_BEZIER_POS_KEY") {
      // The frame is read in its own statement because it stands before the triple on the line,
      // and argument evaluation order is not fixed. Whatever follows the triple is passed over by
      // scanLines.
      const int frame = tokens.readInt();
      appendKey(tokens, object.position, frame, readPositionTriple(tokens), "position", object.name);
    } else if (key == "*CONTROL_ROT_SAMPLE" || key == "*CONTROL_TCB_ROT_KEY" || key == "*CONTROL_BEZIER_ROT_KEY") {
      readRotationKey(tokens, object);
    } else if (key == "*CONTROL_TCB_SCL_KEY" || key == "*CONTROL_BEZIER_SCL_KEY") {
      const int frame = tokens.readInt();
      appendKey(tokens, object.scale, frame, readPositionTriple(tokens), "scale", object.name);
    } else if (key == "*TM_POS") {
      // Static values go to slot 0 without raising the count, so the first animation key can
      // replace them. This relies on the transform lines standing before the keys; a later one
      // would overwrite the first key.
      object.position.values[0] = readPositionTriple(tokens);
    } else if (key == "*TM_SCALE") {
      object.scale.values[0] = readPositionTriple(tokens);
    } else if (key == "*TM_ROTAXIS") {
      object.rotation.values[0] = readAxisTriple(tokens);
    } else if (key == "*TM_ROTANGLE") {
      // Scales the axis stored by "*TM_ROTAXIS", so that line must come first. Axis 0 0 1 and
      // angle 1.5 give (0, 1.5, 0), the same axis-times-angle form as the keys.
      object.rotation.values[0] *= tokens.readFloat();
    } else if (key == "*NODE_PARENT") {
      object.parent = readQuotedName(tokens);
    }
  });
  // The last record has no following start line to close it, so it is closed here.
  closeObject(current);
}

// Only position and lookat get a guaranteed key. A camera without fov keys keeps a fov count of 0,
// which users of the table must expect.
void closeCamera(AseCamera* camera) {
  if (!camera) return;
  giveSingleKey(camera->position);
  giveSingleKey(camera->lookat);
}

// A fov key at the frame just read: passed over when it repeats the frame of
// the last one; otherwise the lines up to the next "*CAMERA_FOV" are passed
// over and its angle, in degrees, is appended.
void readFovKey(Tokenizer& tokens, AseCamera& camera) {
  const int frame = tokens.readInt();
  AseTrack<float>& fov = camera.fov;
  // Only the last key is compared, so frames 0, 0, 160 give two keys. The repeated frame's
  // "*CAMERA_FOV" line is then ignored by the scan, which has no branch for it.
  if (fov.count > 0 && fov.frames[fov.count - 1] == frame) return;
  for (;;) {
    if (!skipSceneLine(tokens)) {
      tokens.nextToken();
      throwExpected(tokens, "*CAMERA_FOV");
    }
    tokens.nextToken();
    if (tokens.atEnd()) throwExpected(tokens, "*CAMERA_FOV");
    if (tokens.isToken("*CAMERA_FOV")) break;
  }
  // The angle is taken from radians to degrees in double and narrowed once: 0.785398 becomes about
  // 45.
  const float degrees = static_cast<float>(tokens.readFloat() * kRadiansToDegrees);
  appendKey(tokens, fov, frame, degrees, "fov", camera.name);
}

void readCameraTracks(const std::string& fileName, AseSceneTables& tables) {
  AseCamera* current = nullptr;
  int next = 0;
  bool skipping = false;
  // The two marks split one camera block between the camera and the point it looks at. Position
  // samples go to `position` until "*CONTROL_ROT_TRACK" is seen and to `lookat` afterwards; the
  // first "*TM_POS" is the position, later ones the lookat. Both marks restart with each camera.
  bool rotationTrackMark = false;
  bool positionMark = false;
  scanLines(fileName, [&](Tokenizer& tokens, const std::string& key) {
    if (key == "*CAMERAOBJECT") {
      closeCamera(current);
      current = advance(tables.cameras, tables.cameraCount, next);
      skipping = rotationTrackMark = positionMark = false;
      return;
    }
    if (skipping) return;
    if (key == "*GEOMOBJECT" || key == "*LIGHTOBJECT" || key == "*HELPER_CLASS" || key == "*HELPEROBJECT" ||
        isForeignBlock(key)) {
      closeCamera(current);
      current = nullptr;
      skipping = true;
      return;
    }
    if (!current) return;
    AseCamera& camera = *current;
    if (key == "*CONTROL_ROT_TRACK") {
      rotationTrackMark = true;
    } else if (key == "*CONTROL_POS_SAMPLE") {
      const int frame = tokens.readInt();
      AseTrack<Vector3>& track = rotationTrackMark ? camera.lookat : camera.position;
      appendKey(tokens, track, frame, readPositionTriple(tokens), rotationTrackMark ? "lookat" : "position",
                camera.name);
    } else if (key == "*CONTROL_TCB_POS_KEY" || key == "*CONTROL_BEZIER_POS_KEY") {
      const int frame = tokens.readInt();
      appendKey(tokens, camera.lookat, frame, readPositionTriple(tokens), "lookat", camera.name);
    } else if (key == "*TIMEVALUE") {
      readFovKey(tokens, camera);
    } else if (key == "*TM_POS") {
      (positionMark ? camera.lookat : camera.position).values[0] = readPositionTriple(tokens);
      // Set after the read, so that the "*TM_POS" just handled still counts as the first.
      positionMark = true;
    } else if (key == "*NODE_PARENT") {
      camera.parent = readQuotedName(tokens);
    }
  });
  closeCamera(current);
}

// The light's other tracks stay at count 0, since this scan fills only the position.
void closeLight(AseLight* light) {
  if (light) giveSingleKey(light->position);
}

void readLightTracks(const std::string& fileName, AseSceneTables& tables) {
  AseLight* current = nullptr;
  int next = 0;
  bool skipping = false;
  bool positionMark = false;
  scanLines(fileName, [&](Tokenizer& tokens, const std::string& key) {
    if (key == "*LIGHTOBJECT") {
      closeLight(current);
      current = advance(tables.lights, tables.lightCount, next);
      skipping = positionMark = false;
      return;
    }
    if (skipping) return;
    if (key == "*GEOMOBJECT" || key == "*CAMERAOBJECT" || key == "*HELPER_CLASS" || key == "*HELPEROBJECT" ||
        isForeignBlock(key)) {
      closeLight(current);
      current = nullptr;
      skipping = true;
      return;
    }
    if (!current) return;
    AseLight& light = *current;
    if (key == "*CONTROL_TCB_POS_KEY") {
      const int frame = tokens.readInt();
      appendKey(tokens, light.position, frame, readPositionTriple(tokens), "position", light.name);
    } else if (key == "*TM_POS") {
      // Only the first "*TM_POS" of a light is taken; a later one in the same block must not
      // replace the light's own position.
      if (positionMark) return;
      light.position.values[0] = readPositionTriple(tokens);
      positionMark = true;
    } else if (key == "*NODE_PARENT") {
      light.parent = readQuotedName(tokens);
    }
  });
  closeLight(current);
}

// The counts are those left after closing, so an object without animation shows 1 for position,
// rotation and scale, while a camera's roll shows 0.
void logSummary(const AseSceneTables& tables) {
  std::ostream& log = logStream();
  const char* const dashes = "# ------------------------------";
  for (int i = 0; i < tables.objectCount; ++i) {
    const AseObject& o = tables.objects[i];
    log << "# Model Info : " << o.name << std::endl << dashes << std::endl;
    log << "# Num Pos " << o.position.count << std::endl;
    log << "# Num Rot " << o.rotation.count << std::endl;
    log << "# Num Scl " << o.scale.count << std::endl;
    log << "# Parent object " << o.parent << std::endl;
  }
  for (int i = 0; i < tables.cameraCount; ++i) {
    const AseCamera& c = tables.cameras[i];
    log << "# Camera Info : " << c.name << std::endl << dashes << std::endl;
    log << "# Num Pos " << c.position.count << std::endl;
    log << "# Num Lkt " << c.lookat.count << std::endl;
    log << "# Num Roll " << c.roll.count << std::endl;
    log << "# Num Fov " << c.fov.count << std::endl;
    log << "# Parent object " << c.parent << std::endl;
  }
  for (int i = 0; i < tables.lightCount; ++i) {
    const AseLight& l = tables.lights[i];
    log << "# Light Info : " << l.name << std::endl << dashes << std::endl;
    log << "# Num Pos " << l.position.count << std::endl;
    log << "# Num Lkt " << l.lookat.count << std::endl;
    log << "# Num Roll " << l.roll.count << std::endl;
    log << "# Num Fov " << l.fov.count << std::endl;
    log << "# Num Color " << l.color.count << std::endl;
    log << "# Num Radius " << l.radius.count << std::endl;
    log << "# Parent object " << l.parent << std::endl;
  }
}
}  // namespace

void readAseScene(const std::string& fileName, AseSceneTables& tables) {
  // The reset must run while the old counts still stand, and the names must be read before any
  // tracks, because the track scans fill only records the name scan has made. The three track
  // scans do not depend on each other.
  tables.reset();
  readNames(fileName, tables);
  readObjectTracks(fileName, tables);
  readCameraTracks(fileName, tables);
  readLightTracks(fileName, tables);
  logSummary(tables);
}
