/*
 * Checks how a parameter block in braces is read when a Modifier is created or modified, mostly
 * with ProbeEffect as the subject. A test feeds script text through create() or
 * repository().modify(), then fetches the stored effect and looks at its parameters, or compares
 * the error that was thrown. Texts are numbered in the order they are read, s1.txt first, and
 * messages carry that number, so adding or moving a read changes the expected messages after it.
 * The last test works on a bare ProbeEffect without any script.
 */
#include "core/Modifier.h"

#include <gtest/gtest.h>

#include "support/ScriptFixture.h"

namespace {
class ModifierTest : public ScriptFixture {
 protected:
  // The fetch asks only for a Modifier and the cast down to ProbeEffect is unchecked, so the name
  // must belong to a resource created as Probe.
  ProbeEffect& probe(const std::string& name) { return static_cast<ProbeEffect&>(repository().aquire<Modifier>(name)); }
};
}  // namespace

TEST_F(ModifierTest, BlocksSetParameters) {
  create("Probe a {}");
  EXPECT_EQ(probe("a").amount.value, 0.0f);
  EXPECT_EQ(probe("a").label.value, "probe");
  // Blanks around '=' are optional and no separator stands between settings. A name given twice is
  // set twice, so the 2 replaces the 1.
  create("Probe b {amount=const 1 amount = const 2 label=\"x\"}");
  EXPECT_EQ(probe("b").amount.value, 2.0f);
  EXPECT_EQ(probe("b").label.value, "x");
  repository().modify(script("b { amount = const 5 }"));
  EXPECT_EQ(probe("b").amount.value, 5.0f);
}

TEST_F(ModifierTest, BlockFailureTexts) {
  create("Probe fx {}");
  // The setup reads s1.txt, so the first case is s2.txt and the order of the cases fixes the other
  // numbers. Names are case-sensitive (Amount is not amount), and an undeclared name gives the
  // Modifier::create text even when it comes from modify. For label = oops the initializer is
  // refused before its value is read, otherwise the missing quote would be reported instead.
  struct Case {
    std::string text;
    bool creation;
    std::string message;
  } cases[] = {
      {"Probe g ( }", true, "line 1 of s2.txt: expected token is '{' the token was '('"},
      {"Probe g { Amount = const 1 }", true, "line 1 of s3.txt: Modifier::create: parameter not declared :Amount"},
      {"Probe g { nope }", true, "line 1 of s4.txt: Modifier::create: parameter not declared :nope"},
      {"Probe g { amount const 1 }", true, "line 1 of s5.txt: expected token is '=' the token was 'const'"},
      {"Probe g {\n", true, "line 1 of s6.txt: the block opened by '{' is not closed before the end of the text"},
      {"fx { nope = 1 }", false, "line 1 of s7.txt: Modifier::create: parameter not declared :nope"},
      {"fx { label = oops }", false, "line 1 of s8.txt: Modifier::modify: parameter is an initializer :label"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf([&] {
                if (c.creation)
                  create(c.text);
                else
                  repository().modify(script(c.text));
              }),
              c.message);
  }
  // The failing creations share the name g, so one that stayed stored would make the next fail as
  // already present.
  EXPECT_EQ(repository().find("g"), nullptr);
}

// A value refused while a block is read keeps its message; the line after
// it names the parameter and the line of its name. A delimiter where the
// value goes (a value left out) is no name.
TEST_F(ModifierTest, ARefusedValueNamesItsParameterAndItsLine) {
  create("Probe fx {}");
  struct Case {
    std::string text;
    bool creation;
    std::string message, context;
  } cases[] = {
      {"Probe a {\n  amount = const nan }", true, "line 2 of s2.txt: expecting a finite float, the token was 'nan'",
       "for parameter amount, given at line 2 of s2.txt"},
      {"Probe a { amount = const 1e999 }", true, "line 1 of s3.txt: expecting a finite float, the token was '1e999'",
       "for parameter amount, given at line 1 of s3.txt"},
      {"Probe a { label = probe }", true, "line 1 of s4.txt: expected token is '\"' the token was 'probe'",
       "for parameter label, given at line 1 of s4.txt"},
      {"Probe a { amount =\n}", true, "line 2 of s5.txt: expecting a value, the token was '}'",
       "for parameter amount, given at line 1 of s5.txt"},
      {"Probe a { amount = ( 1 ) }", true, "line 1 of s6.txt: expecting a value, the token was '('",
       "for parameter amount, given at line 1 of s6.txt"},
      {"SetMaterial m { doubleface = yes }", true, "line 1 of s7.txt: expecting bool, the token was 'yes'",
       "for parameter doubleface, given at line 1 of s7.txt"},
      {"fx {\n\n amount = = }", false, "line 3 of s8.txt: expecting a value, the token was '='",
       "for parameter amount, given at line 3 of s8.txt"},
      // A text that ends inside the value: the opening left open is named too.
      {"Probe a { label = \"abc", true, "line 1 of s9.txt: the quoted text opened by '\"' is not closed before the end of the text",
       "for parameter label, given at line 1 of s9.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Caught by hand because the message and the context are separate fields and both are
    // compared.
    try {
      if (c.creation)
        create(c.text);
      else
        repository().modify(script(c.text));
      // Records a failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const error& failure) {
      EXPECT_EQ(failure.message, c.message);
      EXPECT_EQ(failure.context, c.context);
    }
  }
  EXPECT_EQ(repository().find("a"), nullptr);
}

// A parameter left without a value keeps what it held: the "}" names nothing.
TEST_F(ModifierTest, AValueLeftOutLeavesTheParameterAsItWas) {
  create("Probe fx { amount = const 4 }");
  // errorOf catches the error, which lets the effect be inspected afterwards.
  errorOf([&] { repository().modify(script("fx { amount = }")); });
  EXPECT_TRUE(probe("fx").amount.constant());
  EXPECT_EQ(probe("fx").amount.value, 4.0f);
}

// An int parameter given 1e3 reads 1 (the digits before the exponent); the
// log names the token, its line and the parameter.
TEST_F(ModifierTest, AnIntParameterThatDropsAnExponentIsLogged) {
  create("FillColor32bpp fill {\n  render = const 1e3 }");
  // The cast is unchecked and holds only while render is declared as a MoverParameter<int>.
  auto& render = static_cast<MoverParameter<int>&>(repository().aquire<Modifier>("fill").aquire("render"));
  EXPECT_EQ(render.get(0.0f), 1);
  EXPECT_TRUE(logHas("line 2 of s1.txt: the int token '1e3' is read as 1, dropping its fraction or exponent, "
                     "for parameter render"));
}

TEST_F(ModifierTest, ModifyKeepsSettingsReadBeforeAnError) {
  create("Probe fx {}");
  // Settings are stored as they are read and are not rolled back: amount is already 3 when nope is
  // refused.
  errorOf([&] { repository().modify(script("fx { amount = const 3 nope = 1 }")); });
  EXPECT_EQ(probe("fx").amount.value, 3.0f);
}

TEST_F(ModifierTest, DeclareAndAquireTexts) {
  ProbeEffect effect;
  // A fresh ProbeEffect has already declared amount, so a second declaration is refused, here even
  // with another parameter type.
  EXPECT_EQ(errorOf([&] { effect.declare("amount", std::make_unique<BooleanParameter>(true)); }),
            "Modifier::declare: parameter already declared");
  EXPECT_EQ(errorOf([&] { effect.aquire("missing"); }), "Modifier::aquire: parameter not found : missing");
  // Compares addresses: aquire hands out the effect's own member, not a copy.
  EXPECT_EQ(&effect.aquire("amount"), &effect.amount);
}
