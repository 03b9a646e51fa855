/*
 * These tests write mover creation texts to small script files, have the factory parse them, and
 * compare what valueAt returns at chosen times with values worked out by hand. A text passes
 * through a tokenizer into createMover, which gives back a resource whose owned mover is then
 * read. The fixture keeps both tokenizers and resources, so references handed to a test last as
 * long as it runs. The repository is reset before and after each test, so no entry carries over
 * from one to the next.
 */
#include "core/Mover.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "animation/AnalyticMovers.h"
#include "animation/MoverFactory.h"
#include "core/Error.h"
#include "core/Repository.h"
#include "support/TestSupport.h"

namespace {
class CountingMover final : public Mover<int> {
 public:
  // The result encodes both facts the cache test needs: the hundreds count the evaluations and the
  // rest is the truncated time. The first call at -1 gives 1 * 100 - 1 = 99.
  int evaluate(float t) override { return ++evaluations * 100 + static_cast<int>(t); }
  void parse(Tokenizer&) override {}
  int evaluations = 0;
};

class MoverTest : public ::testing::Test {
 protected:
  void SetUp() override { repository().resetForTests(); }
  void TearDown() override {
    repository().resetForTests();
    scripts_.clear();
  }

  // Files are numbered by how many scripts the test has already opened, so the third text of a
  // test is m3.txt, and error messages quote that name. Tokenizers are held by pointer, so a
  // returned reference survives growth of the vector.
  Tokenizer& script(const std::string& text) {
    std::string name = "m" + std::to_string(scripts_.size() + 1) + ".txt";
    writeFile(name, text);
    scripts_.push_back(std::make_unique<Tokenizer>(name));
    return *scripts_.back();
  }
  // The mover made by the creation text (after the resource name).
  template <class T>
  Mover<T>& make(const std::string& text) {
    // The resource is stored before its mover is handed out, which keeps the returned reference
    // valid until the fixture is destroyed. The cast below is unchecked and relies on
    // createMover<T> having built an owner of the same T.
    resources_.push_back(createMover<T>(script(text)));
    return static_cast<ResourceOwner<Mover<T>>&>(*resources_.back()).get();
  }
  template <class T>
  std::string errorOfMake(const std::string& text) {
    // A text that fails to parse adds no resource, but its script stays in the list, so the file
    // number still advances for the next text.
    try {
      make<T>(text);
    } catch (const error& e) {
      return e.message;
    }
    return "(no error)";
  }

  // Declared first, so it is destroyed last, after the resources and tokenizers.
  ScopedDemoDir dir_;

 private:
  std::vector<std::unique_ptr<Tokenizer>> scripts_;
  std::vector<std::unique_ptr<Resource>> resources_;
};
}  // namespace

TEST_F(MoverTest, ValueAtEvaluatesOncePerDistinctTime) {
  CountingMover m;
  EXPECT_EQ(m.valueAt(-1.0f), 99);  // the cache starts empty, whatever time is read first
  EXPECT_EQ(m.valueAt(-1.0f), 99);
  EXPECT_EQ(m.evaluations, 1);
  EXPECT_EQ(m.valueAt(2.0f), 202);
  EXPECT_EQ(m.valueAt(2.0f), 202);
  EXPECT_EQ(m.valueAt(3.0f), 303);
  // Only the latest time is cached: reading 3 displaced 2, so this is a fourth evaluation, 4 * 100
  // + 2.
  EXPECT_EQ(m.valueAt(2.0f), 402);
  EXPECT_EQ(m.evaluations, 4);
  EXPECT_EQ(m.cachedTime, 2.0f);
}

