/*
 * Compares the date text, the file header and the cleaning of names for comments with exact
 * strings, while a fixed clock stands in for the current time.
 */
#include "tools/GeneratedText.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/WallClock.h"
#include "support/TestSupport.h"

namespace {
// The fixed time lasts as long as the object; its destructor passes an empty function, so later
// tests do not inherit the date.
class FixedClock {
 public:
  explicit FixedClock(std::time_t when) {
    setWallClockForTests([when] { return when; });
  }
  ~FixedClock() { setWallClockForTests({}); }
};
}  // namespace

TEST(GeneratedText, DateAndHeader) {
  FixedClock clock(1614848701);
  std::ostringstream date;
  writeDate(date);
  EXPECT_EQ(date.str(), "Thu Mar  4 09:05:01 2021");

  std::ostringstream header;
  writeGeneratedHeader(header, "Generated Mesh file");
  EXPECT_EQ(header.str(),
            "<\n"
            "\tGenerated Mesh file\n"
            "\n"
            "\tconversion date : Thu Mar  4 09:05:01 2021\n"
            "\n"
            "\t------------------------------------------------------------\n"
            ">\n"
            "\n");
}

TEST(GeneratedText, CommentSafeTextKeepsTheCommentAndTheLine) {
  EXPECT_EQ(commentSafe("scene.ase"), "scene.ase");
  EXPECT_EQ(commentSafe("a<b>c\nd\re#f"), "a_b_c_d_e#f");
  // The length 3 keeps the zero byte inside the view.
  EXPECT_EQ(commentSafe(std::string_view("x\0y", 3)), "x_y");
  EXPECT_EQ(commentSafe(""), "");
}
