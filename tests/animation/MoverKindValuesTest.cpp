/*
 * Checks the value rules of the random, clip and weighted-list movers apart from the movers
 * themselves. The fixture puts short texts through a tokenizer for the parsing functions and turns
 * refusals into messages, while the arithmetic functions are called directly with edge values.
 * Random results repeat because the seed counter is reset before each test, so the first generator
 * made in a test starts from the same seed. The list tests use callbacks to record which entries
 * are bound or read, and in what order.
 */
#include "animation/MoverKindValues.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "animation/RandomGenerator.h"
#include "support/TestSupport.h"

namespace {
class MoverKindValuesTest : public ::testing::Test {
 protected:
  // Without this reset the exact draws expected below would depend on how many generators earlier
  // tests had made.
  void SetUp() override { RandomGenerator::resetSeedCounterForTests(); }

  // The tokenizer is kept in the fixture so that the returned reference stays valid after the
  // call. The next call replaces it, so a reference must not be kept across two calls.
  Tokenizer& tokensOf(const std::string& text) {
    writeFile("t.txt", text);
    tokens_ = std::make_unique<Tokenizer>("t.txt");
    return *tokens_;
  }

  // The action runs inside the try block together with the tokenizer's construction, so a refusal
  // from either comes back as text. An action that succeeds gives the marker, which differs from
  // the expected messages.
  std::string errorOf(const std::string& text, const std::function<void(Tokenizer&)>& action) {
    try {
      action(tokensOf(text));
    } catch (const error& e) {
      return e.message;
    }
    return "(accepted)";
  }

