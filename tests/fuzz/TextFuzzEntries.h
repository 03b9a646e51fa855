#pragma once
// One entry per text reader, run on untrusted bytes in the current folder
// (the files they write go there): the configuration reader with every
// tokenizer reader, a whole script run in process, and the archive reader
// with every entry opened and read. Errors are the expected outcome of most
// inputs and are caught; a crash, a bad access or a hang is a fault. The
// libFuzzer targets call them, and the app tests replay the corpus through them.
#include <minizip/unzip.h>

#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "animation/RandomGenerator.h"
#include "app/ResourceFamilies.h"
#include "app/ScreenResources.h"
#include "core/CommandInterpreter.h"
#include "core/Config.h"
#include "core/Error.h"
#include "core/InputFile.h"
#include "core/LayerManager.h"
#include "core/Repository.h"
#include "core/Tokenizer.h"
#include "engine3d/raster/PolygonBuffers.h"
#include "engine3d/scene/FustrumPool.h"
#include "sound/DemoClock.h"

inline void writeFuzzFile(const std::string& name, std::span<const uint8_t> bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every reader of the tokenizer in turn over the whole text, each failure
// caught, until the end of the text. A text refused when it is opened
// (UTF-16) throws the Tokenizer's error.
inline int tokenizeWithEveryReader(const std::string& fileName) {
  Tokenizer tokens(fileName);
  int failures = 0;
  for (size_t step = 0; tokens.good(); ++step) {
    try {
      switch (step % 8) {
        case 0: tokens.readToken(); break;
        case 1: tokens.readInt(); break;
        case 2: tokens.readFloat(); break;
        case 3: tokens.readBool(); break;
        case 4: tokens.readString(); break;
        case 5: tokens.readVector2(); break;
        case 6: tokens.readVector3(); break;
        default: tokens.skipLine(); break;
      }
    } catch (const error&) {
      ++failures;
    }
    volatile size_t sink = tokens.tokenText().size();
    (void)sink;
  }
  return failures;
}

// config.txt from the bytes, then the tokenizer's readers over it. Returns 0
// when the configuration was read. The settings it records are put back.
inline int fuzzConfig(std::span<const uint8_t> bytes) {
  writeFuzzFile("config.txt", bytes);
  int result = 0;
  try {
    readConfig("config.txt");
  } catch (const error&) {
    result = 1;
  }
  try {
    tokenizeWithEveryReader("config.txt");
  } catch (const error&) {
    // a text refused when it is opened
  }
  resetConfigForTests();
  return result;
}

// A ZIP archive from the bytes: every entry, found by name, is read whole,
// read again after a seek back, and the first one tokenized. Returns the
// number of entries read without an error.
inline int fuzzZip(std::span<const uint8_t> bytes) {
  constexpr int kMaxEntries = 64;
  writeFuzzFile("fuzz.zip", bytes);
  std::vector<std::string> names;
  if (unzFile zip = unzOpen64("fuzz.zip")) {
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK && names.size() < kMaxEntries;
         status = unzGoToNextFile(zip)) {
      // The name is read into a buffer of its own recorded length: minizip
      // ends it with a zero only when there is room for one.
      unz_file_info64 info{};
      if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) continue;
      std::string name(info.size_filename, '\0');
      if (unzGetCurrentFileInfo64(zip, nullptr, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                  0) == UNZ_OK)
        names.emplace_back(name.c_str());  // up to a zero in the name, as a script would give it
    }
    unzClose(zip);
  }
  InputFile::setArchive("fuzz.zip");
  int good = 0;
  for (const std::string& name : names) {
    try {
      InputFile file;
      file.open(name);
      uint8_t head[100];
      file.read(head, 1, sizeof head);
      file.seek(3, 0);
      std::vector<uint8_t> rest = file.readRest();
      volatile size_t sink = rest.size() + file.size();
      (void)sink;
      ++good;
    } catch (const error&) {
    }
  }
  if (!names.empty()) {
    try {
      tokenizeWithEveryReader(names.front());
    } catch (const error&) {
    }
  }
  InputFile::resetArchiveForTests();
  return good;
}

// The run's fixed set-up: a 64 x 48 screen (40 rows from row 4), pools that
// hold the sample's meshes, a small memory budget, no sound. The pools are
// made at the first run (and again if a test has deleted them); the surface is
// sized apart from them, so pools left by another user never leave it empty.
inline std::vector<uint32_t>& prepareFuzzRun() {
  static std::vector<uint32_t> surface;
  Config& cfg = config();
  cfg = Config{};
  cfg.sizex = 64;
  cfg.sizey = 48;
  cfg.height = 40;
  cfg.height_offset = 4;
  cfg.max_64k_slots = 8;
  cfg.max_screen_slots = 16;
  cfg.max_polys = 4096;  // room for the sample's torus and the isosurface seeds
  cfg.max_verts = cfg.max_edges = 8192;
  disableSound();
  if (!layerManager) {
    LayerManager::setMemoryBudgetForTests(uint64_t{64} << 20);
    createLayerManager(cfg.max_64k_slots, cfg.max_screen_slots, cfg.sizex * cfg.height);
    initFustrumPool(cfg.max_polys, cfg.max_verts, cfg.max_edges);
    initPolygonLists(cfg.max_polys, cfg.max_verts, cfg.max_edges);
    initZbufferList(cfg.max_polys);
  }
  surface.assign(static_cast<size_t>(cfg.sizex) * cfg.sizey, 0u);
  return surface;
}

// A whole script run: the bytes up to the first 0 byte are main.txt, the rest
// script.txt (the default file of an Interpreter). Every registered type is
// reachable; the timeline is stepped over a few frames on a made-up clock,
// and the Repository is emptied afterwards. Returns 0 after "end" or the
// last frame, 1 after an error.
inline int fuzzScript(std::span<const uint8_t> bytes) {
  std::vector<uint32_t>& surface = prepareFuzzRun();
  constexpr float kFrameTimes[] = {0.0f, 0.04f, 0.08f, 0.12f, 0.5f, 1.0f, 10.0f, 1000.0f};
  size_t split = 0;
  while (split < bytes.size() && bytes[split] != 0) ++split;
  writeFuzzFile("main.txt", bytes.first(split));
  writeFuzzFile("script.txt", bytes.subspan(split < bytes.size() ? split + 1 : split));
  repository().resetForTests();
  RandomGenerator::resetSeedCounterForTests();
  registerAllResources();
  makeScreenResources(surface.data(), config());
  int result = 0;
  try {
    CommandInterpreter mainScript("main.txt");
    for (float t : kFrameTimes) mainScript.step(t);
  } catch (const error&) {
    result = 1;
  } catch (const std::string&) {
    // "end of demo" and the other plain-text ends
  }
  repository().resetForTests();
  return result;
}