// -1 is the time a play entry with base -1 and rate 0 reads at every frame.
TEST_F(MoverTest, AFirstReadAtMinusOneGivesTheValue) {
  EXPECT_EQ(make<int>("= pivot 32").valueAt(-1.0f), 32);
  EXPECT_EQ(make<float>("= pivot 2.5").valueAt(-1.0f), 2.5f);
  EXPECT_EQ(make<Vector2>("= pivot ( 1 , -2 )").valueAt(-1.0f), Vector2(1, -2));
  EXPECT_EQ(make<Vector3>("= pivot ( 100 , 100 , 100 )").valueAt(-1.0f), Vector3(100, 100, 100));
  EXPECT_EQ(make<float>("= linear [ 7 , 9 , 1 ]").valueAt(-1.0f), 7.0f);
  EXPECT_NEAR(make<float>("= sinus [ 1 , 2 , 1 ]").valueAt(-1.0f), 1.0f - 2.0f * 0.84147098f, 1e-6);
}

TEST_F(MoverTest, FactoryTexts) {
  EXPECT_EQ(make<float>("= pivot 2.5").valueAt(9.0f), 2.5f);
  EXPECT_EQ(make<Vector3>("= pivot ( 1 , 2 , 3 )").valueAt(0.0f), Vector3(1, 2, 3));
  // Two successful texts came before, hence m3.txt. Inserting or removing a text above shifts the
  // file number in each message below.
  EXPECT_EQ(errorOfMake<float>("= pivot [ 2.5 ]"), "line 1 of m3.txt: expecting float, the token was '['");
  EXPECT_EQ(errorOfMake<float>("= Linear [ 0 , 1 , 1 ]"), "line 1 of m4.txt: unknow mover keyword : Linear");
  EXPECT_EQ(errorOfMake<float>("pivot 1"), "line 1 of m5.txt: expected token is '=' the token was 'pivot'");
  EXPECT_EQ(errorOfMake<int>("= linear [ 0 , 1 ]"), "line 1 of m6.txt: expected token is ',' the token was ']'");
  EXPECT_EQ(errorOfMake<float>("= sound [ 0 , 1 , 1 ]"), "line 1 of m7.txt: expected token is ']' the token was ','");
}

TEST_F(MoverTest, ScriptTypesAnswerTheirTypeNames) {
  struct Case {
    std::unique_ptr<Resource> (*create)(Tokenizer&);
    std::string_view typeName;
  } cases[] = {{&createMover<int>, "Mover<int>"},
               {&createMover<float>, "Mover<float>"},
               {&createMover<Vector2>, "Mover<Vector2>"},
               {&createMover<Vector3>, "Mover<Vector3>"}};
  const char* texts[] = {"= pivot 1", "= pivot 1", "= pivot ( 1 , 1 )", "= pivot ( 1 , 1 , 1 )"};
  // The created resource is a temporary that lives until the end of the full expression, long
  // enough for its type name to be compared.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cases[i].create(script(texts[i]))->typeName(), cases[i].typeName);
}

TEST_F(MoverTest, ModifyReparsesAndKeepsTheCache) {
  // Created without make(), because modify() is called on the resource and make() returns just the
  // mover.
  std::unique_ptr<Resource> resource = createMover<float>(script("= linear [ 0 , 10 , 1 ]"));
  Mover<float>& m = static_cast<ResourceOwner<Mover<float>>&>(*resource).get();
  EXPECT_EQ(m.valueAt(0.5f), 5.0f);
  // The new text starts at the bracket: modify takes the parameters alone, without "=" or a
  // keyword.
  resource->modify(script("[ 0 , 20 , 1 ]"));
  EXPECT_EQ(m.valueAt(0.5f), 5.0f);  // cached for that time
  // The new range gives 0.25 * 20 = 5, where the old one would give 2.5. This read also displaces
  // the cached 0.5, so the next line evaluates afresh.
  EXPECT_EQ(m.valueAt(0.25f), 5.0f);
  EXPECT_EQ(m.valueAt(0.5f), 10.0f);
  EXPECT_NE(dynamic_cast<MoverLinear<float>*>(&m), nullptr);  // the kind stays
}