  ScopedDemoDir dir_;
  std::unique_ptr<Tokenizer> tokens_;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

template <class S>
struct ClipCase {
  S v, min, max;
  ClipMode mode;
  S expected;
};
// Taking the array by reference lets the compiler deduce its length, so the tables need no
// separate count. The values are printed on failure, which is why only scalar types go through
// here.
template <class S, size_t N>
void expectClips(const ClipCase<S> (&cases)[N]) {
  for (const ClipCase<S>& c : cases)
    EXPECT_EQ(clipValue(c.v, c.min, c.max, c.mode), c.expected) << c.v << " in " << c.min << ".." << c.max;
}
}  // namespace

TEST_F(MoverKindValuesTest, RandomMoverHoldsItsDrawForThePeriod) {
  float min = 0, max = 0, period = 0;
  readRandomArguments(tokensOf("[ 0 , 100 , 0.5 ]"), min, max, period);
  EXPECT_EQ(period, 0.5f);
  RandomGenerator generator;  // the first of the run: seed 3
  generator.setPeriod(period);
  // The value is min + draw * (max - min), so 4.5624 in 0 to 100 stands for a draw of 0.045624. At
  // 0.2 the period of 0.5 is not over and the draw is held; at 0.5 a new one is due.
  EXPECT_NEAR(randomValue(min, max, generator.getFloat(0.0f)), 4.5624f, 1e-4);
  EXPECT_NEAR(randomValue(min, max, generator.getFloat(0.2f)), 4.5624f, 1e-4);
  EXPECT_NEAR(randomValue(min, max, generator.getFloat(0.5f)), 50.2113f, 1e-4);
}

TEST_F(MoverKindValuesTest, RandomValuesStayBelowTheUpperBound) {
  // The sum is truncated, not the product: -5 + 0.05 * 10 = -4.5 becomes -4, where truncating 0.5
  // first would give -5. Truncation goes toward zero, so for bounds of both signs 0 is hit from
  // either side.
  struct IntCase {
    int min, max;
    float g;
    int expected;
  } ints[] = {
      {-5, 5, 0.0f, -5},   {-5, 5, 0.05f, -4}, {-5, 5, 0.5f, 0}, {-5, 5, 0.95f, 4}, {-5, 5, 0.9999f, 4},
      {0, 10, 0.99f, 9},
      // The difference wraps in 32 bits: 4e9 - 2^32, then -147483648 - 2e9.
      {-2000000000, 2000000000, 0.5f, INT_MIN},
  };
  for (const IntCase& c : ints) EXPECT_EQ(randomValue(c.min, c.max, c.g), c.expected) << c.min << " " << c.g;
  EXPECT_EQ(randomValue(0.0f, 100.0f, 0.5f), 50.0f);
  // One draw serves all components, and a bound pair may run downward: 10 + 0.25 * (-10 - 10) = 5.
  EXPECT_EQ(randomValue(Vector2(0, 10), Vector2(10, -10), 0.25f), Vector2(2.5f, 5.0f));
  EXPECT_EQ(randomValue(Vector3(0, 0, 0), Vector3(4, 8, -4), 0.5f), Vector3(2, 4, -2));

  // [ 0 , 10 , 1 ] as int: every integer from 0 to 9, nothing else.
  RandomGenerator generator;
  std::set<int> seen;
  for (int k = 0; k < 1000; ++k) seen.insert(randomValue(0, 10, generator.getFloat(static_cast<float>(k))));
  // The fixed seed makes this set repeatable. A draw stays below 1, so even 0.99 * 10 = 9.9
  // truncates to 9 and the upper bound is not reached.
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(MoverKindValuesTest, RandomArgumentsChangeOnlyWhenComplete) {
  int min = 1, max = 2;
  float period = 3;
  EXPECT_EQ(errorOf("[ 5 , 6 , x ]", [&](Tokenizer& t) { readRandomArguments(t, min, max, period); }),
            "line 1 of t.txt: expecting float, the token was 'x'");
  // Here the three values are read well and only the closing bracket is wrong, so the results may
  // be stored only after that bracket has been checked.
  EXPECT_EQ(errorOf("[ 5 , 6 , 7 )", [&](Tokenizer& t) { readRandomArguments(t, min, max, period); }),
            "line 1 of t.txt: expected token is ']' the token was ')'");
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 2);
  EXPECT_EQ(period, 3.0f);
  Vector3 low, high;
  readRandomArguments(tokensOf("[ ( 1 , 2 , 3 ) , ( 4 , 5 , 6 ) , 0 ]"), low, high, period);
  EXPECT_EQ(high, Vector3(4, 5, 6));
}

TEST_F(MoverKindValuesTest, ClipFloatsClampAndWrap) {
  // Wrap includes min and excludes max, while clamp can return both. For 5.5 in -1 to 3 the offset
  // 6.5 leaves 2.5 after one range of 4, which gives 1.5; for -2 the offset -1 becomes 3 and gives
  // 2. The NaN case uses min 0.5 to tell a return of min from a plain 0.
  const ClipCase<float> cases[] = {
      {2.25f, 0, 1, ClipMode::Wrap, 0.25f},   {-0.25f, 0, 1, ClipMode::Wrap, 0.75f},
      {1.0f, 0, 1, ClipMode::Wrap, 0.0f},     {0.0f, 0, 1, ClipMode::Wrap, 0.0f},
      {5.5f, -1, 3, ClipMode::Wrap, 1.5f},    {-2.0f, -1, 3, ClipMode::Wrap, 2.0f},
      {1e30f, 0, 1, ClipMode::Wrap, 0.0f},    {-3e38f, 0, 1, ClipMode::Wrap, 0.0f},  // one step, no loop
      {kInf, 0, 1, ClipMode::Wrap, 0.0f},     {kNaN, 0.5f, 1, ClipMode::Wrap, 0.5f},  // not finite: min
      {-1e-9f, 0, 1, ClipMode::Wrap, 0.0f},  // 1 - 1e-9 rounds to 1 itself: back to min
      {2.25f, 0, 1, ClipMode::Clamp, 1.0f},   {-0.25f, 0, 1, ClipMode::Clamp, 0.0f},
      {1.0f, 0, 1, ClipMode::Clamp, 1.0f},    {2.25f, 0, 1, ClipMode::None, 2.25f},
  };
  expectClips(cases);
}

TEST_F(MoverKindValuesTest, ClipIntsWrapExactly) {
  // For 7 in -5 to 5 the offset 12 leaves 2 and gives -3. Negative offsets need a remainder that
  // is not negative: INT_MIN leaves -2 by 3, which becomes 1. The widest range does not fit a
  // 32-bit int, so the offset has to be computed in a wider type.
  const ClipCase<int> cases[] = {
      {5, 0, 3, ClipMode::Wrap, 2},           {-1, 0, 3, ClipMode::Wrap, 2},
      {3, 0, 3, ClipMode::Wrap, 0},           {7, -5, 5, ClipMode::Wrap, -3},
      {INT_MAX, 0, 3, ClipMode::Wrap, 1},     {INT_MIN, 0, 3, ClipMode::Wrap, 1},
      {INT_MAX, INT_MIN, INT_MAX, ClipMode::Wrap, INT_MIN},  // a range of 2^32 - 1
      {-3, 0, 10, ClipMode::Clamp, 0},        {12, 0, 10, ClipMode::Clamp, 10},
      {12, 0, 10, ClipMode::None, 12},
  };
  expectClips(cases);
}

TEST_F(MoverKindValuesTest, ClipVectorsComponentByComponent) {
  const Vector3 black(0, 0, 0), white(255, 255, 255);
  EXPECT_EQ(clipValue(Vector3(-10, 128, 300), black, white, ClipMode::Clamp), Vector3(0, 128, 255));
  // Each component wraps in its own range: x by 1 from 1.5 to 0.5, y by 2 from -0.5 to 1.5.
  EXPECT_EQ(clipValue(Vector2(1.5f, -0.5f), Vector2(0, 0), Vector2(1, 2), ClipMode::Wrap), Vector2(0.5f, 1.5f));
}

TEST_F(MoverKindValuesTest, ClipModeKeywordsAndWrapRange) {
  struct Word {
    const char* text;
    ClipMode mode;
  } words[] = {{"wrap", ClipMode::Wrap}, {"clamp", ClipMode::Clamp}, {"none", ClipMode::None}};
  for (const Word& w : words) EXPECT_EQ(readClipMode(tokensOf(w.text)), w.mode) << w.text;
  EXPECT_EQ(errorOf("Wrap", [](Tokenizer& t) { readClipMode(t); }),
            "line 1 of t.txt: wrong keyword must be clamp,wrap or none");

  const std::string refused = "line 1 of t.txt: MoverClip::parse: wrap needs max above min";
  auto rangeError = [&](auto min, auto max, ClipMode mode) {
    // The text is only a carrier: the range check takes the tokenizer for the position in its
    // message.
    return errorOf("x", [&](Tokenizer& t) { checkClipRange(t, min, max, mode); });
  };
  EXPECT_EQ(rangeError(1.0f, 1.0f, ClipMode::Wrap), refused);
  EXPECT_EQ(rangeError(2, 1, ClipMode::Wrap), refused);
  // Comparisons with NaN are false, so the check has to ask whether max is above min; asking
  // whether max is at or below min would let this range through.
  EXPECT_EQ(rangeError(0.0f, kNaN, ClipMode::Wrap), refused);
  // One component without extent is enough to refuse the whole vector range.
  EXPECT_EQ(rangeError(Vector3(0, 0, 0), Vector3(1, 0, 1), ClipMode::Wrap), refused);
  EXPECT_EQ(rangeError(Vector2(0, 0), Vector2(1, 1), ClipMode::Wrap), "(accepted)");
  // Only wrap needs a positive range to divide by, so the other modes accept reversed bounds.
  EXPECT_EQ(rangeError(2, 1, ClipMode::Clamp), "(accepted)");
  EXPECT_EQ(rangeError(2.0f, 1.0f, ClipMode::None), "(accepted)");
}

TEST_F(MoverKindValuesTest, MoversListReadsNamesAndWeightsInOrder) {
  MoversListEntries list;
  std::vector<std::string> bound;
  // The index must equal the number of names bound so far, which proves that entries arrive in
  // order, without gaps. Weights go into the list itself, names only through this callback.
  auto bind = [&](int index, const std::string& name) {
    EXPECT_EQ(index, static_cast<int>(bound.size()));
    bound.push_back(name);
  };
  parseMoversList(tokensOf("[ ( a , 0.5 ) , ( b , 0.25 ) ]"), list, bind);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(bound, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(list.weights[1], 0.25f);

  // A modification replaces the whole list.
  bound.clear();
  parseMoversList(tokensOf("[ ( c , 2 ) ]"), list, bind);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(bound, (std::vector<std::string>{"c"}));

  // Eight entries fill the list exactly, so this is the longest one accepted.
  std::string eight = "[ ( m , 1 )";
  for (int k = 1; k < 8; ++k) eight += " , ( m , 1 )";
  parseMoversList(tokensOf(eight + " ]"), list, [](int, const std::string&) {});
  EXPECT_EQ(list.count, 8);
}

TEST_F(MoverKindValuesTest, MoversListRefusesMalformedLists) {
  std::string nine = "[ ( m , 1 )";
  for (int k = 1; k < 9; ++k) nine += " , ( m , 1 )";
  int writes = 0;
  auto parse = [&](Tokenizer& t) {
    MoversListEntries list;
    parseMoversList(t, list, [&](int index, const std::string&) {
      EXPECT_LT(index, kMoversListCapacity);
      ++writes;
    });
  };
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {nine + " ]", "line 1 of t.txt: MoversList::parse: more than 8 movers"},
      {"[ ( a , 1 ) ; ( b , 1 ) ]", "line 1 of t.txt: ResourceMovers<MoversList>: parse error"},
      {"[ ]", "line 1 of t.txt: expected token is '(' the token was ']'"},
      {"[ ( a , x ) ]", "line 1 of t.txt: expecting float, the token was 'x'"},
  };
  // The separator error is an `error` like every other refusal (errorOf catches only `error`).
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.text, parse), c.message) << c.text;
  // The ninth entry is refused before it is bound, which leaves 8. The wrong separator comes after
  // one bound entry and the empty list has none. In the last text the name is bound before its
  // weight is read, so a refused list may already have called the callback.
  EXPECT_EQ(writes, 8 + 1 + 0 + 1);
}

