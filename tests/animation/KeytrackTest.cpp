/*
 * Checks how a track of timed keys is parsed from text and read back at arbitrary times as float,
 * int, Vector2 or Vector3 values. The fixture writes the text to a file, tokenizes and parses it,
 * and the tests compare the values or whole error messages that come out. A read wraps the time
 * into the loop, whose length is the last key time, finds the segment that holds it and blends the
 * keys around it. The track remembers the segment it found last, so several tests check that a
 * read gives the same value whatever was read before.
 */
#include "animation/Keytrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/Error.h"
#include "core/Tokenizer.h"
#include "ZigzagTrack.h"
#include "support/TestSupport.h"

namespace {
using IT = InterpolationType;

class KeytrackTest : public ::testing::Test {
 protected:
  // The tokenizer reads from a named file, so the text goes through t.txt, and that name turns up
  // in the expected error messages. The tokenizer is gone when this returns while the track lives
  // on, so a parsed track must not depend on it.
  template <class T>
  std::unique_ptr<Keytrack<T>> track(const std::string& text) {
    writeFile("t.txt", text);
    Tokenizer tokens("t.txt");
    return Keytrack<T>::parse(tokens);
  }

  // Turns a refusal into its message. The marker returned otherwise differs from the expected
  // messages, so a text that is wrongly accepted fails the comparison.
  template <class T>
  std::string parseError(const std::string& text) {
    try {
      track<T>(text);
    } catch (const error& e) {
      return e.message;
    }
    return "(accepted)";
  }

  ScopedDemoDir dir_;
};

// Rises from 0 to 10 and falls back over a loop of length 2. First and last key are equal, so the
// wrap from 2 to 0 makes no jump.
const char* const kTriangle = "{ 3 , [ { 0 , 0 } , { 1 , 10 } , { 2 , 0 } ] }";
// The y component is -2 times the x component at each key, so one expected number serves both.
const char* const kTriangleVector2 = "{ 3 , [ { 0 , ( 0 , 0 ) } , { 1 , ( 10 , -20 ) } , { 2 , ( 0 , 0 ) } ] }";
// Here z is also 0.4 times x, which makes the expected vector a multiple of the float result.
const char* const kTriangleVector3 =
    "{ 3 , [ { 0 , ( 0 , 0 , 0 ) } , { 1 , ( 10 , -20 , 4 ) } , { 2 , ( 0 , 0 , 0 ) } ] }";
}  // namespace

