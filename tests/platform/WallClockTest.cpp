/*
 * Checks that the UTC date text keeps its fixed English, 24-character form after setlocale, with a
 * one-digit day padded by a space.
 */
#include "platform/WallClock.h"

#include <gtest/gtest.h>

#include <clocale>

TEST(WallClock, FixedEnglishUtcText) {
  std::setlocale(LC_ALL, "");
  EXPECT_EQ(utcDateText(std::time_t{0}), "Thu Jan  1 00:00:00 1970");
  EXPECT_EQ(utcDateText(std::time_t{1614848701}), "Thu Mar  4 09:05:01 2021");
  EXPECT_EQ(utcDateText(std::time_t{1765843199}), "Mon Dec 15 23:59:59 2025");
  EXPECT_EQ(utcDateText(std::time_t{1765843199}).size(), 24u);
}
