// A timeline step that reads no command allocates nothing. Counts the global
// operator new of this test program while a step runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "core/CommandInterpreter.h"
#include "support/ScriptFixture.h"

namespace {
// Counting is off except around the measured steps, so what the test framework, the fixture and
// the script setup allocate stays out of the total.
bool countingAllocations = false;
int allocations = 0;

// Counts the request before trying it, so a failed one counts too. A size of 0 asks for 1 byte,
// since malloc(0) may return null, which would be thrown here as bad_alloc.
void* allocate(std::size_t size) {
  if (countingAllocations) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// Repeats the counting instead of calling allocate(), whose throw would end the program in a
// noexcept function; failure returns null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (countingAllocations) ++allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Every replaced new takes its memory from malloc, so each form of delete must hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {
class QuietEffect final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "reads a mover";
  QuietEffect() : amount(declare("amount", std::make_unique<MoverParameter<Vector3>>(0.0f, 0.0f, 0.0f))) {}
  // Reads the mover and adds to a plain float, so the effect itself allocates nothing.
  void execute(float value) override { sum += amount.get(value).x; }
  MoverParameter<Vector3>& amount;
  float sum = 0.0f;
};

class TimelineAllocationTest : public ScriptFixture {
 protected:
  // Operator new calls during 20 steps of a timeline whose 40 effects read the
  // Vector3 mover `v` that `moverLines` create.
  int allocationsOfSteps(const std::string& moverLines) {
    repository().registerResource("Quiet", std::make_unique<TableAllocator>(effectType<QuietEffect>("Quiet")));
    writeFile("sub.txt", "wait 999999");
    // moverLines must end in a line feed, as the next command is appended directly to it.
    std::string text = moverLines + "create Interpreter sub { filename = \"sub.txt\" }\nplay sub 0 1000 0 1 3\n";
    for (int i = 0; i < 40; ++i)
      text += "create Quiet q" + std::to_string(i) + " { amount = v }\nplay q" + std::to_string(i) +
              " 0 1000 0 1 " + std::to_string(i % 5) + "\n";
    text += "wait 999999";
    writeFile("main.txt", text);
    CommandInterpreter timeline("main.txt");
    // The step at time 0 reads the commands up to the final wait and may allocate, so it runs
    // before counting starts.
    timeline.step(0.0f);
    // The 40 effects plus sub, which its own long wait keeps active.
    EXPECT_EQ(timeline.activeCount(), 41);
    allocations = 0;
    countingAllocations = true;
    // Times run from 0.01 to 0.2, far short of the wait, so no further command is read.
    for (int frame = 1; frame <= 20; ++frame) timeline.step(frame * 0.01f);
    countingAllocations = false;
    return allocations;
  }
};
}  // namespace

TEST_F(TimelineAllocationTest, StepsThatReadNoCommandAllocateNothing) {
  EXPECT_EQ(allocationsOfSteps("create Vector3 v = sinus [ ( 1 , 2 , 3 ) , ( 4 , 5 , 6 ) , 2 ]\n"), 0);
}

TEST_F(TimelineAllocationTest, MoversReadingTracksAndMoversAllocateNothing) {
  // v reads c and r, c reads kt, and kt reads the track k; each is created before the line that
  // names it.
  EXPECT_EQ(allocationsOfSteps("create KeytrackVector3 k = { 4 , [ { 0 , ( 0 , 0 , 0 ) } , { 0.05 , ( 9 , 8 , 7 ) } ,"
                               " { 0.1 , ( 1 , 2 , 3 ) } , { 0.2 , ( 5 , 5 , 5 ) } ] }\n"
                               "create Vector3 kt = keytrack [ spline , k , 1 ]\n"
                               "create Vector3 r = random [ ( 0 , 0 , 0 ) , ( 1 , 1 , 1 ) , 0 ]\n"
                               "create Vector3 c = clip [ ( 1 , 1 , 1 ) , ( 4 , 4 , 4 ) , kt , wrap ]\n"
                               "create Vector3 v = moverslist [ ( c , 1 ) , ( r , 0.5 ) ]\n"),
            0);
}