TEST_F(KeytrackTest, LinearReadsLoopOverTheLastKeyTime) {
  auto floats = track<float>(kTriangle);
  auto ints = track<int>(kTriangle);
  auto pairs = track<Vector2>(kTriangleVector2);
  auto triples = track<Vector3>(kTriangleVector3);
  // Times outside 0 to 2 are brought in by whole loops: -4.75 + 6 = 1.25, a quarter of the way
  // down from 10, gives 7.5. The large times end the same way: 2000000.5 leaves 0.5, while 1e7 and
  // 3e38 are even as floats and leave 0.
  struct Case {
    float t;
    float expected;  // of the float track; the others scale with it
  } cases[] = {
      {0.5f, 5.0f},  {1.5f, 5.0f},  {2.5f, 5.0f},        {-0.5f, 5.0f},   {2.0f, 0.0f},
      {0.0f, 0.0f},  {1.0f, 10.0f}, {0.25f, 2.5f},       {-4.75f, 7.5f},  {2000000.5f, 5.0f},
      {-1e7f, 0.0f}, {3e38f, 0.0f}, {1.75f, 2.5f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(floats->interpolate(c.t, IT::Linear), c.expected) << c.t;
    // The int track drops the fraction of the blended value, so 2.5 reads as 2 and 7.5 as 7.
    EXPECT_EQ(ints->interpolate(c.t, IT::Linear), static_cast<int>(c.expected)) << c.t;
    EXPECT_EQ(pairs->interpolate(c.t, IT::Linear), Vector2(c.expected, -2 * c.expected)) << c.t;
    EXPECT_EQ(triples->interpolate(c.t, IT::Linear), Vector3(c.expected, -2 * c.expected, 0.4f * c.expected))
        << c.t;
  }
}

TEST_F(KeytrackTest, TimesThatAreNotNumbersGiveNoHangAndNoStrayRead) {
  auto floats = track<float>(kTriangle);
  auto ints = track<int>(kTriangle);
  const float inf = std::numeric_limits<float>::infinity();
  for (float t : {inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
    for (IT type : {IT::Square, IT::Linear, IT::Cosine, IT::Spline}) {
      // Square is exempt because it returns a stored key without any arithmetic on the time, so it
      // need not give NaN.
      EXPECT_TRUE(std::isnan(floats->interpolate(t, type)) || type == IT::Square) << t;
      EXPECT_EQ(ints->interpolate(t, type), 0) << t;  // NaN truncates to 0
      // A segment uses its key and the next one. With three keys the last segment starts at index
      // 1, and a higher index would read beyond the keys.
      EXPECT_LE(floats->cachedIndex(), 1);
    }
  }
}

TEST_F(KeytrackTest, BeforeTheFirstKeyLinearExtrapolatesAndSquareHolds) {
  // The loop runs from 0 to 3 although the first key is at 1, so 0.5 is not wrapped but falls in
  // front of segment 0. Its fraction is (0.5 - 1) / (2 - 1) = -0.5, and 10 - 0.5 * 10 gives 5.
  // Square has no earlier key to return and keeps the first.
  const char* text = "{ 3 , [ { 1 , 10 } , { 2 , 20 } , { 3 , 30 } ] }";
  auto floats = track<float>(text);
  auto ints = track<int>(text);
  EXPECT_EQ(floats->interpolate(0.5f, IT::Linear), 5.0f);
  EXPECT_EQ(floats->segmentFraction(0, 0.5f), -0.5f);
  EXPECT_EQ(ints->interpolate(0.5f, IT::Linear), 5);
  EXPECT_EQ(floats->interpolate(0.5f, IT::Square), 10.0f);
  EXPECT_EQ(ints->interpolate(0.5f, IT::Square), 10);
}

TEST_F(KeytrackTest, SquareGivesTheKeyAtOrBeforeTheTime) {
  auto floats = track<float>(kTriangle);
  // A key takes effect exactly at its own time: 0.99 still gives 0 and 1.0 gives 10. The last key
  // is reached only as the start of the next loop, since 2.0 wraps to 0, and 3.5 wraps to 1.5.
  struct Case {
    float t;
    float expected;
  } cases[] = {{1.9f, 10.0f}, {0.99f, 0.0f}, {1.0f, 10.0f}, {2.0f, 0.0f}, {3.5f, 10.0f}};
  for (const Case& c : cases) EXPECT_EQ(floats->interpolate(c.t, IT::Square), c.expected) << c.t;
}

TEST_F(KeytrackTest, OneKeyTrackIsConstant) {
  // The declared size 5 only caps the keys; the key time 0 gives no loop length.
  for (const char* text : {"{ 5 , [ { 0 , 1 } ] }", "{ 1 , [ { 3 , 1 } ] }", "{ 1 , [ { -2 , 1 } ] }"}) {
    // Key times 0 and -2 are accepted here although longer tracks need a last key time above 0; a
    // constant needs no loop.
    auto floats = track<float>(text);
    auto ints = track<int>(text);
    ASSERT_EQ(floats->count(), 1);
    for (float t : {-3.0f, 0.0f, 0.7f, 100.0f}) {
      for (IT type : {IT::Square, IT::Linear, IT::Cosine, IT::Spline}) {
        EXPECT_EQ(floats->interpolate(t, type), 1.0f) << text << " at " << t;
        EXPECT_EQ(ints->interpolate(t, type), 1) << text << " at " << t;
      }
    }
  }
  // Linear, cosine and spline take the shortcut and leave the cache as it was.
  auto shortcut = track<float>("{ 1 , [ { 3 , 1 } ] }");
  shortcut->interpolate(1.0f, IT::Cosine);
  // Index -1 and time -1 are the values of a track that has not searched yet.
  EXPECT_EQ(shortcut->cachedIndex(), -1);
  EXPECT_EQ(shortcut->cachedTime(), -1.0f);
}

// A spline blends four keys, so a track of three falls back to the linear result. The comparison
// is exact, wrapped times such as 2.5 and -0.3 included.
TEST_F(KeytrackTest, SplineOnThreeKeysIsLinear) {
  auto floats = track<float>(kTriangle);
  auto triples = track<Vector3>(kTriangleVector3);
  for (float t : {0.1f, 0.5f, 1.25f, 1.9f, 2.5f, -0.3f}) {
    EXPECT_EQ(floats->interpolate(t, IT::Spline), floats->interpolate(t, IT::Linear)) << t;
    EXPECT_EQ(triples->interpolate(t, IT::Spline), triples->interpolate(t, IT::Linear)) << t;
  }
}

TEST_F(KeytrackTest, SplineOnFourKeysWrapsItsNeighboursAroundTheEnds) {
  // Keys 0, 10, 40, 20 at times 0 to 3. At u = 0.5 the value is
  // p1 + 0.5 (p2 - p0) + 0.25 (2 p0 - 2 p1 + p2 - p3) + 0.125 (p3 - p2 - p0 + p1):
  //   segment 0: p0 = 20 (the last key), p1 = 0, p2 = 10, p3 = 40: -1.25
  //   segment 1: p0 = 0, p1 = 10, p2 = 40, p3 = 20: 28.75
  //   segment 2: p0 = 10, p1 = 40, p2 = 20, p3 = 0 (the first key): 36.25
  auto floats = track<float>("{ 4 , [ { 0 , 0 } , { 1 , 10 } , { 2 , 40 } , { 3 , 20 } ] }");
  auto ints = track<int>("{ 4 , [ { 0 , 0 } , { 1 , 10 } , { 2 , 40 } , { 3 , 20 } ] }");
  auto pairs = track<Vector2>(
      "{ 4 , [ { 0 , ( 0 , 0 ) } , { 1 , ( 10 , -20 ) } , { 2 , ( 40 , -80 ) } , { 3 , ( 20 , -40 ) } ] }");
  struct Case {
    float t;
    float expected;
    int expectedInt;  // truncated toward zero
  } cases[] = {
      {0.5f, -1.25f, -1}, {1.5f, 28.75f, 28}, {2.5f, 36.25f, 36},
      {0.0f, 0.0f, 0},    {1.0f, 10.0f, 10},  {2.0f, 40.0f, 40},  // through every key
  };
  // At u = 0 the formula leaves p1 and at u = 1 its terms add up to p2, so the curve meets the
  // keys. In segment 1 at 0.5 it is 10 + 20 + 0 - 1.25 = 28.75. It is linear in the key values, so
  // y stays -2 times x.
  for (const Case& c : cases) {
    EXPECT_EQ(floats->interpolate(c.t, IT::Spline), c.expected) << c.t;
    EXPECT_EQ(ints->interpolate(c.t, IT::Spline), c.expectedInt) << c.t;
    EXPECT_EQ(pairs->interpolate(c.t, IT::Spline), Vector2(c.expected, -2 * c.expected)) << c.t;
  }
}

TEST_F(KeytrackTest, CosineUsesTheConstantSlightlyBelowPi) {
  // 1 - cos(0.5 * 3.14159) is 1 - 1.3268e-6, so the half-way value is short of 5 by 6.634e-6.
  auto floats = track<float>(kTriangle);
  auto ints = track<int>(kTriangle);
  auto pairs = track<Vector2>(kTriangleVector2);
  const float halfWay = floats->interpolate(0.5f, IT::Cosine);
  EXPECT_LT(halfWay, 5.0f);
  // The tolerance is about one float step near 5, tight enough to tell this constant from a more
  // exact pi, which would give 5.
  EXPECT_NEAR(halfWay, 5.0 - 6.634e-6, 5e-7);
  EXPECT_EQ(ints->interpolate(0.5f, IT::Cosine), 4);  // 4.99999 truncated
  EXPECT_EQ(ints->interpolate(1.5f, IT::Cosine), 5);  // 5.00001 on the way down
  EXPECT_NEAR(pairs->interpolate(0.5f, IT::Cosine).y, -10.0 + 1.3268e-5, 2e-6);
  EXPECT_EQ(floats->interpolate(0.0f, IT::Cosine), 0.0f);
  EXPECT_EQ(floats->interpolate(1.0f, IT::Cosine), 10.0f);
}

// From the second frame on, the faster reader moves ahead and the next frame's slower read falls
// behind it again, for example 0.05, 0.125, then 0.1. One remembered segment thus serves times
// that go back and forth.
TEST_F(KeytrackTest, InterleavedReadersAtTwoSpeedsShareTheCacheCorrectly) {
  auto zigzag = track<float>(zigzagTrackText());
  for (int frame = 0; frame < 400; ++frame) {
    const float t = frame * 0.05f;
    for (float speed : {1.0f, 2.5f}) {
      const float scaled = t * speed;
      EXPECT_NEAR(zigzag->interpolate(scaled, IT::Linear), zigzagValue(scaled), 1e-3) << scaled;
    }
  }
}

TEST_F(KeytrackTest, SegmentSearchGoesForwardFromTheCacheAndRestartsBelowIt) {
  auto floats = track<float>("{ 5 , [ { 0 , 0 } , { 1 , 1 } , { 2 , 2 } , { 3 , 3 } , { 4 , 4 } ] }");
  EXPECT_EQ(floats->findSegment(2.5f), 2);
  EXPECT_EQ(floats->cachedIndex(), 2);
  EXPECT_EQ(floats->cachedTime(), 2.5f);
  EXPECT_EQ(floats->findSegment(3.5f), 3);
  // 0.5 lies before the remembered segment 3, so a search that only went forward would miss
  // segment 0.
  EXPECT_EQ(floats->findSegment(0.5f), 0);
  // The loop length is 4: -0.5 becomes 3.5, and the end itself counts as the start of the next
  // loop, so results stay below 4.
  EXPECT_EQ(floats->wrapTime(-0.5f), 3.5f);
  EXPECT_EQ(floats->wrapTime(4.0f), 0.0f);
  // A tiny negative time wraps to 4 - 1e-9, which rounds to 4 itself: back to 0.
  EXPECT_EQ(floats->wrapTime(-1e-9f), 0.0f);
}

TEST_F(KeytrackTest, VectorTrackReadsItsComponents) {
  auto colour = track<Vector3>("{ 2 , [ { 0 , ( 0 , 0 , 0 ) } , { 2 , ( 255 , 128 , 0 ) } ] }");
  ASSERT_EQ(colour->count(), 2);
  EXPECT_EQ(colour->time(1), 2.0f);
  EXPECT_EQ(colour->value(1), Vector3(255, 128, 0));
  EXPECT_EQ(colour->interpolate(1.0f, IT::Linear), Vector3(127.5f, 64.0f, 0.0f));
  EXPECT_EQ(colour->interpolate(1.0f, IT::Square), Vector3(0, 0, 0));
}

TEST_F(KeytrackTest, KeysAtOneTimeMakeAStepWithoutDividingByZero) {
  auto step = track<float>("{ 4 , [ { 1 , 5 } , { 1 , 7 } , { 2 , 10 } , { 3 , 10 } ] }");
  EXPECT_EQ(step->interpolate(0.5f, IT::Linear), 5.0f);  // before the first key: the zero-length segment
  // Of two keys at one time the later one wins from that time on. At 1.5 the read is halfway from
  // 7 to 10, which gives 8.5.
  EXPECT_EQ(step->interpolate(1.0f, IT::Linear), 7.0f);
  EXPECT_EQ(step->interpolate(1.5f, IT::Linear), 8.5f);
}

TEST_F(KeytrackTest, ParseRefusesMalformedTracksWithTheirPosition) {
  // The newlines in the texts move the bad key to a later line, which shows that the message
  // reports where the key stands and not where the track begins. The last key time is tested only
  // for tracks of more than one key.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"{ 0 , [ { 0 , 1 } ] }", "line 1 of t.txt: Keytrack::parse: key count must be 1 or more : 0"},
      {"{ -3 , [ { 0 , 1 } ] }", "line 1 of t.txt: Keytrack::parse: key count must be 1 or more : -3"},
      {"{ 1 , [ { 0 , 1 } ,\n{ 1 , 2 } ] }", "line 2 of t.txt: Keytrack::parse: more keys than the declared count : 1"},
      {"{ 2 , [ { 0 , 1 } , { 1 , 2 } ,\n\n { 2 , 3 } ] }",
       "line 3 of t.txt: Keytrack::parse: more keys than the declared count : 2"},
      {"{ 2 , [ { 0 , 1 } , { 0 , 2 } ] }", "line 1 of t.txt: Keytrack::parse: last key time must be above 0 : 0"},
      {"{ 2 , [ { 0 , 1 } ,\n { -1.5 , 2 } ] }",
       "line 2 of t.txt: Keytrack::parse: last key time must be above 0 : -1.5"},
      {"{ 2 , [ { 0 , 1 } , { -1 , 2 } ] }",
       "line 1 of t.txt: Keytrack::parse: last key time must be above 0 : -1"},
      {"{ 2 , [ { 0 , 1 } , { nan , 2 } ] }", "line 1 of t.txt: expecting a finite float, the token was 'nan'"},
      {"{ 2 , [ { 0 , 1 } ; { 1 , 2 } ] }", "line 1 of t.txt: ResourceKeytrack - parse error"},
      {"{ 2 , [ ] }", "line 1 of t.txt: expected token is '{' the token was ']'"},
      {"{ 2 , [ { 0 , x } ] }", "line 1 of t.txt: expecting float, the token was 'x'"},
      {"{ 2 , [ { 0 , 1 } , { 1 , 2 } ] ", "line 1 of t.txt: expected token is '}' the token was 'end of file'"},
      {"3 , [ { 0 , 1 } ] }", "line 1 of t.txt: expected token is '{' the token was '3'"},
  };
  for (const Case& c : cases) EXPECT_EQ(parseError<float>(c.text), c.message) << c.text;
  EXPECT_EQ(parseError<Vector2>("{ 1 , [ { 0 , 1 } ] }"), "line 1 of t.txt: expected token is '(' the token was '1'");
}

TEST_F(KeytrackTest, HugeDeclaredCountOnlyCapsTheKeys) {
  auto floats = track<float>("{ 2000000000 , [ { 0 , 1 } , { 1 , 2 } ] }");
  // The count comes from the keys read. Storage must grow with them too, since reserving two
  // billion keys of a float time and a float value would take about 16 GB.
  EXPECT_EQ(floats->count(), 2);
}

TEST(InterpolationType, KeywordsAreExactAndCaseSensitive) {
  ScopedDemoDir dir;
  struct Case {
    const char* word;
    IT type;
  } cases[] = {{"spline", IT::Spline}, {"cosine", IT::Cosine}, {"square", IT::Square}, {"linear", IT::Linear}};
  for (const Case& c : cases) {
    writeFile("t.txt", c.word);
    Tokenizer tokens("t.txt");
    EXPECT_EQ(readInterpolationType(tokens), c.type) << c.word;
  }
  writeFile("t.txt", "\nCosine");
  Tokenizer tokens("t.txt");
  try {
    readInterpolationType(tokens);
    // FAIL returns from the test and throws nothing, so the handler below sees only the refusal.
    FAIL() << "Cosine accepted";
  } catch (const error& e) {
    EXPECT_EQ(e.message,
              "line 2 of t.txt: parse error: \t\tunknow InterpolationType: Cosine, it should be "
              "spline|linear|square|cosine");
  }
}
