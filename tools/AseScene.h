#pragma once
// Reads an ASE scene (the ASCII scene export of a modelling package) into
// fixed tables of records: geometry and helper objects, cameras and lights,
// each with its name, its parent's name and its key-frame tracks.
//
// The reader is line oriented: it reads the file four times through the
// script Tokenizer (one pass for the names, then one each for the tracks of
// objects, cameras and lights), looks at the first token of every line after
// the first and passes over every key it does not know. Triples are mapped to
// the engine's axes: a position or scale a, b, c becomes (a, c, b), a
// rotation axis a, b, c becomes (b, c, a). Slot 0 of a track first holds the
// record's static transform; animation keys are appended from the count on,
// so the first key replaces it; a track left without a key when its record
// closes gets the count 1 (its slot 0 stands as its one key). Frame numbers
// are the file's ticks, never scaled.
//
// Errors are `error`s with the position in the scene file: the Tokenizer's
// open, expect and number errors, and
//   "<where>: readAseScene: more than 128 objects in the scene : <name>"
//   (also "8 cameras", "32 lights"),
//   "<where>: readAseScene: more than 512 keys in the <track> track of : <name>".
// No value is ever read past the end of the text. After an error the tables
// hold what was read so far and no summary is logged.
#include <string>

#include "core/Vector3.h"

inline constexpr int kAseMaxKeys = 512;

template <class T>
struct AseTrack {
  int count = 0;
  T values[kAseMaxKeys]{};
  int frames[kAseMaxKeys]{};

  // Back to no key and zeros. Only slot 0 and the keys are ever written, so
  // only they are cleared.
  void clear() {
    for (int i = 0; i < (count > 1 ? count : 1); ++i) {
      values[i] = T{};
      frames[i] = 0;
    }
    count = 0;
  }
};

struct AseObject {
  std::string parent = "root";
  std::string name;
  AseTrack<Vector3> position;
  AseTrack<Vector3> rotation;
  AseTrack<Vector3> scale;
};

struct AseCamera {
  std::string parent = "root";
  std::string name;
  AseTrack<Vector3> position;
  AseTrack<float> fov;  // degrees
  AseTrack<Vector3> lookat;
  AseTrack<float> roll;  // never filled by the reader
};

struct AseLight {
  std::string parent = "root";
  std::string name;
  std::string type;  // the word after *LIGHT_TYPE ("Omni", "Target", ...)
  AseTrack<Vector3> position;
  AseTrack<Vector3> lookat;
  AseTrack<float> roll;
  AseTrack<float> fov;
  AseTrack<Vector3> color;
  AseTrack<float> radius;  // only position is filled by the reader
};

// About 5 MB: made once (on the heap) by its owner and rewritten by every
// reading, which starts from the reset state, so a second reading of any
// scene gives what the first gave.
struct AseSceneTables {
  static constexpr int kMaxObjects = 128;
  static constexpr int kMaxCameras = 8;
  static constexpr int kMaxLights = 32;

  AseObject objects[kMaxObjects];
  int objectCount = 0;
  AseCamera cameras[kMaxCameras];
  int cameraCount = 0;
  AseLight lights[kMaxLights];
  int lightCount = 0;

  // Every record back to empty names, parent "root", counts, values and
  // frames 0; the filled counts 0. Records past the filled counts are never
  // written, so only the filled ones are cleared.
  void reset();
};

// Reads `fileName` (from the archive in archive mode) into `tables`, then
// writes the summary of every record to the log.
void readAseScene(const std::string& fileName, AseSceneTables& tables);