TEST_F(MoverKindValuesTest, WeightedSumsPerValueType) {
  MoversListEntries half;
  half.weights = {0.5f, 0.5f};
  half.count = 2;
  const float floats[] = {2.0f, 5.0f};
  EXPECT_EQ(weightedSum<float>(half, [&](int k) { return floats[k]; }), 3.5f);
  // Ints truncate after every term: trunc(trunc(1.5) + 2.0) = 3.
  const int ints[] = {3, 4};
  EXPECT_EQ(weightedSum<int>(half, [&](int k) { return ints[k]; }), 3);
  // The first term -1.5 becomes -1 and adding -2 gives -3.
  const int negative[] = {-3, -4};
  EXPECT_EQ(weightedSum<int>(half, [&](int k) { return negative[k]; }), -3);
  const Vector3 colours[] = {Vector3(255, 0, 10), Vector3(0, 255, 20)};
  EXPECT_EQ(weightedSum<Vector3>(half, [&](int k) { return colours[k]; }), Vector3(127.5f, 127.5f, 15));

  std::vector<int> order;
  MoversListEntries three;
  three.weights = {1, 2, 3};
  // The count, not the size of the weight storage, decides how many values are read. The weights
  // are not normalised: 1 + 2 + 3 makes the sum six times the common value.
  three.count = 3;
  EXPECT_EQ(weightedSum<Vector2>(three,
                                 [&](int k) {
                                   order.push_back(k);
                                   return Vector2(1, -1);
                                 }),
            Vector2(6, -6));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

  // A new list has no entries. Its sum is refused instead of being taken as 0, and the message
  // names no position because no text is being read.
  MoversListEntries empty;
  try {
    weightedSum<float>(empty, [](int) { return 0.0f; });
    FAIL() << "an empty list gave a value";
  } catch (const error& e) {
    EXPECT_EQ(e.message, "MoverList is empty !");
  }
}
