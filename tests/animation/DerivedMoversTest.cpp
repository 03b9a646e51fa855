// The random, keytrack, clip and moverslist kinds and the key-frame track
// resources, created through the Repository from script text as a run does.
#include "animation/DerivedMovers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <sstream>

#include "ZigzagTrack.h"
#include "core/ReferenceManual.h"
#include "support/ScriptFixture.h"

namespace {
using IT = InterpolationType;

const char* const kTriangle = "{ 3 , [ { 0 , 0 } , { 1 , 10 } , { 2 , 0 } ] }";

class DerivedMoversTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    RandomGenerator::resetSeedCounterForTests();
  }

  template <class T = float>
  static Mover<T>& mover(const std::string& name) {
    return repository().aquire<Mover<T>>(name);
  }
  // Creates every line of `lines`, each a create command without "create".
  void createAll(std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) create(line);
  }
  void modify(const std::string& text) { repository().modify(script(text)); }
  static int refCountOf(const std::string& name) { return repository().find(name)->refCount; }
  static std::string destroyError(const std::string& name) {
    return errorOf([&] { repository().destroy(name); });
  }
  struct Refusal {
    std::string text;  // a create command without "create"
    std::string message;
  };
  // Each text is refused with its message and leaves no resource named "bad".
  void expectRefused(std::initializer_list<Refusal> refusals) {
    for (const Refusal& r : refusals) {
      EXPECT_EQ(errorOf([&] { create(r.text); }), r.message) << r.text;
      EXPECT_EQ(repository().find("bad"), nullptr) << r.text;
    }
  }
  static std::string refusedDestroy(const std::string& name) {
    return "Repository::destroy: can not destroy " + name + ": at least one Parameter currently reference this symbol";
  }
};
}  // namespace

TEST_F(DerivedMoversTest, TracksAreNamedResourcesThatRefuseModify) {
  createAll({"KeytrackInt ti = { 1 , [ { 0 , 1 } ] }", "KeytrackFloat tf = { 1 , [ { 0 , 1 } ] }",
             "KeytrackVector2 t2 = { 1 , [ { 0 , ( 1 , 2 ) } ] }",
             "KeytrackVector3 t3 = { 1 , [ { 0 , ( 1 , 2 , 3 ) } ] }"});
  EXPECT_EQ(repository().find("ti")->typeName(), "Keytrack<int>");
  EXPECT_EQ(repository().find("tf")->typeName(), "Keytrack<float>");
  EXPECT_EQ(repository().find("t2")->typeName(), "Keytrack<Vector2>");
  EXPECT_EQ(repository().find("t3")->typeName(), "Keytrack<Vector3>");
  EXPECT_EQ(repository().aquire<Keytrack<Vector3>>("t3").value(0), Vector3(1, 2, 3));
  EXPECT_EQ(errorOf([&] { modify("tf { 1 , [ { 0 , 2 } ] }"); }),
            "line 1 of s5.txt: call of modify not alowed on this Resource");
  EXPECT_EQ(errorOf([&] { create("KeytrackFloat bad { 1 , [ { 0 , 1 } ] }"); }),
            "line 1 of s6.txt: expected token is '=' the token was '{'");
  EXPECT_EQ(repository().find("bad"), nullptr);

  std::ostringstream manual;
  printRepository(manual, repository());
  for (const char* keyword : {"KeytrackInt", "KeytrackFloat", "KeytrackVector2", "KeytrackVector3"})
    EXPECT_NE(manual.str().find("\n\n" + std::string(keyword) +
                                " -> Keytrack definition used by the MoverKeytrack<Type> resources\n\n"),
              std::string::npos)
        << keyword;
}

