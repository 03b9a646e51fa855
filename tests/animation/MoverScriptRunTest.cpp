// Whole runs of the player over scripts with key-frame tracks and the movers
// that read them, through the built binary.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

TEST(MoverScriptRun, RefusedTracksAndMoversEndTheRunAsErrors) {
  // The nine entries name the same mover, so the refusal is about their number and not about
  // repeated names. The closing bracket is added in the table below.
  std::string nine = "create Float l = moverslist [ ( a , 1 )";
  for (int k = 1; k < 9; ++k) nine += " , ( a , 1 )";
  // Builds c1 to c300, each clipping the one before it with mode none, so the value passes through
  // unchanged and only the depth grows. Creating them is accepted; the limit of 256 shows when
  // c300 is read for a playing effect, which is why that script also plays and waits.
  std::string chain = "create Vector3 c0 = pivot ( 1 , 1 , 1 )\n";
  for (int k = 1; k <= 300; ++k)
    chain += "create Vector3 c" + std::to_string(k) + " = clip [ ( 0 , 0 , 0 ) , ( 9 , 9 , 9 ) , c" +
             std::to_string(k - 1) + " , none ]\n";
  // Each script goes on to an end command, which by itself would finish the run with status 0, so
  // status 1 shows that the refusal stopped it. The position in a message counts lines of
  // main.txt, and messages about destroying a held resource or about a deep chain carry none,
  // since they do not come from parsing.
  struct Case {
    std::string mainText;
    std::string message;
  } cases[] = {
      {"create KeytrackFloat t = { 1 , [ { 0 , 1 } ,\n{ 1 , 2 } ] }\nend\n",
       "line 2 of main.txt: Keytrack::parse: more keys than the declared count : 1"},
      {"create KeytrackInt t = { 0 , [ { 0 , 1 } ] }\nend\n",
       "line 1 of main.txt: Keytrack::parse: key count must be 1 or more : 0"},
      {"create KeytrackVector2 t = { 2 , [ { 0 , ( 0 , 0 ) } , { 0 , ( 1 , 1 ) } ] }\nend\n",
       "line 1 of main.txt: Keytrack::parse: last key time must be above 0 : 0"},
      {"create KeytrackFloat t = { 1 , [ { 0 , 1 } ] }\nmodify t { 1 , [ { 0 , 2 } ] }\nend\n",
       "line 2 of main.txt: call of modify not alowed on this Resource"},
      {"create KeytrackFloat t = { 1 , [ { 0 , 1 } ] }\ncreate Float m = keytrack [ Cosine , t , 1 ]\nend\n",
       "line 2 of main.txt: parse error: \t\tunknow InterpolationType: Cosine, it should be "
       "spline|linear|square|cosine"},
      {"create Float a = pivot 1\n" + nine + " ]\nend\n", "line 2 of main.txt: MoversList::parse: more than 8 movers"},
      // An error like every other refusal, not a normal end of the run.
      {"create Float a = pivot 1\ncreate Float l = moverslist [ ( a , 1 ) ; ( a , 1 ) ]\nend\n",
       "line 2 of main.txt: ResourceMovers<MoversList>: parse error"},
      {"create Float a = pivot 1\ncreate Float c = clip [ 2 , 2 , a , wrap ]\nend\n",
       "line 2 of main.txt: MoverClip::parse: wrap needs max above min"},
      {"create Float a = pivot 1\ncreate Float c = clip [ 0 , 1 , a , Wrap ]\nend\n",
       "line 2 of main.txt: wrong keyword must be clamp,wrap or none"},
      // Held resources: the destroy refusal names no position.
      {"create KeytrackFloat t = { 1 , [ { 0 , 1 } ] }\ncreate Float m = keytrack [ linear , t , 1 ]\ndestroy t\nend\n",
       "Repository::destroy: can not destroy t: at least one Parameter currently reference this symbol"},
      {"create Vector3 a = pivot ( 1 , 2 , 3 )\ncreate Vector3 c = clip [ ( 0 , 0 , 0 ) , ( 1 , 1 , 1 ) , a , clamp ]\n"
       "destroy a\nend\n",
       "Repository::destroy: can not destroy a: at least one Parameter currently reference this symbol"},
      {"create Integer a = pivot 1\ncreate Integer l = moverslist [ ( a , 1 ) ]\ndestroy a\nend\n",
       "Repository::destroy: can not destroy a: at least one Parameter currently reference this symbol"},
      // Numbers that are not finite, or out of their type's range.
      {"create FillColor32bpp f { render = const 32 }\nplay f 0 1 nan 1 0\nend\n",
       "line 2 of main.txt: expecting a finite float, the token was 'nan'"},
      {"create FillColor32bpp f { }\nplay f 0 1 0 1e39 0\nend\n",
       "line 2 of main.txt: expecting a finite float, the token was '1e39'"},
      {"create Float a = linear [ 0 , inf , 1 ]\nend\n",
       "line 1 of main.txt: expecting a finite float, the token was 'inf'"},
      {"create Integer a = pivot 3000000000\nend\n", "line 1 of main.txt: int out of range, the token was '3000000000'"},
      {chain + "create FillColor32bpp f { color = c300 }\nplay f 0 1 0 1 0\nwait 1\nend\n",
       "Mover::valueAt: mover chain too deep (at most 256) : c300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mainText);
    // A new directory for each case keeps its script and output apart from those of the case
    // before.
    ScopedDemoDir dir;
    RunResult run = runScript(dir, c.mainText);
    // The status and the message are checked separately, because a run could fail for another
    // reason than the one the case is about.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(logHasException(c.message));
  }
}

TEST(MoverScriptRun, HeldResourcesAreReleasedByTheirHolders) {
  ScopedDemoDir dir;
  // The order of commands is the test. Changing m from t to u has to release t, or destroying t
  // would be refused. The list l holds a and m and must go before them, and m must go before u,
  // which it holds since the change.
  RunResult run = runScript(dir,
                            "create KeytrackFloat t = { 2 , [ { 0 , 0 } , { 1 , 1 } ] }\n"
                            "create KeytrackFloat u = { 1 , [ { 0 , 5 } ] }\n"
                            "create Float a = pivot 1\n"
                            "create Float m = keytrack [ linear , t , 1 ]\n"
                            "create Float l = moverslist [ ( a , 0.5 ) , ( m , 0.5 ) ]\n"
                            "modify m [ spline , u , 2 ]\n"
                            "destroy t\n"
                            "destroy l\n"
                            "destroy a\n"
                            "destroy m\n"
                            "destroy u\n"
                            "end\n");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  // The log must show these steps in this order, ending with the normal end message, so a command
  // that was skipped cannot go unnoticed.
  EXPECT_TRUE(logHasInOrder({"modify resource m", "destroy resource: t", "destroy resource: l", "destroy resource: a",
                             "destroy resource: m", "destroy resource: u", "message : end of demo"}));
}

TEST(MoverScriptRun, AMoverCycleAtAnInfiniteTimeEndsNormally) {
  // The local time (t - 0) * 3e38 is infinite from the second frame on.
  ScopedDemoDir dir;
  // A mover can only name one that exists, so the loop is closed by a later modify: a first reads
  // p, b reads a, and then a is changed to read b. From there on neither value has a fixed source.
  RunResult run = runScript(dir,
                            "create Vector3 p = pivot ( 1 , 2 , 3 )\n"
                            "create Vector3 a = clip [ ( 0 , 0 , 0 ) , ( 9 , 9 , 9 ) , p , wrap ]\n"
                            "create Vector3 b = clip [ ( 0 , 0 , 0 ) , ( 255 , 255 , 255 ) , a , clamp ]\n"
                            "modify a [ ( 0 , 0 , 0 ) , ( 9 , 9 , 9 ) , b , wrap ]\n"
                            "create FillColor32bpp f { color = a }\n"
                            "play f 0 1 0 3e38 0\n"
                            "wait 0.1\nend\n");
  // Status 0 means that the cycle was not reported as a chain that is too deep, the error that
  // ends the run for 300 linked movers.
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(logHasInOrder({"waitTime : 0.1", "message : end of demo"}));
}

// An entry played with base -1 and rate 0 reads its movers at local time -1
// on every frame: their first read there gives their value like any other.
TEST(MoverScriptRun, MoversReadFirstAtMinusOneGiveTheirValue) {
  // With rate 0 the elapsed time adds nothing to the base, so the local time stays at -1. The
  // first case reads a colour through a mover created in place, the second also reads the render
  // setting through one. There the green veil lies over a red ground, and red in the picture would
  // mean that the veil was not drawn as asked.
  struct Case {
    const char* mainText;
    // Red, green and blue from the high byte down: 100 is 0x64 and 90 is 0x5A.
    uint32_t pixel;
  } cases[] = {
      {"create FillColor32bpp grey { color = create Vector3 grey_level = pivot ( 100 , 100 , 100 ) }\n"
       "play grey 0 10 -1 0 0\n",
       0x646464u},
      {"create FillColor32bpp ground { color = const ( 200 , 0 , 0 ) }\n"
       "create FillColor32bpp veil { color = const ( 0 , 90 , 0 ) render = create Integer copy = pivot 32 }\n"
       "play ground 0 10 0 1 0\nplay veil 0 10 -1 0 1\n",
       0x005A00u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mainText);
    ScopedDemoDir dir;
    writeSmallConfig("NOSOUND\n");
    writeFile("main.txt", std::string(c.mainText) + "wait 99\n");
    RunResult run = runCapturingFrames(dir, 2);
    // The pictures are worth reading only after a good run, so a failure here leaves the test at
    // once and skips the remaining cases.
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    // Both frames are checked, since the first read at -1 and a repeated read at the same time
    // must give the same value.
    for (int frame = 0; frame < 2; ++frame) {
      const PngImage picture = readCapturedFrame(frame);
      // The width is settled first because the points below use column 63, the last one of a row.
      ASSERT_EQ(picture.width, 64);
      // The two points lie at the left and right edge and on different rows, so a fill that covers
      // only part of the picture would show.
      EXPECT_EQ(picture.at(0, 4), c.pixel) << "frame " << frame;
      EXPECT_EQ(picture.at(63, 43), c.pixel) << "frame " << frame;
    }
  }
}
