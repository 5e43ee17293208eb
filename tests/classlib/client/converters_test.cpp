#include "classlib/client/converters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>

#include "classlib/client/exceptions.h"

namespace {

using namespace QVO::Utils;
using QVO::exceptions::QVORuntimeException;

// Runs `call`, expects a QVORuntimeException with code 1 and `message`.
template <typename Call>
void expectFailure(Call call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const QVORuntimeException& e) {
    EXPECT_STREQ(e.what(), message.c_str());
    EXPECT_EQ(e.code, 1u);
  }
}

TEST(Win1252ToUtf8Test, Cases) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"abc", "abc"},
      {"\xE9", "\xC3\xA9"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\x81", ""},
      {"a\xE9", "a\xC3\xA9"},
      {"\x80", "\xE2\x82\xAC"},
      {"\xA0", "\xC2\xA0"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      // Not valid UTF-8 (overlong, surrogate, beyond U+10FFFF): each byte
      // is taken as Windows-1252, so the result stays valid UTF-8.
      {"\xC0\x80", "\xC3\x80\xE2\x82\xAC"},
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"\xF5\x80\x80\x80", "\xC3\xB5\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
      // A broken sequence never swallows the character after it.
      {"\xE2\x82"
       "A",
       "\xC3\xA2\xE2\x80\x9A"
       "A"},
      {std::string("\xC3\0", 2), std::string("\xC3\x83\0", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fromWin1252ToUtf8(c.in), c.out) << c.in;
    EXPECT_EQ(fromWin1252ToUtf8(c.in.data(), c.in.size()), c.out);
  }
  EXPECT_EQ(fromWin1252ToUtf8("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
}

TEST(Utf8ToWin1252Test, Cases) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"abc", "abc"},
      {"\xE2\x82\xAC", "\x80"},
      {"\xE2\x84\xA2", "\x99"},
      {"\xC5\x92", "\x8C"},
      {"\xCB\x9C", "\x98"},
      {"\xC2\xA0", "\xA0"},
      {"\xC3\xBF", "\xFF"},
      {"\xC2\x80", "?"},
      {"\xF0\x9F\x98\x80", "?"},
      {"\xE3\x81\x82", "?"},
      // A sequence cut short by a non-continuation byte gives "?", and
      // that byte is still converted.
      {"\xC3"
       "A",
       "?A"},
      {"\xE2\x82"
       "Ab",
       "?Ab"},
      {"\xF0\x9F"
       "\xC3\xA9",
       "?\xE9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fromUtf8ToWin1252(c.in), c.out) << c.in;
    EXPECT_EQ(fromUtf8ToWin1252(c.in.data(), c.in.size()), c.out);
  }
}

TEST(Utf8ToWin1252Test, Failures) {
  const struct {
    const char* in;
    const char* message;
  } cases[] = {
      {"\xC3", "Missing continuation byte."},
      {"ab\xE2\x82", "Missing continuation byte."},
      {"\xF0\x9F\x98", "Missing continuation byte."},
      {"\xA9", "Unexpected continuation byte"},
      {"\xF8", "unexpected leading byte"},
      {"x\xFF"
       "abc",
       "unexpected leading byte"},
  };
  for (const auto& c : cases) expectFailure([&] { (void)fromUtf8ToWin1252(c.in); }, c.message);
}

TEST(CodePageTest, EveryByteRoundTrips) {
  const std::set<int> undefined = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
  std::set<std::string> utf8Forms;
  for (int b = 0; b < 256; ++b) {
    const std::string single(1, static_cast<char>(b));
    const std::string utf8 = fromWin1252ToUtf8(single);
    if (undefined.count(b) != 0) {
      EXPECT_EQ(utf8, "") << b;
      continue;
    }
    EXPECT_TRUE(utf8Forms.insert(utf8).second) << b;
    EXPECT_EQ(fromUtf8ToWin1252(utf8), single) << b;
  }
  EXPECT_EQ(utf8Forms.size(), 251u);
}

TEST(Base64Test, EncodesAndDecodes) {
  const struct {
    std::string bytes, text;
  } cases[] = {{"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
               {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xFF\xFE", 3), "AP/+"}};
  for (const auto& c : cases) {
    EXPECT_EQ(base64_encode(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.text);
    EXPECT_EQ(base64_decode(c.text), c.bytes);
  }
}

TEST(Base64Test, InvalidInputIsReported) {
  for (const char* text : {"Zm9v\nYmFy", "Zg==Zm9v", "Zm9", "Zm9v!", "Zh=="}) {
    expectFailure([&] { (void)base64_decode(text); }, "Invalid Base64 text");
  }
}

TEST(StringToBoolTest, Cases) {
  const struct {
    const char* text;
    bool value;
  } cases[] = {{"0", false}, {"1", true},    {"false", false}, {"TRUE", true},
               {"f", false}, {" t\t", true}, {" TRUE ", true}, {"False", false}};
  for (const auto& c : cases) EXPECT_EQ(Converter::StringToBool(c.text), c.value) << c.text;
  for (const char* text : {"yes", "", "2", "tru e"}) {
    expectFailure([&] { (void)Converter::StringToBool(text); }, std::string("Can not convert ") + text + " to boolean");
  }
}

TEST(WildcardTest, Compare) {
  const struct {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"*", "", true},        {"", "", true},      {"", "a", false},
      {"a*", "abc", true},    {"*c", "abc", true}, {"a?c", "abc", true},
      {"a?c", "ac", false},   {"*a", "aa", true},  {"*.txt", "file.txt.txt", true},
      {"A*", "abc", false},   {"a**", "a", true},  {"*b*d", "abcbd", true},
      {"a*b", "aXbY", false}, {"?", "", false},    {"*?", "x", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Converter::WildcardCompare(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
  }
}

TEST(WildcardTest, ExpressionComparer) {
  WildcardExpressionComparer comparer("*.ts;*.GP");
  EXPECT_EQ(comparer.getWilcardExpression(), "*.ts;*.GP");
  EXPECT_TRUE(comparer.matchesWildcardExpression("well.gp"));
  EXPECT_TRUE(comparer.matchesWildcardExpression("A.TS"));
  EXPECT_FALSE(comparer.matchesWildcardExpression("a.tsx"));
  comparer.setWilcardExpression("");
  EXPECT_TRUE(comparer.matchesWildcardExpression(""));
  EXPECT_FALSE(comparer.matchesWildcardExpression("x"));
  comparer.setWilcardExpression("a;;b");
  EXPECT_TRUE(comparer.matchesWildcardExpression(""));
  EXPECT_TRUE(comparer.matchesWildcardExpression("B"));
}

TEST(UpperCaseCompareTest, OrdersCaseInsensitively) {
  UpperCaseCompare less;
  EXPECT_TRUE(less("abc", "ABD"));
  EXPECT_FALSE(less("ABC", "abc"));
  EXPECT_FALSE(less("abc", "ABC"));
  EXPECT_TRUE(less("ab", "ABC"));
  std::map<std::string, int, UpperCaseCompare> names;
  names["Depth"] = 1;
  names["DEPTH"] = 2;
  EXPECT_EQ(names.size(), 1u);
  EXPECT_EQ(names["depth"], 2);
}

TEST(EscapeFilenameTest, Cases) {
  const struct {
    std::string name;
    EscapeOption option;
    std::string out;
  } cases[] = {
      {"a:b.", {80, FileName}, "a_b_"},
      {"-x y", {0, Identifier}, "_x_y"},
      {"", {3, FileName}, ""},
      {"abcdef", {3, FileName}, "abc"},
      {"ab. x", {3, FileName}, "ab_"},
      {"x \"*/:<>?\\|\x7F\x01\xE9", {0, FileName}, "x ___________\xE9"},
      {"a b", {0, FileName}, "a b"},
      {"a.b-c_\xE9", {0, Identifier}, "a.b-c__"},
      {"-a:b", {0, static_cast<EscapeMode>(7)}, "-a:b"},
      {"-a:bcd", {3, static_cast<EscapeMode>(7)}, "-a:"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapeFilenameCopy(c.name, c.option), c.out) << c.name;
    std::string inPlace = c.name;
    escapeFilename(inPlace, c.option);
    EXPECT_EQ(inPlace, c.out);
  }
}

TEST(PrefixSuffixTest, Cases) {
  EXPECT_EQ(removePrefix("prefix", "prefix"), "");
  EXPECT_EQ(removePrefix("pre", "prefix"), "pre");
  EXPECT_EQ(removePrefix("prefix.ts", "prefix"), ".ts");
  EXPECT_EQ(removePrefix("a.prefix", "prefix"), "a.prefix");
  EXPECT_EQ(removeSuffix("well.ts", ".ts"), "well");
  EXPECT_EQ(removeSuffix("ts", ".ts"), "ts");
  EXPECT_EQ(removeSuffix("a.ts.x", ".ts"), "a.ts.x");
}

TEST(FileToStringTest, ReadsWholeFile) {
  const auto dir = std::filesystem::temp_directory_path() / "qvo_converters_test";
  std::filesystem::create_directories(dir);
  const auto path = (dir / "content.bin").string();
  const std::string content("line 1\r\n\0\xFFline 2", 16);
  {
    std::ofstream out(path, std::ios::binary);
    out << content;
  }
  std::string target = "old";
  fileToString(target, path, true);
  EXPECT_EQ(target, content);
  const std::string missing = (dir / "missing.txt").string();
  expectFailure([&] { fileToString(target, missing, false); }, "Error opening file " + missing);
  std::filesystem::remove_all(dir);
}

TEST(CheckPointerTest, Cases) {
  EXPECT_TRUE(checkPointer(std::make_shared<int>(1), "", false));
  std::shared_ptr<int> null;
  EXPECT_FALSE(checkPointer(null, "", true));
  expectFailure([&] { (void)checkPointer(null, "", false); }, "invalid pointer");
  expectFailure([&] { (void)checkPointer(null, "no console", false); }, "no console");
}

TEST(ConverterTest, Roundf) {
  const struct {
    float in, out;
  } cases[] = {{2.5f, 3.0f}, {-2.5f, -3.0f}, {0.49f, 0.0f}, {-0.49f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
  for (const auto& c : cases) EXPECT_EQ(Converter::roundf(c.in), c.out) << c.in;
  EXPECT_TRUE(std::isnan(Converter::roundf(std::numeric_limits<float>::quiet_NaN())));
}

TEST(ConverterTest, RandomTextsAndNumbers) {
  const std::string text = Converter::randomStrGen(200);
  EXPECT_EQ(text.size(), 200u);
  for (char c : text) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
  EXPECT_EQ(Converter::randomStrGen(0), "");
  EXPECT_THROW((void)Converter::randomStrGen(-1), std::length_error);
  EXPECT_EQ(Converter::generateRandomNumber(4, 4), 4);
  for (int i = 0; i < 100; ++i) {
    const int n = Converter::generateRandomNumber(-2, 2);
    EXPECT_GE(n, -2);
    EXPECT_LE(n, 2);
  }
}

TEST(PropertyTypeNameTest, EveryNameBothWays) {
  const struct {
    QVO::DataType type;
    const char* name;
  } cases[] = {
      {QVO::DATATYPE_SERIAL, "serial"},
      {QVO::DATATYPE_BOOL, "boolean"},
      {QVO::DATATYPE_INT, "int32"},
      {QVO::DATATYPE_LONG, "integer"},
      {QVO::DATATYPE_FLOAT, "float 4 bytes"},
      {QVO::DATATYPE_FLOAT4BYTESVEC, "float 4 bytes vector"},
      {QVO::DATATYPE_DOUBLE, "float 8 bytes"},
      {QVO::DATATYPE_TEXT, "text"},
      {QVO::DATATYPE_COLOR_RGBA, "color rgba"},
      {QVO::DATATYPE_TIMESTAMP, "timestamp"},
  };
  std::int32_t number = 1;
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<std::int32_t>(c.type), number++) << c.name;
    EXPECT_EQ(PropertyType2Str(c.type), c.name);
    EXPECT_EQ(Str2PropertyType(c.name), c.type) << c.name;
  }
}

TEST(PropertyTypeNameTest, NamesAreReadWithoutCaseAndSurroundingBlanks) {
  EXPECT_EQ(Str2PropertyType(" Float 8 Bytes "), QVO::DATATYPE_DOUBLE);
  EXPECT_EQ(Str2PropertyType("\tCOLOR RGBA\n"), QVO::DATATYPE_COLOR_RGBA);
  EXPECT_EQ(Str2PropertyType("Float 4 Bytes Vector"), QVO::DATATYPE_FLOAT4BYTESVEC);
}

TEST(PropertyTypeNameTest, Failures) {
  for (const std::int32_t number : {0, 11, 12, 13, -1}) {
    expectFailure([&] { (void)PropertyType2Str(static_cast<QVO::DataType>(number)); }, "Can not form dtype as string");
  }
  // Inner blanks count; other spellings of a type are not names.
  for (const char* text : {"", "float  8 bytes", "float8 bytes", "int", "bool", "binary", "text x"}) {
    expectFailure([&] { (void)Str2PropertyType(text); }, "Invalid QVO::Datatype string");
  }
}

TEST(NameConstantsTest, Texts) {
  EXPECT_EQ(FLOAT4BYTESVEC_TYPE_NAME, "float 4 bytes vector");
  EXPECT_EQ(LONG_TYPE_NAME, "integer");
  EXPECT_EQ(QVO::ClientUtils::S_M_BIN_HEADER, "m_binary_header");
  EXPECT_EQ(QVO::ClientUtils::S_GEOLOGICAL_PROFILE_KIND_POSITON_LINE, "Position Line");
  EXPECT_EQ(QVO::EMPTY_STRING_SENTINEL, "@@@empty_string@@@");
}

}  // namespace
