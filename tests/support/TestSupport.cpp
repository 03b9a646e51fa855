/*
 * Prepares a demo folder, runs the player on it as a child process and reads back what the run
 * left behind. The config, script and glyph sheet are written by relative path, and the log and
 * captured frames are read the same way, so the working directory is the state these helpers
 * share. A ScopedDemoDir therefore has to be alive around them. Each started run needs one wait,
 * which reaps the child, collects its standard error and deletes the file that held it.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <minizip/zip.h>
#include <png.h>

#include "core/Error.h"
#include "core/InputFile.h"
#include "core/LogStream.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "core/LayerManager.h"

namespace {
// No test may reach a real screen or sound card, whatever the environment.
const bool kQuietEnvironment = [] {
  // The final 0 keeps a value that is already in the environment. The settings are made while this
  // file's constants are initialised.
  setenv("DEMOPLAYER_HEADLESS", "1", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  return true;
}();
}  // namespace

// The members are initialised in declaration order, so previous_ records the old working directory
// before the body changes it.
ScopedDemoDir::ScopedDemoDir()
    : folder_("demoplayer-test"), path_(folder_.path().string()), previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(path_);
  InputFile::forgetReadFilesForTests();  // each test's folder is a run of its own
}

// The body runs before the members are destroyed, so the process has left the folder by the time
// folder_ goes. The error_code overload keeps a vanished previous folder from throwing out of a
// destructor.
ScopedDemoDir::~ScopedDemoDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);  // then folder_ goes
}

ScopedLayerManager::ScopedLayerManager(int slots64k, int screenSlots, int screenSize) {
  createLayerManager(slots64k, screenSlots, screenSize);
}

ScopedLayerManager::~ScopedLayerManager() { resetLayerManagerForTests(); }

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream text(readFile(path));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// The player is started through env, which edits the inherited environment. For example,
// {"SDL_AUDIODRIVER", "X=1"} becomes: env -u SDL_AUDIODRIVER DEMOPLAYER_HEADLESS=1 X=1, then the
// binary and demoDir.
StartedDemoplayer startDemoplayer(const std::string& demoDir, const std::vector<std::string>& environment,
                                  const std::vector<int>& ignoredSignals) {
  // Everything the child needs is made before the fork: it only calls what a
  // forked child may.
  std::vector<std::string> arguments = {"env"};
  std::vector<std::string> removed;
  // Removals go first because env takes its options before the assignments.
  for (const std::string& setting : environment)
    if (setting.find('=') == std::string::npos) {
      arguments.insert(arguments.end(), {"-u", setting});
      removed.push_back(setting);
    }
  const std::pair<std::string, std::string> defaults[] = {{"DEMOPLAYER_HEADLESS", "1"}, {"SDL_AUDIODRIVER", "dummy"}};
  for (const auto& [name, value] : defaults)
    if (std::find(removed.begin(), removed.end(), name) == removed.end()) arguments.push_back(name + "=" + value);
  // These follow the defaults, so a caller's value for the same name wins: env applies assignments
  // from left to right.
  for (const std::string& setting : environment)
    if (setting.find('=') != std::string::npos) arguments.push_back(setting);
  arguments.insert(arguments.end(), {DEMOPLAYER_BINARY, demoDir});
  std::vector<char*> argv;
  // argv points into the strings of `arguments`, which must not change from here until the exec.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  StartedDemoplayer run;
  run.errPath = demoDir + "/.stderr";
  // Close-on-exec applies to this descriptor but not to the copy dup2 makes, so the player
  // inherits the file only as descriptor 2.
  const int errFile = open(run.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (errFile < 0) throw std::runtime_error("cannot make " + run.errPath);
  run.pid = fork();
  if (run.pid == 0) {
    // Ignored signals and the signal mask survive an exec, so both are set explicitly here. The
    // ignored ones come second to override the defaults just restored.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_DFL);
    for (const int signal : ignoredSignals) std::signal(signal, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(nothing, 0);
    dup2(nothing, 1);
    dup2(errFile, 2);
    execvp("env", argv.data());
    // Reached only when env cannot be executed. _exit skips the exit handlers and stdio buffers
    // copied from the test program, and the wait then reports status 127.
    _exit(127);
  }
  // The parent's copy is closed before the fork result is checked, so a failed fork does not leak
  // it.
  close(errFile);
  if (run.pid < 0) throw std::runtime_error("fork failed");
  return run;
}

RunResult waitForDemoplayer(const StartedDemoplayer& run, int killAfterSeconds) {
  int raw = 0;
  if (killAfterSeconds > 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(killAfterSeconds);
    // WNOHANG returns 0 while the child still runs, so this polls every 10 ms. After the kill, the
    // blocking wait reaps the child and fills `raw` with the signal.
    while (waitpid(run.pid, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(run.pid, SIGKILL);
        waitpid(run.pid, &raw, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  } else {
    waitpid(run.pid, &raw, 0);
  }
  RunResult result;
  // An exit with status 3 gives 3 and 0; a run killed at the deadline gives -1 and SIGKILL.
  result.exitStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.endingSignal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  result.standardError = readFile(run.errPath);
  std::remove(run.errPath.c_str());
  return result;
}

RunResult runDemoplayer(const std::string& demoDir, const std::vector<std::string>& environment) {
  return waitForDemoplayer(startDemoplayer(demoDir, environment));
}

void writeZip(const std::string& path, const std::vector<ZipItem>& items) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) throw std::runtime_error("zipOpen64 failed for " + path);
  for (const ZipItem& item : items) {
    zip_fileinfo info{};
    // Method 0 stores the bytes uncompressed.
    zipOpenNewFileInZip64(zip, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                          item.deflated ? Z_DEFLATED : 0, item.deflated ? Z_DEFAULT_COMPRESSION : 0, 0);
    zipWriteInFileInZip(zip, item.bytes.data(), static_cast<unsigned>(item.bytes.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
}

std::string glyphSheetBytes() { return readFile(DEMOPLAYER_SOURCE_DIR "/demos/sample/police.pcx"); }

void copyGlyphSheet() { writeFile("police.pcx", glyphSheetBytes()); }

void writeConfig(const DemoConfig& config) {
  copyGlyphSheet();
  // The flags are appended as they are, so several flags need their own newlines between them.
  writeFile("config.txt", "sizex = " + std::to_string(config.sizex) + "\nsizey = " + std::to_string(config.sizey) +
                              "\nheight = " + std::to_string(config.height) + "\nheight_offset = " +
                              std::to_string(config.heightOffset) + "\nmax_64k_slots = " +
                              std::to_string(config.slots64k) + "\nmax_screen_slots = " +
                              std::to_string(config.screenSlots) + "\nmax_polys = " + std::to_string(config.polys) +
                              "\nmax_verts = " + std::to_string(config.verts) +
                              "\nmax_edges = " + std::to_string(config.edges) + "\n" + config.flags);
}

void writeSmallConfig(const std::string& flags, int sizex, int sizey, int height, int heightOffset) {
  DemoConfig config;
  config.sizex = sizex;
  config.sizey = sizey;
  config.height = height;
  config.heightOffset = heightOffset;
  config.flags = flags;
  writeConfig(config);
}

RunResult runScript(const ScopedDemoDir& dir, const std::string& mainText, const std::string& flags) {
  writeSmallConfig(flags);
  // With an empty mainText, a main.txt the test wrote earlier stays in place.
  if (!mainText.empty()) writeFile("main.txt", mainText);
  return runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=100", "DEMOPLAYER_FRAMES=1000"});
}

RunResult runCapturingFrames(const ScopedDemoDir& dir, int frames) {
  // An existing folder is no error here, so frames of an earlier run can remain in it.
  std::filesystem::create_directory("capture");
  return runDemoplayer(dir.path(), {"DEMOPLAYER_FPS=10", "DEMOPLAYER_FRAMES=" + std::to_string(frames),
                                    "DEMOPLAYER_CAPTURE=" + dir.path() + "/capture"});
}

::testing::AssertionResult logHasInOrder(const std::vector<std::string>& expected) {
  std::vector<std::string> lines = readLines("logfile.txt");
  auto at = lines.begin();
  for (const std::string& line : expected) {
    at = std::find(at, lines.end(), line);
    if (at == lines.end()) return ::testing::AssertionFailure() << "missing or out of order: " << line;
    // Stepping past the match makes a repeated line need its own occurrence: a log of A, B, A
    // satisfies {A, A} but not {B, B}.
    ++at;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult logHasException(const std::string& message) {
  const std::string log = readFile("logfile.txt");
  // The newlines around the text force whole lines, so "bad" does not match a logged "bad file".
  if (log.find("\n" + std::string(kDashLine) + "\nexception : " + message + "\n") != std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no exception section \"" << message << "\" in:\n" << log;
}

namespace {
// Fills `image` from an open PNG file; false on a libpng error.
bool readPngInto(std::FILE* file, PngImage& image) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 at first; a later libpng error jumps back here with a nonzero value. The
  // caller still owns and closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // Another pixel format is not a libpng error: the image keeps width 0 and the function returns
  // true.
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8) {
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    // Widening the first factor makes the whole product size_t; a 64 by 48 frame takes 9216 bytes.
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y)
      png_read_row(png, image.rgb.data() + static_cast<size_t>(y) * image.width * 3, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
}  // namespace

PngImage readPngRgb(const std::string& path) {
  PngImage image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return image;
  // An error can strike after the size was set, so the partial image is replaced by one of width
  // 0.
  if (!readPngInto(file, image)) image = PngImage{};
  std::fclose(file);
  return image;
}

PngImage readCapturedFrame(int n) {
  char name[32];
  // Frame 7 is read from capture/frame-000007.png.
  std::snprintf(name, sizeof name, "capture/frame-%06d.png", n);
  return readPngRgb(name);
}

std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const error& e) {
    // Exceptions of other types pass through to the caller.
    return e.message;
  }
  return "(no error)";
}

bool toolExists(const std::string& tool) { return runShell("command -v " + tool + " >/dev/null"); }

// The whole command's messages are dropped, not only its last step's: a
// list such as "ppmtogif ... && giftopnm ..." otherwise lets the first tool's
// progress lines reach the test output.
bool runShell(const std::string& command) {
  // The newline before the brace ends the last command, which the shell needs to recognise the
  // closing brace.
  return std::system(("{ " + command + "\n} 2>/dev/null").c_str()) == 0;
}
