// SDL2 is opened at run time: a headless run never maps it, a window run
// opens it on its first use.
#include "platform/SdlLibrary.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TestMusic.h"
#include "support/TestSupport.h"

TEST(SdlLibrary, OpensWithEveryFunctionTheTableNames) {
  const SdlLibrary* sdl = sdlLibrary();
  ASSERT_NE(sdl, nullptr) << sdlLibraryFailure();
  EXPECT_STREQ(sdlLibraryFailure(), "");
  EXPECT_EQ(sdlLibrary(), sdl) << "opened once";
#define DEMOPLAYER_SDL_PRESENT(name) EXPECT_NE(sdl->name, nullptr) << #name;
  DEMOPLAYER_SDL_FUNCTIONS(DEMOPLAYER_SDL_PRESENT)
#undef DEMOPLAYER_SDL_PRESENT
  SDL_version version;
  sdl->SDL_GetVersion(&version);
  EXPECT_GE(SDL_VERSIONNUM(version.major, version.minor, version.patch), SDL_VERSIONNUM(2, 0, 7));
}

TEST(SdlLibrary, OnlyARunWithAWindowLoadsIt) {
  ScopedDemoDir dir;
  writeSmallConfig();
  writeFile("main.txt", "end\n");
  // The dynamic loader names every library it maps on standard error.
  struct Case {
    std::vector<std::string> environment;
    bool loadsSdl;
  };
  const Case cases[] = {
      {{"LD_DEBUG=files", "DEMOPLAYER_HEADLESS=1"}, false},
      {{"LD_DEBUG=files", "DEMOPLAYER_HEADLESS=1", "DEMOPLAYER_FPS=25"}, false},
      {{"LD_DEBUG=files", "DEMOPLAYER_HEADLESS=0", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.environment.back());
    RunResult run = runDemoplayer(dir.path(), test.environment);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardError.find("file=libSDL2-2.0.so.0") != std::string::npos, test.loadsSdl);
  }
}

// MP3 streams are brought to the output rate without SDL: a headless run that
// plays one does not load it either.
TEST(SdlLibrary, AHeadlessRunOfAnMp3DoesNotLoadIt) {
  ScopedDemoDir dir;
  writeSmallConfig();
  ASSERT_TRUE(encodeTestMp3("music.mp3", 32000, 1, 1));
  writeFile("main.txt", "execute Mp3Player { }\nwait 0.5\nend\n");
  RunResult run = runDemoplayer(dir.path(), {"LD_DEBUG=files", "DEMOPLAYER_HEADLESS=1", "DEMOPLAYER_FPS=25"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError.find("file=libSDL2-2.0.so.0"), std::string::npos);
  EXPECT_TRUE(logHasInOrder({"loading of music.mp3", "playing of music.mp3", "message : end of demo"}));
  EXPECT_FALSE(logHasInOrder({"loading of music.mp3 failed"}));
}
