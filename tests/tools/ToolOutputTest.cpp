#include "tools/ToolOutput.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>

#include "core/Error.h"
#include "support/TestSupport.h"

namespace {
namespace fs = std::filesystem;

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Every later temporary named (as without unnamed files) while it lives.
class NamedTemporaries {
 public:
  explicit NamedTemporaries(bool named) { ReplacingOutputFile::useNamedTemporariesForTests(named); }
  ~NamedTemporaries() { ReplacingOutputFile::useNamedTemporariesForTests(false); }
};
}  // namespace

TEST(ToolOutput, WritesInTheClassicLocaleOnlyWhenCommitted) {
  ScopedDemoDir dir;
  {
    ToolOutput out("out.txt", "Tool");
    out.stream() << 1234567 << ' ' << 0.5f << ' ' << 1e6f;
    out.commit();
  }
  EXPECT_EQ(readFile("out.txt"), "1234567 0.5 1e+06");
  {
    ToolOutput out("out.txt", "Tool");  // dropped before commit: the file keeps its text
    out.stream() << "x";
  }
  EXPECT_EQ(readFile("out.txt"), "1234567 0.5 1e+06");
  {
    ToolOutput out("./out.txt", "Tool");
    out.stream() << "x";
    out.commit();
  }
  EXPECT_EQ(readFile("out.txt"), "x");
}

TEST(ToolOutput, RefusesBadNames) {
  ScopedDemoDir dir;
  writeFile("logfile.txt", "the log");
  std::filesystem::create_directory("folder");
  // Some 6300 bytes: too long for the system's path calls, not for the folder walk.
  std::string longLogName;
  for (int i = 0; i < 2100; ++i) longLogName += "./";
  longLogName += "logfile.txt";
  struct Case {
    std::string name;
    std::string message;
  } cases[] = {
      {"logfile.txt", "Tool: will not overwrite the log : logfile.txt"},
      {longLogName, "Tool: will not overwrite the log : " + longLogName},
      {"./logfile.txt", "Tool: will not overwrite the log : ./logfile.txt"},
      {"../out.txt", "Tool: file name outside the demo folder : ../out.txt"},
      {"missing/out.txt", "Tool: could not create file : missing/out.txt"},
      {"folder/", "Tool: file name names a folder : folder/"},
      {"folder", "Tool: file name names a folder : folder"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf([&] { ToolOutput out(c.name, "Tool"); }), c.message) << c.name.substr(0, 40);
  EXPECT_EQ(readFile("logfile.txt"), "the log");
}

TEST(ToolOutput, ThePlayersOwnFilesAreRefusedByIdentity) {
  ScopedDemoDir dir;
  writeFile("reference_manual.txt", "the manual");
  fs::create_hard_link("reference_manual.txt", "alias.txt");
  rememberOwnFile("the reference manual", "reference_manual.txt");
  for (const std::string name : {"reference_manual.txt", "./reference_manual.txt", ".//././reference_manual.txt", "alias.txt"})
    EXPECT_EQ(errorOf([&] { ToolOutput out(name, "Tool"); }),
              "Tool: will not overwrite the reference manual : " + name);
  rememberOwnFile("the reference manual", "");
  fs::remove("alias.txt");
  EXPECT_EQ(readFile("reference_manual.txt"), "the manual");
  ToolOutput out("reference_manual.txt", "Tool");  // not this run's manual: an ordinary file
  out.stream() << "x";
  out.commit();
  EXPECT_EQ(readFile("reference_manual.txt"), "x");
}

TEST(ToolOutput, TemporariesFitAnyNameAndLeaveNothing) {
  // Names up to the file system's 255 bytes; the temporary is unnamed until
  // the output is whole, or has a short name of its own.
  for (const bool named : {false, true}) {
    for (const size_t length : {size_t{1}, size_t{245}, size_t{250}, size_t{255}}) {
      SCOPED_TRACE(std::to_string(length) + (named ? " named" : " unnamed"));
      ScopedDemoDir dir;
      NamedTemporaries temporaries(named);
      const std::string name(length, 'n');
      writeFile("keep.txt", "keep");
      {
        ToolOutput out(name, "Tool");
        out.stream() << "text";
        out.stream().flush();
        const std::set<std::string> during = namesIn(".");
        if (named) {
          ASSERT_EQ(during.size(), 2u);
          const std::string temporary = *during.begin() == "keep.txt" ? *during.rbegin() : *during.begin();
          EXPECT_LE(temporary.size(), 10u) << temporary;
        } else {
          EXPECT_EQ(during, std::set<std::string>{"keep.txt"});
        }
        out.commit();
      }
      EXPECT_EQ(readFile(name), "text");
      EXPECT_EQ(namesIn("."), (std::set<std::string>{"keep.txt", name}));
      {
        ToolOutput dropped(name, "Tool");
        dropped.stream() << "dropped";
      }
      EXPECT_EQ(readFile(name), "text");
      EXPECT_EQ(namesIn("."), (std::set<std::string>{"keep.txt", name}));
    }
  }
}

TEST(ToolOutput, SetIdAndStickyBitsAreNeverCarried) {
  ScopedDemoDir dir;
  writeFile("out.rle", "old");
  ASSERT_EQ(chmod("out.rle", 07755), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown("out.rle", 12345, 12345), 0);  // another user's set-id file
    ASSERT_EQ(chmod("out.rle", 07755), 0);
  }
  ToolOutput out("out.rle", "Tool");
  out.stream() << "new";
  out.commit();
  struct stat status {};
  ASSERT_EQ(stat("out.rle", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u);
  EXPECT_EQ(readFile("out.rle"), "new");
}

TEST(ToolOutput, AFailedWriteGivesTheSystemsReason) {
  // A file size limit makes the system refuse the write as a full disk would.
  ScopedDemoDir dir;
  writeFile("big.txt", "old");
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldAction = std::signal(SIGXFSZ, SIG_IGN);
  std::string message;
  {
    ToolOutput out("big.txt", "Tool");
    struct rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    out.stream() << std::string(100000, 'x');
    message = errorOf([&] { out.commit(); });
    setrlimit(RLIMIT_FSIZE, &before);
  }
  std::signal(SIGXFSZ, oldAction);
  EXPECT_EQ(message, "Tool: could not write file : big.txt (File too large)");
  EXPECT_EQ(readFile("big.txt"), "old");
  EXPECT_EQ(namesIn("."), std::set<std::string>{"big.txt"});
}

TEST(ToolOutput, ASignalDuringTheWriteLeavesNoTemporary) {
  // The process ends mid-write: an unnamed temporary vanishes with it whatever
  // the signal; a named one is removed on the signals the player can catch.
  struct Case {
    bool named;
    int signal;
  } cases[] = {{false, SIGKILL}, {false, SIGINT}, {true, SIGINT}, {true, SIGTERM}, {true, SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + (c.named ? " named" : " unnamed"));
    ScopedDemoDir dir;
    writeFile("out.rle", "old");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // As in a process started with the signal at its default action, whatever
      // this program was started with (nohup, a script's background job).
      std::signal(c.signal, SIG_DFL);
      ReplacingOutputFile::lookAtSignalsAgainForTests();
      ReplacingOutputFile::useNamedTemporariesForTests(c.named);
      ToolOutput out("out.rle", "Tool");
      out.stream() << std::string(100000, 'x');
      out.stream().flush();
      raise(c.signal);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_EQ(namesIn("."), std::set<std::string>{"out.rle"});
    EXPECT_EQ(readFile("out.rle"), "old");
  }
}
