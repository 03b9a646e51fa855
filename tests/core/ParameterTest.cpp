/*
 * Exercises the parameter classes on their own: reading a value from script text, limiting it to a
 * range, printing the default, and counting references to the resources they name. A parameter
 * stores either a constant or a symbol; a symbol is looked up in the repository when get() is
 * called, so a wrong name or type shows up there and not in parse(). Reading a symbol counts a
 * reference if the resource is stored at that moment, and the parameter gives it back when it is
 * switched or destroyed. Fake layers and a counting mover stand in for real resources.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/Mover.h"
#include "core/MoverParameter.h"
#include "core/SymbolParameter.h"
#include "core/ValueParameters.h"
#include "support/ScriptFixture.h"

namespace {
// Has just the two members that the size check of LayerParameter is tested with.
struct FakeLayer {
  int width = 0;
  int height = 0;
};
struct FakeOther {};
}  // namespace

// Supplies the type name used in descriptions and type errors. A specialization cannot be written
// inside the unnamed namespace, which is why that namespace is closed here and opened again below.
template <>
struct ResourceTypeName<FakeLayer> {
  static constexpr std::string_view value = "FakeLayer";
};
template <>
struct ResourceTypeName<FakeOther> {
  static constexpr std::string_view value = "FakeOther";
};

namespace {
// A float mover that counts its evaluations and returns 2 t.
class CountingMover final : public Mover<float> {
 public:
  float evaluate(float t) override {
    ++evaluations;
    return 2.0f * t;
  }
  // The mover is inserted from C++ and not read from a script, so there is nothing to parse.
  void parse(Tokenizer&) override {}
  int evaluations = 0;
};

template <class P>
std::string printed(const P& parameter) {
  std::ostringstream out;
  parameter.printDefault(out);
  return out.str();
}

class ParameterTest : public ScriptFixture {
 protected:
  template <class P>
  void parse(P& parameter, const std::string& text) {
    // Each call reads a new numbered text, so the number in an expected message is the count of
    // reads so far in that test.
    parameter.parse(script(text));
  }
  void insertLayer(const std::string& name, int width, int height) {
    repository().insert(std::make_unique<ResourceObject<FakeLayer>>(FakeLayer{width, height}), name);
  }
};
}  // namespace

TEST_F(ParameterTest, ConstantsAreLimitedWhenRead) {
  struct Case {
    const char* text;
    float lo, hi;
    float expected;
  } cases[] = {
      {"const 2.5", 0.0f, 1.0f, 1.0f}, {"const -2", 0.0f, 1.0f, 0.0f},   {"const 0.25", 0.0f, 1.0f, 0.25f},
      {"const 1e30", 0.0f, 1.0f, 1.0f}, {"const -7", -9999.0f, 9999.0f, -7.0f},
  };
  for (const Case& c : cases) {
    MoverParameter<float> p(0.5f);
    // The range has to be set before parse, since a constant is limited at the moment it is read.
    p.min = c.lo;
    p.max = c.hi;
    parse(p, c.text);
    EXPECT_EQ(p.get(0.0f), c.expected) << c.text;
    EXPECT_TRUE(p.constant());
  }
  MoverParameter<int> i(0);
  parse(i, "const -3");
  EXPECT_EQ(i.get(1.0f), -3);
  // No range was set, so the default maximum of 9999 applies to 123456.
  parse(i, "const 123456");
  EXPECT_EQ(i.get(1.0f), 9999);
  MoverParameter<Vector2> v(0.0f, 0.0f);
  v.min = Vector2(0, 0);
  v.max = Vector2(1, 1);
  // Each component is limited separately: -1 rises to 0 and 4 drops to 1.
  parse(v, "const ( -1 , 4 )");
  EXPECT_EQ(v.get(0.0f), Vector2(0, 1));
  // A NaN can only come from a mover at run time; the limit makes it min.
  EXPECT_EQ(clampToRange(Vector2(std::nanf(""), 4), v.min, v.max), Vector2(0, 1));
  // Ninth text of this test: five cases, two ints and one vector came before. A written nan is
  // refused while reading and never reaches the limit.
  EXPECT_EQ(errorOf([&] { parse(v, "const ( nan , 4 )"); }),
            "line 1 of s9.txt: expecting a finite float, the token was 'nan'");
}

TEST_F(ParameterTest, DefaultOutsideTheRangeIsLeftAlone) {
  // The range is applied to constants that are read and to values from movers, not to the value
  // given to the constructor.
  MoverParameter<float> p(5.0f);
  p.min = 0.0f;
  p.max = 1.0f;
  EXPECT_EQ(p.get(0.0f), 5.0f);
}

TEST_F(ParameterTest, MoverValuesAreLimitedOnEveryRead) {
  create("Vector3 colour = pivot ( 300 , -5 , 20 )");
  // Goes from 0 to 10 in one unit of time, so it gives 2.5 at 0.25 and 5 at 0.5; the second is cut
  // to the maximum of 4 below.
  create("Float f = linear [ 0 , 10 , 1 ]");
  MoverParameter<Vector3> c(0.0f, 0.0f, 0.0f);
  c.min = Vector3(0, 0, 0);
  c.max = Vector3(255, 255, 255);
  parse(c, "colour");
  EXPECT_EQ(c.get(0.0f), Vector3(255, 0, 20));
  MoverParameter<float> f(0.0f);
  f.max = 4.0f;
  parse(f, "f");
  EXPECT_EQ(f.get(0.25f), 2.5f);
  EXPECT_EQ(f.get(0.5f), 4.0f);
  MoverParameter<Vector2> wrongType(0.0f, 0.0f);
  // parse accepts the name although colour is a Vector3 mover; the mismatch is reported only by
  // get.
  parse(wrongType, "colour");
  EXPECT_EQ(errorOf([&] { wrongType.get(0.0f); }),
            "Repository::aquire: type missmatch: colour is of type Mover<Vector3>, expected type was Mover<Vector2>");
}

TEST_F(ParameterTest, DefaultTexts) {
  MoverParameter<float> volume(1.0f);
  volume.min = 0.0f;
  volume.max = 1.0f;
  EXPECT_EQ(printed(volume), "default value = 1, range = [0,1]");
  EXPECT_EQ(volume.description(), "Mover<float> or constant value");
  EXPECT_EQ(printed(MoverParameter<int>(32)), "default value = 32, range = [-9999,9999]");
  EXPECT_EQ(printed(MoverParameter<Vector2>(1.0f, 0.5f)),
            "default value = (1,0.5), range = [(-9999,-9999),(9999,9999)]");
  EXPECT_EQ(printed(MoverParameter<Vector3>(0.0f, 0.0f, 2.5f)),
            "default value = (0,0,2.5), range = [(-9999,-9999,-9999),(9999,9999,9999)]");
  EXPECT_EQ(MoverParameter<Vector3>(0.0f, 0.0f, 0.0f).description(), "Mover<Vector3> or constant value");
  // The symbol a mover parameter holds before any name is read.
  EXPECT_EQ(MoverParameter<int>(0).symbol(), "default_mover_symbol");
  EXPECT_EQ(printed(BooleanParameter(false)), "default boolean = false");
  EXPECT_EQ(printed(StringParameter("")), "default string = ");
  EXPECT_EQ(printed(StringParameter("music.mod")), "default string = music.mod");
  EXPECT_EQ(BooleanParameter(true).description(), "boolean value");
  EXPECT_EQ(StringParameter("").description(), "string");
  SymbolParameter<FakeLayer> layer("screen");
  EXPECT_EQ(printed(layer), "default symbol = screen");
  EXPECT_EQ(layer.description(), "symbol of a FakeLayer Resource");
  EXPECT_EQ(SymbolParameter<Mover<Vector3>>("default_symbol").description(), "symbol of a Mover<Vector3> Resource");
}

TEST_F(ParameterTest, SwitchingMoversReleasesEachReference) {
  create("Float a = pivot 1");
  create("Float b = pivot 2");
  MoverParameter<float> p(0.0f);
  parse(p, "a");
  EXPECT_EQ(repository().find("a")->refCount, 1);
  parse(p, "b");
  EXPECT_EQ(repository().find("a")->refCount, 0);
  EXPECT_EQ(repository().find("b")->refCount, 1);
  EXPECT_EQ(p.get(0.0f), 2.0f);
  parse(p, "const 3");
  EXPECT_EQ(repository().find("b")->refCount, 0);
  EXPECT_EQ(p.symbol(), "b");  // kept, not counted
  // destroy refuses a resource that is still referenced, so both calls succeed only because the
  // counts are back at 0, even though p still holds the name b.
  repository().destroy("a");
  repository().destroy("b");
}

TEST_F(ParameterTest, InlineFormsCreateOrModifyAndCount) {
  MoverParameter<float> p(0.0f);
  parse(p, "create Float z = pivot 1.5");
  EXPECT_EQ(p.symbol(), "z");
  EXPECT_EQ(repository().find("z")->refCount, 1);
  EXPECT_EQ(p.get(0.0f), 1.5f);
  MoverParameter<float> q(0.0f);
  // Changes the mover that p already uses instead of making a second one, so z now has two
  // references.
  parse(q, "modify z 4");
  EXPECT_EQ(repository().find("z")->refCount, 2);
  // Read at another time than p's read, because a mover keeps the value of the last time asked
  // for.
  EXPECT_EQ(q.get(1.0f), 4.0f);
}

TEST_F(ParameterTest, ANameNotYetStoredIsHeldButNotCounted) {
  auto p = std::make_unique<MoverParameter<float>>(0.0f);
  parse(*p, "later");
  EXPECT_FALSE(p->holdsReference());
  EXPECT_EQ(errorOf([&] { p->get(0.0f); }), "Repository::aquire: resource not found : later");
  create("Float later = pivot 6");
  // The lookup happens on each get, so the name works as soon as the resource exists, still
  // without being counted.
  EXPECT_EQ(p->get(0.0f), 6.0f);
  EXPECT_EQ(repository().find("later")->refCount, 0);
  p.reset();  // releases nothing it did not count
  EXPECT_EQ(repository().find("later")->refCount, 0);
  // Adds one count by hand; a SymbolParameter that names something not stored must leave it
  // untouched when it is destroyed.
  repository().reference("later");
  auto s = std::make_unique<SymbolParameter<FakeLayer>>("screen");
  parse(*s, "nothing_yet");
  s.reset();
  EXPECT_EQ(repository().find("later")->refCount, 1);
}

TEST_F(ParameterTest, AMoverIsEvaluatedOncePerTime) {
  auto counting = std::make_unique<CountingMover>();
  // Taken before ownership moves into the repository, so that the counter can still be read.
  CountingMover& mover = *counting;
  repository().insert(std::make_unique<ResourceOwner<Mover<float>>>(std::move(counting)), "count");
  MoverParameter<float> p(0.0f), q(0.0f);
  parse(p, "count");
  parse(q, "count");
  EXPECT_EQ(p.get(1.0f), 2.0f);
  EXPECT_EQ(q.get(1.0f), 2.0f);
  EXPECT_EQ(mover.evaluations, 1);
  EXPECT_EQ(p.get(2.0f), 4.0f);
  EXPECT_EQ(p.get(1.0f), 2.0f);
  // Only the value of the latest time is kept: one evaluation for time 1, shared by p and q, one
  // for time 2, and another on going back to 1.
  EXPECT_EQ(mover.evaluations, 3);
}

TEST_F(ParameterTest, LayerLimitsAreCheckedOnEveryFetch) {
  // With setSize(256, 256) the layer must match exactly; without it each side may run from 1 to
  // 8192.
  struct Case {
    int width, height;
    bool exact256;
    bool accepted;
  } cases[] = {
      {256, 256, true, true},  {256, 255, true, false}, {257, 256, true, false},   {1, 1, false, true},
      {8192, 8192, false, true}, {0, 5, false, false},  {8193, 1, false, false}, {5, -1, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The name differs for each case because insert refuses one that is already present.
    std::string name = "layer" + std::to_string(n++);
    insertLayer(name, c.width, c.height);
    LayerParameter<FakeLayer> p("screen");
    if (c.exact256) p.setSize(256, 256);
    parse(p, name);
    std::string message = errorOf([&] { p.get(); });
    EXPECT_EQ(message, c.accepted ? "(no error)" : "wrong Layer dimensions when aquiring " + name)
        << c.width << "x" << c.height;
  }
}

TEST_F(ParameterTest, LayerOfAnotherTypeGivesTheTypeMessage) {
  // FakeOther has no width or height: the type must be refused before any size is looked at.
  repository().insert(std::make_unique<ResourceObject<FakeOther>>(), "other");
  LayerParameter<FakeLayer> p("other");
  EXPECT_EQ(errorOf([&] { p.get(); }),
            "Repository::aquire: type missmatch: other is of type FakeOther, expected type was FakeLayer");
}

TEST_F(ParameterTest, LayersAreCountedOnlyOnceAValueIsRead) {
  insertLayer("screen", 64, 48);
  insertLayer("a", 8, 8);
  insertLayer("b", 8, 8);
  {
    // A default symbol can be fetched but is not counted, so screen stays at 0 throughout, also
    // after p is gone.
    LayerParameter<FakeLayer> p("screen");
    EXPECT_EQ(p.get().width, 64);
    EXPECT_EQ(repository().find("screen")->refCount, 0);
    parse(p, "a");
    parse(p, "b");
    EXPECT_EQ(repository().find("a")->refCount, 0);
    EXPECT_EQ(repository().find("b")->refCount, 1);
    // Allowed because reading b released a; the next line is refused because p still counts b.
    repository().destroy("a");
    EXPECT_NE(errorOf([] { repository().destroy("b"); }), "(no error)");
  }
  EXPECT_EQ(repository().find("b")->refCount, 0);
  EXPECT_EQ(repository().find("screen")->refCount, 0);
}

TEST_F(ParameterTest, BooleanAndStringValues) {
  BooleanParameter flag(false);
  parse(flag, "true");
  EXPECT_TRUE(flag.value);
  // Only the lower-case spelling is accepted.
  EXPECT_EQ(errorOf([&] { parse(flag, "TRUE"); }), "line 1 of s2.txt: expecting bool, the token was 'TRUE'");
  StringParameter text("x");
  // An empty quoted text is a value and replaces the x.
  parse(text, "\"\"");
  EXPECT_EQ(text.value, "");
  parse(text, "\"a b\"");
  EXPECT_EQ(text.value, "a b");
  EXPECT_EQ(errorOf([&] { parse(text, "word"); }), "line 1 of s5.txt: expected token is '\"' the token was 'word'");
}