TEST_F(DerivedMoversTest, KeytrackMoversReadTheTrackTables) {
  createAll({std::string("KeytrackFloat tri = ") + kTriangle,
             "KeytrackFloat late = { 3 , [ { 1 , 10 } , { 2 , 20 } , { 3 , 30 } ] }",
             "KeytrackFloat one = { 5 , [ { 0 , 7 } ] }",
             "Float lin = keytrack [ linear , tri , 1 ]", "Float spl = keytrack [ spline , tri , 1 ]",
             "Float sq = keytrack [ square , tri , 1 ]", "Float ext = keytrack [ linear , late , 1 ]",
             "Float hold = keytrack [ square , late , 1 ]", "Float cos2 = keytrack [ cosine , tri , 2 ]",
             "Float flat = keytrack [ spline , one , 3 ]"});
  struct Case {
    const char* name;
    float t;
    float expected;
  } cases[] = {
      {"lin", 0.5f, 5.0f},  {"lin", 1.5f, 5.0f},  {"lin", 2.5f, 5.0f},  {"lin", -0.5f, 5.0f},
      {"lin", 2.0f, 0.0f},  {"spl", 0.5f, 5.0f},  {"spl", 1.25f, 7.5f}, {"spl", -0.5f, 5.0f},
      {"sq", 1.9f, 10.0f},  {"sq", 0.9f, 0.0f},   {"ext", 0.5f, 5.0f},  {"hold", 0.5f, 10.0f},
      {"flat", -3.0f, 7.0f}, {"flat", 0.0f, 7.0f}, {"flat", 100.0f, 7.0f},
      {"cos2", 0.5f, 10.0f},  // twice the time: the key at 1
      {"cos2", 1.0f, 0.0f},   // the last key, wrapped to 0
  };
  for (const Case& c : cases) EXPECT_EQ(mover(c.name).valueAt(c.t), c.expected) << c.name << " at " << c.t;
  EXPECT_NEAR(mover("cos2").valueAt(0.25f), 5.0 - 6.634e-6, 5e-7);  // 3.14159 falls a hair short

  expectRefused({
      {"Float bad = keytrack [ Cosine , tri , 1 ]",
       "line 1 of s11.txt: parse error: \t\tunknow InterpolationType: Cosine, it should be "
       "spline|linear|square|cosine"},
      {"Float bad = keytrack [ linear , lin , 1 ]",
       "Repository::aquire: type missmatch: lin is of type Mover<float>, expected type was Keytrack<float>"},
      {"Integer bad = keytrack [ linear , tri , 1 ]",
       "Repository::aquire: type missmatch: tri is of type Keytrack<float>, expected type was Keytrack<int>"},
      {"Float bad = keytrack [ linear , nothing , 1 ]", "Repository::aquire: resource not found : nothing"},
  });
}

