#include "classlib/client/version.h"

#include <gtest/gtest.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>
#include <stdexcept>
#include <tuple>

namespace {

using QVO::Utils::QVOVersion;

std::tuple<int, int, int> parts(const QVOVersion& v) { return {v.major, v.minor, v.patch}; }

TEST(QVOVersionTest, ParsesTexts) {
  const struct {
    const char* text;
    std::tuple<int, int, int> expected;
  } cases[] = {
      {"3.17.2", {3, 17, 2}},
      {"1..2.3", {1, 2, 3}},
      {".1.2.3.", {1, 2, 3}},
      {"+3.-1.007", {3, -1, 7}},
      {"-2147483648.0.0", {-2147483648, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(parts(QVOVersion(c.text)), c.expected) << c.text;
  EXPECT_EQ(QVOVersion("3.17.2").toString(), "3.17.2");
  EXPECT_EQ(QVOVersion().toString(), "-1.-1.-1");
}

TEST(QVOVersionTest, WrongNumberOfPiecesThrowsRuntimeError) {
  for (const char* text : {"3.17", "3.17.2.1", "", "..."}) {
    try {
      QVOVersion v(text);
      ADD_FAILURE() << text;
    } catch (const boost::bad_lexical_cast&) {
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "QVOVersion: error while parsing versionString, wrong Format.");
    }
  }
}

TEST(QVOVersionTest, BadNumbersThrowBadLexicalCast) {
  for (const char* text : {"3.17.x", "3.17.2-beta", " 3.17.2", "2147483648.0.0", "+.1.2", "1.2.0x3"}) {
    try {
      QVOVersion v(text);
      ADD_FAILURE() << text;
    } catch (const boost::bad_lexical_cast& e) {
      EXPECT_STREQ(e.what(), "bad lexical cast: source type value could not be interpreted as target");
    }
  }
}

TEST(QVOVersionTest, ComparesPartsAsNumbers) {
  const QVOVersion a(1, 2, 3);
  const QVOVersion b(1, 10, 0);
  EXPECT_EQ(a.compare(b), -1);
  EXPECT_EQ(b.compare(a), 1);
  EXPECT_EQ(a.compare(QVOVersion("1.2.3")), 0);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(a <= b);
  EXPECT_TRUE(b > a);
  EXPECT_TRUE(b >= a);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a == QVOVersion(1, 2, 3));
  EXPECT_TRUE(a <= a);
  EXPECT_TRUE(a >= a);
  EXPECT_FALSE(a < a);
}

TEST(QVOVersionTest, NotIsTrueBelowZero) {
  EXPECT_TRUE(!QVOVersion());
  EXPECT_TRUE(!QVOVersion(0, 0, -1));
  EXPECT_TRUE(!QVOVersion(-5, 100, 100));
  EXPECT_FALSE(!QVOVersion(0, 0, 0));
  EXPECT_FALSE(!QVOVersion(0, 1, -7));
}

}  // namespace
