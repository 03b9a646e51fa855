#include "core/KeyPoller.h"

#include <gtest/gtest.h>

#include <deque>

#include "core/LogStream.h"
#include "platform/Display.h"
#include "support/TestSupport.h"

namespace {
// A display whose key queue the test fills frame by frame.
class ScriptedKeys final : public Display {
 public:
  void open(const std::string&, int, int, bool) override {}
  void present(const uint32_t*) override {}
  bool keyWaiting() override { return !keys.empty(); }
  int readKey() override {
    int key = keys.front();
    keys.pop_front();
    return key;
  }
  bool isHeadless() const override { return true; }
  std::deque<int> keys;
};

// The log open in the test's folder, closed before the folder goes.
struct ScopedLog {
  ScopedLog() { logstream::instance().open(); }
  ~ScopedLog() { logstream::instance().resetForTests(); }
};
}  // namespace

TEST(KeyPoller, ReadsAKeyOnlyOnTheSecondPendingFrame) {
  ScopedDemoDir dir;
  ScopedLog openLog;
  ScriptedKeys display;
  KeyPoller keys;
  display.keys = {27};
  EXPECT_NO_THROW(keys.poll(display, 0.0f));  // first pending frame: not read
  display.keys.clear();
  EXPECT_NO_THROW(keys.poll(display, 0.0f));  // gone before the second frame
  display.keys = {27};
  EXPECT_NO_THROW(keys.poll(display, 0.0f));
  EXPECT_THROW(keys.poll(display, 0.0f), std::string);
}

TEST(KeyPoller, SpaceLogsTheTimeCutToTenths) {
  ScopedDemoDir dir;
  ScopedLog openLog;
  ScriptedKeys display;
  KeyPoller keys;
  display.keys = {32, 32, 65, 32};
  keys.poll(display, 12.37f);   // pending, not read
  keys.poll(display, 12.37f);   // reads the first Space
  keys.poll(display, -0.25f);   // reads the second Space
  keys.poll(display, 1.0f);     // another key: dropped
  keys.poll(display, 3.0f);     // the last Space
  logstream::instance().close();
  std::vector<std::string> log = readLines("logfile.txt");
  std::vector<std::string> times;
  for (const std::string& line : log)
    if (line.rfind("actualTime = ", 0) == 0) times.push_back(line);
  EXPECT_EQ(times, (std::vector<std::string>{"actualTime = 12.3", "actualTime = -0.2", "actualTime = 3"}));
}
