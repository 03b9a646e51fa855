/*
 * Checks the repository's life cycle for named resources: create, insert, fetch, modify, execute
 * and destroy, with the log lines and error texts of each. The tests drive it with script text or
 * directly from C++, then look at find(), the reference count and the log. Reference counts tie
 * the calls together, since destroy is refused while a parameter still counts the resource. Errors
 * raised while reading a script begin with the line and text name; those from direct calls have no
 * position.
 */
#include "core/Repository.h"

#include <gtest/gtest.h>

#include "core/Mover.h"
#include "core/Modifier.h"
#include "support/ScriptFixture.h"

namespace {
// A resource that claims a mover's type name without holding a mover.
class Impostor final : public Resource {
 public:
  // Passes the address of its own tag, so its identity differs from a real mover's although the
  // type name is the same.
  Impostor() : Resource(&tag) {}
  std::string_view typeName() const override { return TypeName::MoverFloat; }
  // Only the address is used, not the value.
  static constexpr char tag = 0;
};

class RepositoryTest : public ScriptFixture {};
}  // namespace

TEST_F(RepositoryTest, CreateModifyDestroyLogAndStore) {
  EXPECT_EQ(create("Float f = pivot 2.5"), "f");
  EXPECT_EQ(repository().aquire<Mover<float>>("f").valueAt(3.0f), 2.5f);
  // The name is followed directly by the new value, without the type, '=' or the word pivot.
  EXPECT_EQ(repository().modify(script("f 4")), "f");
  EXPECT_EQ(repository().aquire<Mover<float>>("f").valueAt(5.0f), 4.0f);
  repository().destroy("f");
  EXPECT_EQ(repository().find("f"), nullptr);
  EXPECT_TRUE(logHas("create resource f - type is Float"));
  EXPECT_TRUE(logHas("modify resource f"));
  EXPECT_TRUE(logHas("destroy resource: f"));
}

TEST_F(RepositoryTest, FailureTexts) {
  create("Float f = pivot 1");
  // Only calls that read a script text advance the number in the message: f was s1.txt, so the
  // cases run from s2.txt to s6.txt. In the first case both the type and the name are wrong, and
  // the name is reported, so it is checked first.
  struct Case {
    std::function<void()> action;
    std::string message;
  } cases[] = {
      {[&] { create("Nothing f"); }, "line 1 of s2.txt: Repository::create: resource already present : f"},
      {[&] { create("Nothing g"); }, "line 1 of s3.txt: Repository::create: unknow resource type : Nothing"},
      {[&] { repository().execute(script("\nNothing {}"), 0.0f); },
       "line 2 of s4.txt: Repository::create: unknow resource type : Nothing"},
      {[&] { repository().execute(script("Float = pivot 1"), 0.0f); },
       "line 1 of s5.txt: Repository::execute: only Modifiers resources can be executed !"},
      {[&] { repository().modify(script("g 1")); }, "line 1 of s6.txt: Repository::modify: resource not found : g"},
      {[&] { repository().destroy("g"); }, "Repository::destroy: resource not found : g"},
      {[&] { repository().insert(std::make_unique<Impostor>(), "f"); }, "Repository::insert: resource already present : f"},
      {[&] { repository().aquire<Mover<float>>("g"); }, "Repository::aquire: resource not found : g"},
      {[&] { repository().aquire<Mover<int>>("f"); },
       "Repository::aquire: type missmatch: f is of type Mover<float>, expected type was Mover<int>"},
      {[&] { repository().registerResource("Float", nullptr); },
       "Repository::registerResource: allocator already present : Float"},
  };
  // One f serves all cases, so none of the refused actions may remove it or replace it.
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.action), c.message);
}

