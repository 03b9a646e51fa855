#pragma once
// The scene reader on untrusted bytes, in the current folder: the bytes are
// scene.ase, read into the run's tables, and a read scene is written out as
// a script into memory. Errors are the expected outcome of most inputs and
// are caught; a crash, a bad access or a hang is a fault. The libFuzzer
// target calls it, and the tools tests replay the corpus through it.
#include <cstdint>
#include <fstream>
#include <span>
#include <sstream>

#include "core/Error.h"
#include "tools/Ase2script.h"
#include "tools/AseScene.h"

// Returns 0 when the scene was read, 1 after an error.
inline int fuzzAseScene(std::span<const uint8_t> bytes) {
  {
    std::ofstream out("scene.ase", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  AseSceneTables& tables = aseSceneTables();
  try {
    readAseScene("scene.ase", tables);
  } catch (const error&) {
    return 1;
  }
  std::ostringstream script;
  writeAseScriptBody(script, tables, makeAseScriptNames(tables, "p"), "scene.ase");
  return 0;
}
