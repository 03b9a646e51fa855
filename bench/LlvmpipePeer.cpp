/*
 * Times llvmpipe, Mesa's software rasteriser, drawing a benchmark scene through OSMesa in a forked
 * child, so the environment and CPU affinity changes made there never reach the benchmark process.
 * The child sets up fixed-function GL, draws one untimed frame and then the timed ones, and sends
 * renderer name, frame times and final picture through a pipe. The parent reads them in the same
 * order and fills its result only when every read succeeded and the child exited with 0. Without
 * OSMesa the result is just a default one.
 */
#include "bench/LlvmpipePeer.h"

#if DEMOPLAYER_HAVE_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <sched.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// A pipe may take fewer bytes than offered, so the loop goes on from where the last write stopped;
// zero or an error ends it with false.
bool writeAll(int fd, const void* data, size_t bytes) {
  const char* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t n = write(fd, p, bytes);
    if (n <= 0) return false;
    p += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

// End of file before `bytes` have arrived counts as failure, which is how the parent notices a
// child that stopped early.
bool readAll(int fd, void* data, size_t bytes) {
  char* p = static_cast<char*>(data);
  while (bytes > 0) {
    const ssize_t n = read(fd, p, bytes);
    if (n <= 0) return false;
    p += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

// Interleaved arrays, one entry per triangle corner, drawn with one glDrawArrays.
struct GlArrays {
  std::vector<float> positions;  // eye space: (x, y, -z)
  std::vector<float> coords;
  std::vector<uint8_t> colours;
};

// Indices are expanded, so a point shared by several triangles is repeated. z is negated because
// GL's eye looks down -z, while scene points in view have positive z.
GlArrays glArraysOf(const BenchScene& scene) {
  GlArrays arrays;
  for (uint32_t index : scene.triangles) {
    const ScenePoint& p = scene.points[index];
    arrays.positions.insert(arrays.positions.end(), {p.x, p.y, -p.z});
    arrays.coords.insert(arrays.coords.end(), {p.u, p.v});
    arrays.colours.insert(arrays.colours.end(),
                          {static_cast<uint8_t>(p.red), static_cast<uint8_t>(p.green), static_cast<uint8_t>(p.blue)});
  }
  return arrays;
}

// The depth buffer must be cleared each frame: under GL_LESS the same scene drawn again would fail
// against its own depths. glFinish waits for the rasteriser, so the measured time covers the
// pixels and not just the queueing.
void drawFrame(const LlvmpipeRun& run, GLsizei corners) {
  if (run.depthTest) glClear(GL_DEPTH_BUFFER_BIT);
  glDrawArrays(GL_TRIANGLES, 0, corners);
  glFinish();
}

// The benchmark process runs pinned to one core; an all-cores child takes
// back every core the machine lets it have (the kernel keeps only those of
// its cpuset) and gives llvmpipe one thread for each. Returns that count.
int widenToAllCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  for (int core = 0; core < get_nprocs_conf() && core < CPU_SETSIZE; ++core) CPU_SET(core, &cores);
  sched_setaffinity(0, sizeof cores, &cores);
  // The mask is read back because the kernel may grant less than was asked: 16 configured cores
  // with 4 allowed give 4.
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return CPU_COUNT(&cores);
}

// The child's whole work; returns its exit status.
int runChild(const LlvmpipeRun& run, int fd) {
  // Both variables must be set before the context is created, since Mesa reads them while setting
  // up its driver.
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  const int threads = run.threads > 0 ? run.threads : widenToAllCores();
  setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
  // OSMesa renders straight into this buffer, so it has to outlive the context.
  std::vector<uint32_t> buffer(static_cast<size_t>(run.width) * static_cast<size_t>(run.height), 0);
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
  if (!context) return 2;
  if (!OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, run.width, run.height)) return 3;
  OSMesaPixelStore(OSMESA_Y_UP, 0);  // row 0 at the top, as in a layer

  glViewport(0, 0, run.width, run.height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // With near plane 1 and sides at 1, x/z from -1 to 1 spans the width: at 640 pixels, x = 50 and
  // z = 100 give 0.5, column 480.
  glFrustum(-1.0, 1.0, -1.0, 1.0, 1.0, 100000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DITHER);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  if (run.depthTest) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  GLuint texture = 0;
  if (run.shading == SceneShading::texture) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter needs mipmaps; with only level 0 loaded the texture would be
    // incomplete and not applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_BGRA, GL_UNSIGNED_BYTE, run.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);
  }
  glShadeModel(run.shading == SceneShading::gouraud ? GL_SMOOTH : GL_FLAT);

  const GlArrays arrays = glArraysOf(*run.scene);
  const GLsizei corners = static_cast<GLsizei>(run.scene->triangles.size());
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, arrays.positions.data());
  if (run.shading == SceneShading::texture) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, arrays.coords.data());
  } else {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_UNSIGNED_BYTE, 0, arrays.colours.data());
  }

  drawFrame(run, corners);  // warms the shader cache
  std::vector<double> seconds;
  for (int frame = 0; frame < run.frames; ++frame) {
    const auto start = std::chrono::steady_clock::now();
    drawFrame(run, corners);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }

  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string name = renderer ? renderer : "?";
  const uint32_t nameBytes = static_cast<uint32_t>(name.size());
  const uint32_t frames = static_cast<uint32_t>(seconds.size());
  bool ok = writeAll(fd, &nameBytes, sizeof nameBytes) && writeAll(fd, name.data(), nameBytes) &&
            writeAll(fd, &frames, sizeof frames) && writeAll(fd, seconds.data(), frames * sizeof(double)) &&
            writeAll(fd, buffer.data(), buffer.size() * sizeof(uint32_t));
  if (texture) glDeleteTextures(1, &texture);
  OSMesaDestroyContext(context);
  return ok ? 0 : 4;
}
}  // namespace