TEST_F(RepositoryTest, FetchChecksTheCppTypeToo) {
  repository().insert(std::make_unique<Impostor>(), "fake");
  EXPECT_TRUE(logHas("insert resource: fake"));
  // Both names in the message are equal, which shows that the matching name was not enough and the
  // C++ type was compared as well.
  EXPECT_EQ(errorOf([] { repository().aquire<Mover<float>>("fake"); }),
            "Repository::aquire: type missmatch: fake is of type Mover<float>, expected type was Mover<float>");
}

TEST_F(RepositoryTest, ModifyOfAnObjectWithoutModifyIsRefused) {
  repository().insert(std::make_unique<Impostor>(), "fake");
  EXPECT_EQ(errorOf([&] { repository().modify(script("fake { }")); }),
            "line 1 of s1.txt: call of modify not alowed on this Resource");
}

TEST_F(RepositoryTest, FailedCreationLeavesItsLogLineAndNothingStored) {
  EXPECT_EQ(errorOf([&] { create("Float f = Linear [ 0 , 1 , 1 ]"); }),
            "line 1 of s1.txt: unknow mover keyword : Linear");
  // The line is logged before the value is read, so its presence in the log does not mean that the
  // creation succeeded.
  EXPECT_TRUE(logHas("create resource f - type is Float"));
  EXPECT_EQ(repository().find("f"), nullptr);
}

TEST_F(RepositoryTest, DestroyIsRefusedWhileAParameterNamesTheResource) {
  create("Float m = pivot 1");
  create("Probe fx { amount = m }");
  // Reading the block of fx counted the reference to m.
  EXPECT_EQ(repository().find("m")->refCount, 1);
  EXPECT_EQ(errorOf([] { repository().destroy("m"); }),
            "Repository::destroy: can not destroy m: at least one Parameter currently reference this symbol");
  // Destroying the effect destroys its parameters, which release m; only then can m be destroyed.
  repository().destroy("fx");
  EXPECT_EQ(repository().find("m")->refCount, 0);
  repository().destroy("m");
  EXPECT_EQ(repository().find("m"), nullptr);
}

TEST_F(RepositoryTest, ReferencesOfUnknownNamesDoNothing) {
  EXPECT_FALSE(repository().reference("nobody"));
  // Must neither throw nor create an entry.
  repository().unreference("nobody");
  create("Float m = pivot 1");
  EXPECT_TRUE(repository().reference("m"));
  EXPECT_EQ(repository().find("m")->refCount, 1);
}

// The name fx is free when the creation starts, but the inline Float takes it while the block is
// read. The name therefore has to be checked again when the effect is about to be stored.
TEST_F(RepositoryTest, InlineCreateOfTheNameBeingCreatedIsRefused) {
  // The block creates "fx" first; the effect must not replace it.
  EXPECT_EQ(errorOf([&] { create("Probe fx { amount = create Float fx = pivot 3 }"); }),
            "line 1 of s1.txt: Repository::create: resource already present : fx");
  Resource* kept = repository().find("fx");
  // A fatal check, since kept is dereferenced below.
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->typeName(), "Mover<float>");
  EXPECT_EQ(kept->refCount, 0);  // the dropped effect released its reference
  repository().destroy("fx");
}

TEST_F(RepositoryTest, ExecuteRunsATemporaryEffectOnceAtZero) {
  // The type is followed directly by the block: an executed effect has no name.
  repository().execute(script("Probe { label = \"once\" amount = const 7 }"), 0.0f);
  // Stops here if the count is wrong, as the next lines index entry 0. The log is read after the
  // effect has run, so its entries do not depend on finding the effect in the repository.
  ASSERT_EQ(ProbeEffect::log().size(), 1u);
  EXPECT_EQ(ProbeEffect::log()[0].label, "once");
  EXPECT_EQ(ProbeEffect::log()[0].value, 0.0f);
  EXPECT_EQ(ProbeEffect::log()[0].amount, 7.0f);
  EXPECT_TRUE(logHas("execute resource Probe"));
  // The temporary effect is not left in the repository.
  EXPECT_TRUE(repository().resources().empty());
}