// Keys whose times repeat or go back are kept as given, each such key named
// in the log with its track. At a time the track reads the segment that
// ends at the first key (after the first) whose time is above it, from the
// key listed before that one: a repeated time is a step, a key earlier than
// one before it is read only once the time has passed that one.
TEST_F(DerivedMoversTest, KeysOutOfOrderAreKeptAsGivenAndLogged) {
  const struct {
    std::string text;
    std::string logged;  // after "line 1 of <script>: "
    std::vector<std::pair<float, float>> linear, square;  // (time, value)
  } cases[] = {
      {"KeytrackFloat step = { 4 , [ { 0 , 0 } , { 1 , 100 } , { 1 , 200 } , { 2 , 0 } ] }",
       "track step: key 3 (time 1) is not later than key 2 (time 1); the keys are kept in the order given",
       {{0.5f, 50.0f}, {1.0f, 200.0f}, {1.5f, 100.0f}},
       {{0.5f, 0.0f}, {1.0f, 200.0f}, {1.5f, 200.0f}}},
      {"KeytrackFloat back = { 4 , [ { 0 , 0 } , { 2 , 100 } , { 1 , 300 } , { 3 , 0 } ] }",
       "track back: key 3 (time 1) is not later than key 2 (time 2); the keys are kept in the order given",
       {{1.0f, 50.0f}, {1.5f, 75.0f}, {2.0f, 150.0f}, {2.5f, 75.0f}},
       {{1.5f, 0.0f}, {2.0f, 300.0f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const size_t before = logLines().size();
    const std::string name = create(c.text);
    std::vector<std::string> added = logLines();
    added.erase(added.begin(), added.begin() + static_cast<std::ptrdiff_t>(before) + 1);  // after "create resource"
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].rfind("line 1 of s", 0), 0u) << added[0];
    EXPECT_EQ(added[0].substr(added[0].find(": ") + 2), c.logged);
    Keytrack<float>& track = repository().aquire<Keytrack<float>>(name);
    for (const auto& [t, value] : c.linear) EXPECT_EQ(track.interpolate(t, IT::Linear), value) << t;
    for (const auto& [t, value] : c.square) EXPECT_EQ(track.interpolate(t, IT::Square), value) << t;
  }
  // Keys in ascending order log nothing.
  const size_t before = logLines().size();
  create("KeytrackFloat fine = { 3 , [ { 0 , 0 } , { 1 , 100 } , { 2 , 0 } ] }");
  EXPECT_EQ(logLines().size(), before + 1);
}

TEST_F(DerivedMoversTest, KeytrackMoversOfEveryValueType) {
  createAll({"KeytrackInt ti = { 3 , [ { 0 , 0 } , { 1 , 10 } , { 2 , 0 } ] }",
             "KeytrackVector2 t2 = { 2 , [ { 0 , ( 0 , 10 ) } , { 4 , ( 8 , -10 ) } ] }",
             "KeytrackVector3 colour = { 2 , [ { 0 , ( 0 , 0 , 0 ) } , { 2 , ( 255 , 128 , 64 ) } ] }",
             "Integer mi = keytrack [ linear , ti , 1 ]", "Vector2 m2 = keytrack [ linear , t2 , 0.5 ]",
             "Vector3 mc = keytrack [ linear , colour , 1 ]"});
  EXPECT_EQ(mover<int>("mi").valueAt(0.55f), 5);
  EXPECT_EQ(mover<int>("mi").valueAt(1.5f), 5);
  EXPECT_EQ(mover<Vector2>("m2").valueAt(2.0f), Vector2(2, 5));
  EXPECT_EQ(mover<Vector3>("mc").valueAt(1.0f), Vector3(127.5f, 64, 32));  // the half-way colour
}

TEST_F(DerivedMoversTest, TwoMoversAtTwoSpeedsShareOneTrack) {
  createAll({"KeytrackFloat zig = " + zigzagTrackText(), "Float slow = keytrack [ linear , zig , 1 ]",
             "Float fast = keytrack [ linear , zig , 2.5 ]"});
  for (int frame = 0; frame < 400; ++frame) {
    const float t = frame * 0.05f;
    EXPECT_NEAR(mover("slow").valueAt(t), zigzagValue(t), 1e-3) << t;
    EXPECT_NEAR(mover("fast").valueAt(t), zigzagValue(t * 2.5f), 1e-3) << t;
  }
}

TEST_F(DerivedMoversTest, RandomMoversDrawAndHold) {
  create("Float r = random [ 0 , 100 , 0.5 ]");  // the first generator of the run: seed 3
  EXPECT_NEAR(mover("r").valueAt(0.0f), 4.5624f, 1e-4);
  EXPECT_NEAR(mover("r").valueAt(0.2f), 4.5624f, 1e-4);  // held
  EXPECT_NEAR(mover("r").valueAt(0.5f), 50.2113f, 1e-4);
  // A modification replaces the bounds and the period; the seed goes on.
  modify("r [ 0 , 1 , 0 ]");
  EXPECT_NEAR(mover("r").valueAt(0.6f), 0.614603f, 1e-6);

  // Period 0 draws at every later time, once per time (the mover's cache).
  create("Float every = random [ 0 , 1 , 0 ]");  // seed 4
  const float first = mover("every").valueAt(1.0f);
  EXPECT_EQ(mover("every").valueAt(1.0f), first);
  EXPECT_NE(mover("every").valueAt(2.0f), first);

  // The first call draws even before a period has passed.
  RandomGenerator::resetSeedCounterForTests();
  create("Float slow = random [ 0 , 100 , 5 ]");
  EXPECT_NEAR(mover("slow").valueAt(0.0f), 4.5624f, 1e-4);

  create("Integer digit = random [ 0 , 10 , 1 ]");
  create("Integer signed = random [ -5 , 5 , 1 ]");
  create("Vector3 grey = random [ ( 0 , 0 , 0 ) , ( 100 , 200 , -100 ) , 1 ]");
  std::set<int> digits, signs;
  for (int k = 0; k < 1000; ++k) {
    digits.insert(mover<int>("digit").valueAt(static_cast<float>(k)));
    signs.insert(mover<int>("signed").valueAt(static_cast<float>(k)));
    const Vector3 g = mover<Vector3>("grey").valueAt(static_cast<float>(k));
    EXPECT_EQ(g.y, 2 * g.x);  // one draw for every component
    EXPECT_EQ(g.z, -g.x);
  }
  EXPECT_EQ(digits, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(*signs.rbegin(), 4);  // the upper bound is never reached
  EXPECT_GE(*signs.begin(), -5);
}

TEST_F(DerivedMoversTest, ClipMoversLimitOrWrapTheirSource) {
  createAll({"Float up = pivot 2.25", "Float down = pivot -0.25", "Float one = pivot 1"});
  struct Case {
    const char* source;
    const char* mode;
    float expected;
  } cases[] = {
      {"up", "wrap", 0.25f}, {"down", "wrap", 0.75f}, {"one", "wrap", 0.0f},
      {"up", "clamp", 1.0f}, {"down", "clamp", 0.0f}, {"one", "clamp", 1.0f},
      {"up", "none", 2.25f},
  };
  int made = 0;
  for (const Case& c : cases) {
    const std::string name = "c" + std::to_string(++made);
    create("Float " + name + " = clip [ 0 , 1 , " + c.source + " , " + c.mode + " ]");
    EXPECT_EQ(mover(name).valueAt(0.0f), c.expected) << c.source << " " << c.mode;
  }
  createAll({"Vector3 v = pivot ( 300 , -5 , 20 )",
             "Vector3 lim = clip [ ( 0 , 0 , 0 ) , ( 255 , 255 , 255 ) , v , clamp ]",
             "Integer i = pivot 7", "Integer iw = clip [ -5 , 5 , i , wrap ]"});
  EXPECT_EQ(mover<Vector3>("lim").valueAt(0.0f), Vector3(255, 0, 20));
  EXPECT_EQ(mover<int>("iw").valueAt(0.0f), -3);

  expectRefused({
      {"Float bad = clip [ 1 , 1 , up , wrap ]", "line 1 of s15.txt: MoverClip::parse: wrap needs max above min"},
      {"Vector2 bad = clip [ ( 0 , 1 ) , ( 1 , 0 ) , v , wrap ]",
       "Repository::aquire: type missmatch: v is of type Mover<Vector3>, expected type was Mover<Vector2>"},
      {"Float bad = clip [ 0 , 1 , up , Clamp ]", "line 1 of s17.txt: wrong keyword must be clamp,wrap or none"},
  });
}

TEST_F(DerivedMoversTest, AClipReadingItselfGetsItsPreviousValue) {
  createAll({"Float ramp = linear [ 0 , 10 , 1 ]", "Float c = clip [ 0 , 4 , ramp , clamp ]"});
  EXPECT_EQ(mover("c").valueAt(0.5f), 4.0f);
  modify("c [ 0 , 3 , c , clamp ]");
  EXPECT_EQ(refCountOf("c"), 0);  // holding itself counts nothing
  EXPECT_EQ(refCountOf("ramp"), 0);
  EXPECT_EQ(mover("c").valueAt(0.6f), 3.0f);  // its own 4 of the previous time, clamped
  EXPECT_EQ(mover("c").valueAt(0.7f), 3.0f);
  repository().destroy("c");
  repository().destroy("ramp");
}

// A modify that makes a mover reach itself through clip and moverslist
// sources logs the cycle, named from the mover round to itself; one that
// closes no cycle logs nothing. Inside the cycle the mover reads its value of
// the previous time, 0 before its first.
TEST_F(DerivedMoversTest, AModifyThatClosesACycleLogsIt) {
  const struct {
    std::vector<std::string> setup;
    std::string modifyText;
    std::string logged;  // after "line 1 of <script>: ", "" for nothing
  } cases[] = {
      {{"Float a = pivot 2", "Float m = moverslist [ ( a , 1 ) ]"}, "m [ ( m , 1 ) ]", "mover m reads itself (m -> m)"},
      {{"Float a = pivot 2", "Float m = moverslist [ ( a , 1 ) ]"}, "m [ ( a , 1 ) , ( m , 1 ) ]",
       "mover m reads itself (m -> m)"},
      {{"Float ramp = linear [ 0 , 10 , 1 ]", "Float a = clip [ 0 , 4 , ramp , clamp ]",
        "Float b = clip [ 0 , 3 , a , clamp ]"},
       "a [ 0 , 4 , b , clamp ]", "mover a reads itself (a -> b -> a)"},
      {{"Vector2 v = pivot ( 1 , 1 )", "Vector2 c = clip [ ( 0 , 0 ) , ( 1 , 1 ) , v , none ]",
        "Vector2 l = moverslist [ ( v , 1 ) , ( c , 2 ) ]"},
       "c [ ( 0 , 0 ) , ( 1 , 1 ) , l , none ]", "mover c reads itself (c -> l -> c)"},
      {{"Float a = pivot 2", "Float b = moverslist [ ( a , 1 ) ]", "Float m = moverslist [ ( a , 1 ) ]"},
       "m [ ( a , 1 ) , ( b , 1 ) , ( b , 2 ) ]", ""},
  };
  const std::string after = ": where it comes back it reads its own value of the previous time (0 at first)";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modifyText);
    repository().resetForTests();
    registerAllResources();
    for (const std::string& line : c.setup) create(line);
    const size_t before = logLines().size();
    modify(c.modifyText);
    // The lines after "modify resource <name>".
    std::vector<std::string> added = logLines();
    added.erase(added.begin(), added.begin() + static_cast<std::ptrdiff_t>(before) + 1);
    if (c.logged.empty()) {
      EXPECT_TRUE(added.empty()) << added.front();
      continue;
    }
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].substr(added[0].find(": ") + 2), c.logged + after);
    EXPECT_EQ(added[0].rfind("line 1 of s", 0), 0u) << added[0];
  }
  EXPECT_EQ(mover("m").valueAt(0.0f), 8.0f);  // the shared b read once
  // A list that reads only itself stays at the value it had: 0 before its first.
  repository().resetForTests();
  registerAllResources();
  createAll({"Float a = pivot 2", "Float m = moverslist [ ( a , 1 ) ]"});
  modify("m [ ( m , 1 ) ]");
  EXPECT_EQ(mover("m").valueAt(0.0f), 0.0f);
  EXPECT_EQ(mover("m").valueAt(1.0f), 0.0f);
}