LlvmpipeTimes measureLlvmpipe(const LlvmpipeRun& run) {
  LlvmpipeTimes times;
  int fds[2];
  if (pipe(fds) != 0) return times;
  // Empties the stdio buffers first, so the child inherits no pending output that could appear
  // twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return times;
  }
  if (child == 0) {
    close(fds[0]);
    const int status = runChild(run, fds[1]);
    close(fds[1]);
    // _exit skips the exit handlers and static destructors inherited from the benchmark process.
    _exit(status);
  }
  // The parent must drop its own write end, or its reads would never see end of file once the
  // child is gone.
  close(fds[1]);
  uint32_t nameBytes = 0;
  uint32_t frames = 0;
  std::string name;
  bool ok = readAll(fds[0], &nameBytes, sizeof nameBytes) && nameBytes < 4096;
  if (ok) {
    name.resize(nameBytes);
    ok = readAll(fds[0], name.data(), nameBytes) && readAll(fds[0], &frames, sizeof frames) &&
         frames == static_cast<uint32_t>(run.frames);
  }
  std::vector<double> seconds(frames);
  std::vector<uint32_t> picture(static_cast<size_t>(run.width) * static_cast<size_t>(run.height));
  ok = ok && readAll(fds[0], seconds.data(), frames * sizeof(double)) &&
       readAll(fds[0], picture.data(), picture.size() * sizeof(uint32_t));
  close(fds[0]);
  int status = 0;
  // Waiting comes after reading: a picture larger than the pipe's capacity would otherwise block
  // the child in write while the parent waits for it.
  waitpid(child, &status, 0);
  if (ok && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    times.renderer = name;
    times.seconds = std::move(seconds);
    times.picture = std::move(picture);
  }
  return times;
}

#else
LlvmpipeTimes measureLlvmpipe(const LlvmpipeRun&) { return {}; }
#endif
