/*
 * Runs whole scripts through the player binary and judges them by exit status and log. The
 * commands under test link, animate, light and unlink nodes. Scripts that need a tree start from
 * one shared chain, root over arm over hand, and append their own lines. One script takes that
 * tree apart and must still reach the end of the demo, while the others each hold one refused
 * command that must end the run with its error.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace {
const char* kTree =
    "create Node root\n"
    "create Node arm\n"
    "create Node hand\n"
    "execute LinkNodeToNode { parent = root node = arm }\n"
    "execute LinkNodeToNode { parent = arm node = hand }\n";
}  // namespace

// The order of the commands matters. Unlinking hand twice shows that the second time is harmless,
// and only once hand is free can root go under it: the same link with hand still below root is the
// first refused case further down. Destroying elbow must leave its child finger alive and free,
// since finger is then linked under arm.
TEST(SceneTreeScriptRun, ATreeIsBuiltAnimatedAndTakenApart) {
  ScopedDemoDir dir;
  RunResult run = runScript(dir, std::string(kTree) +
                                     "create SetNodeTransformations spin { node = arm rotation = const ( 0 , 1 , 0 ) "
                                     "position = const ( 1 , 2 , 3 ) }\n"
                                     "create SetNodeDrawmode wire { node = hand draw_edges = true }\n"
                                     "play spin 0 1 0 1 0\n"
                                     "play wire 0 1 0 1 0\n"
                                     "wait 0.1\n"
                                     "execute UnlinkNode { node = hand }\n"
                                     "execute UnlinkNode { node = hand }\n"
                                     "execute LinkNodeToNode { parent = hand node = root }\n"
                                     // A linked node with a child of its own, destroyed.
                                     "create Node elbow\n"
                                     "create Node finger\n"
                                     "execute LinkNodeToNode { parent = arm node = elbow }\n"
                                     "execute LinkNodeToNode { parent = elbow node = finger }\n"
                                     "destroy elbow\n"
                                     "execute LinkNodeToNode { parent = arm node = finger }\n"
                                     "wait 0.2\n"
                                     "end\n");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(logHasInOrder({"message : end of demo"}));
}

TEST(SceneTreeScriptRun, RefusedRequestsEndTheRunWithTheirError) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {std::string(kTree) + "execute LinkNodeToNode { parent = hand node = root }\n",
       "LinkNodeToNode: cannot link root under hand, which is that node or one of its descendants"},
      {std::string(kTree) + "execute LinkNodeToNode { parent = arm node = arm }\n",
       "LinkNodeToNode: cannot link arm under arm, which is that node or one of its descendants"},
      {std::string(kTree) + "execute SetLightTransformations { position = const ( 0 , 0 , 0 ) }\n",
       "SetLightTransformations: wrong type name: void"},
      {std::string(kTree) + "execute LightMesh32bpp { node = root }\n",
       "Repository::aquire: resource not found : default_symbol"},
      {"create Node n\nmodify n { }\n", "line 2 of main.txt: call of modify not alowed on this Resource"},
  };
  // A new directory is made on each pass, and the closing wait and end lines let a script that is
  // wrongly accepted finish with status 0, which fails the check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScopedDemoDir dir;
    RunResult run = runScript(dir, c.text + "wait 0.1\nend\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(logHasException(c.message));
  }
}