TEST_F(DerivedMoversTest, MoversListsSumTheirWeightedEntries) {
  createAll({"Float a = pivot 2", "Float b = pivot 5", "Integer ia = pivot 3", "Integer ib = pivot 4",
             "Float mean = moverslist [ ( a , 0.5 ) , ( b , 0.5 ) ]",
             "Integer imean = moverslist [ ( ia , 0.5 ) , ( ib , 0.5 ) ]",
             "Vector2 va = pivot ( 1 , -1 )", "Vector2 vsum = moverslist [ ( va , 1 ) , ( va , 2 ) , ( va , 3 ) ]"});
  EXPECT_EQ(mover("mean").valueAt(0.0f), 3.5f);
  EXPECT_EQ(mover<int>("imean").valueAt(0.0f), 3);  // trunc(trunc(1.5) + 2.0)
  EXPECT_EQ(mover<Vector2>("vsum").valueAt(0.0f), Vector2(6, -6));

  modify("mean [ ( b , 2 ) ]");  // the dropped entry is no longer read, nor held
  EXPECT_EQ(mover("mean").valueAt(1.0f), 10.0f);
  EXPECT_EQ(refCountOf("a"), 0);
  repository().destroy("a");
}

TEST_F(DerivedMoversTest, MoversListRefusals) {
  createAll({"Float a = pivot 1"});
  std::string nine = "Float bad = moverslist [ ( a , 1 )";
  for (int k = 1; k < 9; ++k) nine += " , ( a , 1 )";
  // Every refusal is an `error` (errorOf catches nothing else), and nothing stays referenced.
  expectRefused({
      {nine + " ]", "line 1 of s2.txt: MoversList::parse: more than 8 movers"},
      {"Float bad = moverslist [ ( a , 1 ) ; ( a , 1 ) ]", "line 1 of s3.txt: ResourceMovers<MoversList>: parse error"},
      {"Float bad = moverslist [ ]", "line 1 of s4.txt: expected token is '(' the token was ']'"},
      {"Float bad = moverslist [ ( a , 1 ) , ( b , 1 ) ]", "Repository::aquire: resource not found : b"},
  });
  EXPECT_EQ(refCountOf("a"), 0);
}