TEST_F(MoverTest, FloatKinds) {
  // Linear scales time by its third number and clamps the factor to 0..1: at rate 0.5, time 3
  // gives 1.5, held at 1. Coslerp eases the same factor, (1 - cos(pi / 4)) / 2 = 0.1464 at 0.25.
  // Sigmoid at rate 1 is centred on time 1, so time 0 gives 1 / (1 + e) = 0.2689. The second
  // lissajou row is 0.5 * cos(2 * 0.2 + 1) + 4 * sin(3 * 0.2): the phase enters the cosine alone.
  struct Case {
    const char* text;
    float t;
    float expected;
  } cases[] = {
      {"= linear [ 0 , 10 , 0.5 ]", -1.0f, 0.0f},  {"= linear [ 0 , 10 , 0.5 ]", 1.0f, 5.0f},
      {"= linear [ 0 , 10 , 0.5 ]", 2.0f, 10.0f},  {"= linear [ 0 , 10 , 0.5 ]", 3.0f, 10.0f},
      {"= coslerp [ 0 , 1 , 1 ]", -2.0f, 0.0f},    {"= coslerp [ 0 , 1 , 1 ]", 0.0f, 0.0f},
      {"= coslerp [ 0 , 1 , 1 ]", 1.0f, 1.0f},     {"= coslerp [ 0 , 1 , 1 ]", 4.0f, 1.0f},
      {"= coslerp [ 0 , 1 , 1 ]", 0.5f, 0.5f},     {"= coslerp [ 2 , 4 , 1 ]", 0.25f, 2.0f + 2.0f * 0.14644661f},
      {"= sigmoid [ 0 , 1 , 1 ]", 1.0f, 0.5f},     {"= sigmoid [ 0 , 1 , 1 ]", 0.0f, 0.26894142f},
      {"= sigmoid [ 0 , 1 , 1 ]", 3.0f, 0.88079708f}, {"= sigmoid [ 0 , 1 , 1 ]", -3.0f, 0.01798621f},
      {"= sinus [ 1 , 2 , 0 ]", 5.0f, 1.0f},       {"= sinus [ 1 , 2 , 1 ]", 0.5f, 1.0f + 2.0f * 0.47942554f},
      {"= lissajou [ 1 , 1 , 1 , 1 , 0 ]", 0.7f, 0.76484219f + 0.64421769f},
      {"= lissajou [ 2 , 3 , 0.5 , 4 , 1 ]", 0.2f, 0.5f * 0.16996714f + 4.0f * 0.56464247f},
  };
  for (const Case& c : cases) EXPECT_NEAR(make<float>(c.text).valueAt(c.t), c.expected, 1e-6) << c.text << " at " << c.t;
  // Neither 0.1 nor 0.7 is exact in binary, so begin + (end - begin) can round away from end;
  // plain equality demands the exact endpoints.
  EXPECT_EQ(make<float>("= coslerp [ 0.1 , 0.7 , 1 ]").valueAt(0.0f), 0.1f);  // exactly begin
  EXPECT_EQ(make<float>("= coslerp [ 0.1 , 0.7 , 1 ]").valueAt(1.0f), 0.7f);  // exactly end
}

