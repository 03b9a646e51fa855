#include "core/ErrorContext.h"

#include <gtest/gtest.h>

#include <utility>

#include "core/CommandInterpreter.h"
#include "core/SymbolParameter.h"
#include "support/ScriptFixture.h"

TEST(ErrorContext, APositionLeadsOnlyAtTheStart) {
  const struct {
    const char* message;
    bool positioned;
  } cases[] = {
      {"line 12 of main.txt: command interpreter : unknow keyword : Play", true},
      {"line 1 of a b.txt: x", true},
      {"line of main.txt: x", false},
      {"line 12 main.txt", false},
      {"Repository::aquire: resource not found : line 3 of x", false},
      {"Could not open file bal.pcx on disk", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(beginsWithPosition(c.message), c.positioned) << c.message;
}

TEST(ErrorContext, APositionNamesItsFileWholeBeforeTheColon) {
  const struct {
    const char* message;
    const char* file;
    bool inFile;
  } cases[] = {
      {"line 112 of gem.msh: loadMsh: vertex index out of range : 500", "gem.msh", true},
      {"line 112 of gem.msh: loadMsh: vertex index out of range : 500", "gem.txt", false},
      {"line 3 of main.txt: x", "main.txt", true},
      {"line 3 of main.txt.bak: x", "main.txt", false},  // a longer name that begins alike
      {"line 3 of main.txt", "main.txt", false},         // no colon after the name
      {"line 3 of a: b.txt: x", "a: b.txt", true},
      {"Could not open file main.txt on disk", "main.txt", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(beginsWithPositionIn(c.message, c.file), c.inFile) << c.message << " / " << c.file;
}

namespace {
// An effect that looks its source up by the parameter's name itself, as
// effects that hold what they found do (a node's mesh, a material's picture).
class HolderEffect final : public Modifier {
 public:
  static constexpr std::string_view kDescription = "looks its source up by name";
  HolderEffect()
      : source(declare("source", std::make_unique<SymbolParameter<Mover<Vector3>>>("default_symbol"))),
        other(declare("other", std::make_unique<SymbolParameter<Mover<Vector3>>>("default_symbol"))) {}
  void execute(float) override { repository().aquire<Mover<Vector3>>(source.symbol()); }

  SymbolParameter<Mover<Vector3>>& source;
  SymbolParameter<Mover<Vector3>>& other;
};

// Probe effects whose `amount` names nothing fail at each execution with
// "Repository::aquire: resource not found : missing".
class ErrorPlaceTest : public ScriptFixture {
 protected:
  // The message and the place of the error that a step of main.txt at 0 raises.
  std::pair<std::string, std::string> failureOf(const std::string& mainText) {
    ScriptFixture::SetUp();  // a fresh Repository for each script
    repository().registerResource("Holder", std::make_unique<TableAllocator>(effectType<HolderEffect>("Holder")));
    writeFile("main.txt", mainText);
    try {
      CommandInterpreter timeline("main.txt");
      timeline.step(0.0f);
    } catch (const error& failure) {
      return {failure.message, failure.context};
    }
    return {"(no error)", ""};
  }
};
}  // namespace

TEST_F(ErrorPlaceTest, EachFailureNamesWhereItHappened) {
  writeFile("sub.txt", "create Probe y { amount = missing }\nplay y 0 10 0 1 0\n");
  writeFile("bad.txt", "\ndestroy b\n");
  writeFile("play.txt", "wait 0\nPlay\n");
  // A face of gem.msh names vertex 500 of 3, in the middle of its line.
  writeFile("gem.msh",
            "num_verts 3 num_polys 1 num_edges 0\nverts_list\n"
            "p (0,0,0) uv (0,0) i 0 n (0,0,1)\np (1,0,0) uv (0,0) i 0 n (0,0,1)\np (0,1,0) uv (0,0) i 0 n (0,0,1)\n"
            "polys_list\nedges 3 refs 0 500 1 mat_id plain n (0,0,0) c (0,0,0)\nedges_list\nend\n");
  writeFile("gem.txt", "create Material plain\n\ncreate Mesh gem = gem.msh plain\n");
  writeFile("outer.txt", "\ncreate Interpreter inner { filename = \"gem.txt\" }\nplay inner 0 10 0 1 0\n");
  writeFile("outer2.txt", "create Interpreter inner { filename = \"bad.txt\" } play inner 0 10 0 1 0\n");
  const std::string kBadFace = "line 7 of gem.msh: loadMsh: vertex index out of range : 500";
  const std::string kMissing = "Repository::aquire: resource not found : missing";
  const struct {
    const char* script;
    std::string message, place;
  } cases[] = {
      // A command that fails while it is read.
      {"create Probe a {}\ndestroy b\n", "Repository::destroy: resource not found : b",
       "while reading the command at line 2 of main.txt"},
      {"\ndestroy\n\n  b\n", "Repository::destroy: resource not found : b",
       "while reading the command at line 2 of main.txt"},  // the line of the command's keyword
      // A play entry's effect, on the step after its reading and at once
      // (deadline miss), and an entry whose effect is gone.
      {"create Probe x { amount = missing }\n\nplay x 0 10 0 1 0\nwait 99999", kMissing,
       "for parameter amount, given at line 1 of main.txt; in effect x (Probe), played at line 3 of main.txt, created at line 1 of main.txt"},
      {"create Probe x { amount = missing }\nplay x -2 -1 0 1 0\n", kMissing,
       "for parameter amount, given at line 1 of main.txt; in effect x (Probe), played at line 2 of main.txt, created at line 1 of main.txt"},
      {"play gone 0 10 0 1 0\n", "Repository::aquire: resource not found : gone",
       "in effect gone, played at line 1 of main.txt"},
      {"create Float f = pivot 1\nplay f 0 10 0 1 0\n",
       "Repository::aquire: type missmatch: f is of type Mover<float>, expected type was Modifier",
       "in effect f (Float), played at line 2 of main.txt, created at line 1 of main.txt"},
      // The effect of an execute command.
      {"\nexecute Probe { amount = missing }\n", kMissing,
       "for parameter amount, given at line 2 of main.txt; in an unnamed effect (Probe), executed at line 2 of main.txt"},
      // A message with its own position gets none.
      {"wait 0\nPlay\n", "line 2 of main.txt: command interpreter : unknow keyword : Play", ""},
      // Sub-scripts: the innermost command, then the Interpreter effect running it.
      {"create Interpreter sub { filename = \"sub.txt\" }\nplay sub 0 10 0 1 0\n", kMissing,
       "for parameter amount, given at line 1 of sub.txt; in effect y (Probe), played at line 2 of sub.txt, created at line 1 of sub.txt; "
       "in effect sub (Interpreter), played at line 2 of main.txt, created at line 1 of main.txt"},
      {"\n\nexecute Interpreter { filename = \"bad.txt\" }\n", "Repository::destroy: resource not found : b",
       "while reading the command at line 2 of bad.txt; in an unnamed effect (Interpreter), executed at line 3 of main.txt"},
      {"create Interpreter sub { filename = \"play.txt\" }\nplay sub 0 10 0 1 0\n",
       "line 2 of play.txt: command interpreter : unknow keyword : Play",
       "in effect sub (Interpreter), played at line 2 of main.txt, created at line 1 of main.txt"},
      // A message positioned in another file than the command's (a mesh the
      // command loads) still gets the command, at every script level.
      {"create Material plain\ncreate Mesh m = gem.msh plain\n", kBadFace,
       "while reading the command at line 2 of main.txt"},
      {"create Interpreter gem_part { filename = \"gem.txt\" }\nplay gem_part 0 10 0 1 0\n", kBadFace,
       "while reading the command at line 3 of gem.txt; "
       "in effect gem_part (Interpreter), played at line 2 of main.txt, created at line 1 of main.txt"},
      // Two Interpreter levels: each names itself, innermost first.
      {"create Interpreter outer { filename = \"outer.txt\" }\nplay outer 0 10 0 1 0\n", kBadFace,
       "while reading the command at line 3 of gem.txt; "
       "in effect inner (Interpreter), played at line 3 of outer.txt, created at line 2 of outer.txt; "
       "in effect outer (Interpreter), played at line 2 of main.txt, created at line 1 of main.txt"},
      {"create Interpreter outer { filename = \"outer2.txt\" }\nplay outer 0 10 0 1 0\n",
       "Repository::destroy: resource not found : b",
       "while reading the command at line 2 of bad.txt; "
       "in effect inner (Interpreter), played at line 1 of outer2.txt, created at line 1 of outer2.txt; "
       "in effect outer (Interpreter), played at line 2 of main.txt, created at line 1 of main.txt"},
      // A message positioned on another line of the command's own file points
      // into that command already.
      {"create Probe p {\n  nothing = const 1 }\n",
       "line 2 of main.txt: Modifier::create: parameter not declared :nothing", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(failureOf(c.script), std::make_pair(c.message, c.place));
  }
}

// A name an effect cannot fetch is followed by the parameter that holds it
// and the line where the script last gave it, before the effect's place.
TEST_F(ErrorPlaceTest, AFetchThatFailsNamesItsParameter) {
  const struct {
    const char* script;
    std::string message, place;
  } cases[] = {
      {"create Integer f = pivot 1\ncreate Probe x {\n  amount = f }\nplay x 0 10 0 1 0\n",
       "Repository::aquire: type missmatch: f is of type Mover<int>, expected type was Mover<float>",
       "for parameter amount, given at line 3 of main.txt; "
       "in effect x (Probe), played at line 4 of main.txt, created at line 2 of main.txt"},
      // A modify block gives the line anew.
      {"create Probe x { amount = const 1 }\nmodify x {\n\n  amount = gone }\nplay x 0 10 0 1 0\n",
       "Repository::aquire: resource not found : gone",
       "for parameter amount, given at line 4 of main.txt; "
       "in effect x (Probe), played at line 5 of main.txt, created at line 1 of main.txt"},
      // Looked up by the effect itself: the parameter holding the name.
      {"create Holder h { other = nosuch source = nosuch }\nplay h 0 10 0 1 0\n",
       "Repository::aquire: resource not found : nosuch",
       "for parameter other, given at line 1 of main.txt; for parameter source, given at line 1 of main.txt; "
       "in effect h (Holder), played at line 2 of main.txt, created at line 1 of main.txt"},
      {"\nexecute Holder { other = v }\n", "Repository::aquire: resource not found : default_symbol",
       "for parameter source, left at its default; in an unnamed effect (Holder), executed at line 2 of main.txt"},
      // A name no parameter holds (the play's own) names none.
      {"play nothing 0 10 0 1 0\n", "Repository::aquire: resource not found : nothing",
       "in effect nothing, played at line 1 of main.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(failureOf(c.script), std::make_pair(c.message, c.place));
  }
}