TEST_F(DerivedMoversTest, HeldTracksAndMoversCannotBeDestroyed) {
  // holder: the mover that holds; held: what it names; other: what a modify names instead.
  struct Case {
    std::vector<std::string> setup;
    std::string held;
    std::string modifyText;  // makes the holder name `other` instead of `held`
    std::string other;
  } cases[] = {
      {{"KeytrackFloat held = { 1 , [ { 0 , 1 } ] }", "KeytrackFloat other = { 1 , [ { 0 , 2 } ] }",
        "Float holder = keytrack [ linear , held , 1 ]"},
       "held", "holder [ square , other , 2 ]", "other"},
      {{"Float held = pivot 1", "Float other = pivot 2", "Float holder = clip [ 0 , 1 , held , clamp ]"},
       "held", "holder [ 0 , 1 , other , none ]", "other"},
      {{"Float held = pivot 1", "Float other = pivot 2", "Float holder = moverslist [ ( held , 1 ) , ( held , 2 ) ]"},
       "held", "holder [ ( other , 1 ) ]", "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup.back());
    repository().resetForTests();
    registerAllResources();
    for (const std::string& line : c.setup) create(line);
    EXPECT_EQ(destroyError(c.held), refusedDestroy(c.held));
    modify(c.modifyText);
    EXPECT_EQ(destroyError(c.other), refusedDestroy(c.other));
    repository().destroy(c.held);  // released by the modify
    repository().destroy("holder");
    repository().destroy(c.other);  // released by the holder's destruction
    EXPECT_EQ(repository().find(c.other), nullptr);
  }
}

TEST_F(DerivedMoversTest, ATimeWithTheSameBitsHitsTheCacheEvenNaN) {
  // Forty lists each reading the one before twice: 2^40 evaluations unless
  // every mover is evaluated once per time, NaN included.
  create("Float m0 = pivot 1");
  for (int k = 1; k <= 40; ++k) {
    const std::string previous = "m" + std::to_string(k - 1);
    create("Float m" + std::to_string(k) + " = moverslist [ ( " + previous + " , 1 ) , ( " + previous + " , 1 ) ]");
  }
  const float nan = std::nanf("");
  EXPECT_EQ(mover("m40").valueAt(nan), 1099511627776.0f);
  EXPECT_EQ(mover("m40").valueAt(0.0f), 1099511627776.0f);
  EXPECT_EQ(mover("m40").valueAt(-nan), 1099511627776.0f);

  // Two clips reading each other end at NaN as at any time.
  createAll({"Float ramp = linear [ 0 , 10 , 1 ]", "Float a = clip [ 0 , 4 , ramp , clamp ]",
             "Float b = clip [ 0 , 3 , a , clamp ]"});
  modify("a [ 0 , 4 , b , clamp ]");
  EXPECT_EQ(mover("a").valueAt(nan), 0.0f);
  EXPECT_EQ(mover("b").valueAt(std::numeric_limits<float>::infinity()), 0.0f);
}

TEST_F(DerivedMoversTest, MoverChainsAreBoundedInDepth) {
  // A parameter reading c<n> nests n clip evaluations over the pivot's one.
  create("Float c0 = pivot 7");
  const int longest = kMaxMoverDepth - 1;
  for (int k = 1; k <= longest + 1; ++k)
    create("Float c" + std::to_string(k) + " = clip [ 0 , 9 , c" + std::to_string(k - 1) + " , none ]");
  create("Probe p { amount = c" + std::to_string(longest) + " }");
  create("Probe q { amount = c" + std::to_string(longest + 1) + " }");
  Modifier& p = repository().aquire<Modifier>("p");
  Modifier& q = repository().aquire<Modifier>("q");
  p.execute(0.0f);
  EXPECT_EQ(ProbeEffect::log().back().amount, 7.0f);
  EXPECT_EQ(errorOf([&] { q.execute(1.0f); }),
            "Mover::valueAt: mover chain too deep (at most 256) : c" + std::to_string(longest + 1));
  EXPECT_EQ(moverEvaluationDepth(), 0);  // the failed evaluation left no count behind
  p.execute(2.0f);
  EXPECT_EQ(ProbeEffect::log().back().amount, 7.0f);
}