TEST_F(MoverTest, IntKindsTruncateTowardZero) {
  // The whole sum is truncated, not the offset: 10 - 4.207 = 5.79 gives 5, while truncating the
  // offset first would give 6. Negative results show it is not a floor, since -5.5 gives -5.
  struct Case {
    const char* text;
    float t;
    int expected;
  } cases[] = {
      {"= linear [ 0 , 10 , 1 ]", 0.55f, 5},
      {"= linear [ 0 , -10 , 1 ]", 0.55f, -5},
      {"= linear [ 7 , 9 , 1 ]", 5.0f, 9},
      {"= coslerp [ 0 , 10 , 1 ]", 0.25f, 1},  // 1.46
      {"= coslerp [ 3 , -8 , 1 ]", 2.0f, -8},
      {"= coslerp [ 3 , -8 , 1 ]", -2.0f, 3},
      {"= sigmoid [ 0 , 100 , 1 ]", 0.0f, 26},
      {"= sigmoid [ 0 , -100 , 1 ]", 0.0f, -26},
      {"= sinus [ 10 , 5 , 1 ]", 1.0f, 14},  // 10 + 4.207
      {"= sinus [ 10 , -5 , 1 ]", 1.0f, 5},  // 10 - 4.207 = 5.79
      {"= lissajou [ 1 , 1 , 10 , 10 , 0 ]", 0.5f, 13},  // 8.776 + 4.794
      {"= pivot -3", 7.0f, -3},
      // end - begin wraps in 32 bits; the result saturates instead of overflowing.
      {"= linear [ -2000000000 , 2000000000 , 1 ]", 1.0f, INT_MIN},
  };
  // In the last row the difference 4000000000 wraps to -294967296; added to -2000000000 it falls
  // below the int range, so INT_MIN is expected.
  for (const Case& c : cases) EXPECT_EQ(make<int>(c.text).valueAt(c.t), c.expected) << c.text << " at " << c.t;
}

TEST_F(MoverTest, VectorKindsShareOneFactor) {
  EXPECT_EQ(make<Vector3>("= linear [ ( 0 , 0 , 0 ) , ( 10 , 20 , 30 ) , 0.5 ]").valueAt(1.0f), Vector3(5, 10, 15));
  EXPECT_EQ(make<Vector2>("= linear [ ( 1 , 1 ) , ( 3 , -1 ) , 1 ]").valueAt(9.0f), Vector2(3, -1));
  EXPECT_EQ(make<Vector2>("= coslerp [ ( 1 , 1 ) , ( 3 , -1 ) , 1 ]").valueAt(0.0f), Vector2(1, 1));
  Vector2 s = make<Vector2>("= sinus [ ( 0 , 0 ) , ( 0.2 , 0.1 ) , 3.0 ]").valueAt(0.5f);
  EXPECT_NEAR(s.x, 0.2 * std::sin(1.5), 1e-6);
  EXPECT_NEAR(s.y, 0.1 * std::sin(1.5), 1e-6);
  Vector3 g = make<Vector3>("= sigmoid [ ( 0 , 10 , -4 ) , ( 1 , 20 , 4 ) , 1 ]").valueAt(1.0f);
  // At time 1 the sigmoid factor is exactly 0.5, so each component lands on its midpoint and can
  // be compared without a tolerance.
  EXPECT_EQ(g, Vector3(0.5f, 15.0f, 0.0f));
  // Lissajou runs per component; a phase of a quarter turn shifts y's cosine.
  Vector2 l = make<Vector2>("= lissajou [ ( 1 , 1 ) , ( 1 , 1 ) , ( 1 , 1 ) , ( 1 , 1 ) , ( 0 , 1.5708 ) ]").valueAt(0.3f);
  EXPECT_NEAR(l.x, std::cos(0.3) + std::sin(0.3), 1e-6);
  EXPECT_NEAR(l.y, std::cos(0.3 + 1.5708) + std::sin(0.3), 1e-6);
}

TEST_F(MoverTest, MoverTypesRows) {
  std::vector<std::string_view> keywords;
  for (const ResourceTypeEntry& entry : moverResourceTypes()) keywords.push_back(entry.keyword);
  // Vector equality also checks order and length, so adding, removing or reordering a row in
  // either table means updating these lists.
  EXPECT_EQ(keywords, (std::vector<std::string_view>{"Integer", "Float", "Vector2", "Vector3"}));
  std::vector<std::string_view> kinds;
  for (const MoverKindRow<float>& kind : moverKinds<float>()) kinds.push_back(kind.keyword);
  EXPECT_EQ(kinds, (std::vector<std::string_view>{"pivot", "linear", "coslerp", "sigmoid", "sound", "sinus",
                                                  "lissajou", "random", "keytrack", "clip", "moverslist"}));
}
