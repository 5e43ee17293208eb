#include "core/geometry/s_grids/node_flags.h"
#include "core/geometry/errors/error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qvo::geometry {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes to_bytes(FlagView view) { return Bytes(view.begin(), view.end()); }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<Bytes> drain(FlagChunkSource& source) {
  std::vector<Bytes> out;
  while (auto chunk = source.next()) out.push_back(to_bytes(*chunk));
  return out;
}

TEST(SGridFlagsTest, BinaryFormIsBigEndianWords) {
  const std::vector<SGridFlags> words = {SGridFlags(0x00000805), SGridFlags(0x10000000), SGridFlags(0xE0000001)};
  const Bytes bytes = SGridFlags::into_binary_flags(words);
  EXPECT_EQ(bytes, (Bytes{0x00, 0x00, 0x08, 0x05, 0x10, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x00, 0x01}));
  EXPECT_EQ(SGridFlags::from_vec(bytes), words);

  EXPECT_EQ(SGridFlags::from_vec(Bytes{0x00, 0x00, 0x08, 0x05, 0x10}), std::vector<SGridFlags>{SGridFlags(0x805)});
  EXPECT_TRUE(SGridFlags::from_vec(Bytes{1, 2, 3}).empty());

  const SGridFlags split(0x805);
  EXPECT_TRUE(split.get(SGridFlags::NEXT_U_MASK));
  EXPECT_TRUE(split.get(SGridFlags::NEXT_W_MASK));
  EXPECT_TRUE(split.get(SGridFlags::SPLIT_MASK));
  EXPECT_FALSE(split.get(SGridFlags::NEXT_V_MASK));
}

TEST(SGridFlagsTest, EachFieldIsItsOwnBit) {
  SGridFlags::assert_valid();
  for (std::uint32_t bit = 0; bit < SGridFlags::kFields.size(); ++bit) {
    const SGridFlagField& field = SGridFlags::kFields[bit];
    SCOPED_TRACE(field.name);
    EXPECT_EQ(field.mask, std::uint32_t{1} << bit);
    SGridFlags word(0xE0000000);  // the unnamed bits stay as they are
    word.set(field, true);
    EXPECT_EQ(word.bits(), 0xE0000000 | field.mask);
    for (const SGridFlagField& other : SGridFlags::kFields) EXPECT_EQ(word.get(other), other.name == field.name);
    word.set(field, false);
    EXPECT_EQ(word.bits(), 0xE0000000);
  }
  SGridFlags dead;
  dead.set(SGridFlags::DEAD_CELL, true);
  EXPECT_EQ(dead.bits(), 0x00800000U);
}

TEST(SGridFlagsTest, BrokenFieldTablesAreFound) {
  struct Case {
    std::vector<SGridFlagField> fields;
    std::string broken;
  };
  const std::vector<Case> cases = {
      {{{0x1, 0, "A"}, {0x1, 0, "B"}}, "A"},  // shared bit
      {{{0x1, 0, "A"}, {0x5, 0, "B"}}, "A"},  // B's run has a gap and overlaps A
      {{{0x5, 0, "GAP"}}, "GAP"},
      {{{0x2, 0, "SHIFTED"}}, "SHIFTED"},
      {{{0x1, 32, "OUT"}}, "OUT"},
      {{{0x0, 0, "EMPTY"}}, "EMPTY"},
  };
  for (const Case& c : cases) EXPECT_EQ(SGridFlags::invalid_field(c.fields), c.broken);
  EXPECT_FALSE(SGridFlags::invalid_field(SGridFlags::kFields).has_value());
  const std::vector<SGridFlagField> wide = {{0x6, 1, "TWO_BITS"}, {0x1, 0, "ONE"}};
  EXPECT_FALSE(SGridFlags::invalid_field(wide).has_value());
}

TEST(SGridFlagsTest, AsciiDrawingOfFive) {
  const SGridFlags word(0x5);
  std::string drawing;
  word.fmt_ascii(drawing);
  const auto lines = lines_of(drawing);
  ASSERT_EQ(lines.size(), 30U);
  EXPECT_EQ(drawing.back(), '\n');
  EXPECT_EQ(lines[0], "00000000000000000000000000000101");
  EXPECT_EQ(lines[1], "...............................1 NEXT_U_MASK: true");
  EXPECT_EQ(lines[2], "..............................0. NEXT_V_MASK: false");
  EXPECT_EQ(lines[3], ".............................1.. NEXT_W_MASK: true");
  EXPECT_EQ(lines[12], "....................0........... SPLIT_MASK: false");
  EXPECT_EQ(lines[29], "...0............................ DEAD_NODE_ON_BORDER: false");
  EXPECT_EQ(fmt::format("{}", word), drawing);
  EXPECT_EQ(fmt::format("{:#}", word.display_ascii()), drawing);
}

TEST(SGridFlagsTest, UnicodeDrawingOfFive) {
  const SGridFlags word(0x5);
  std::string drawing;
  word.fmt_unicode(drawing);
  const auto lines = lines_of(drawing);
  ASSERT_EQ(lines.size(), 31U);
  EXPECT_EQ(lines[0], "00000000000000000000000000000101");
  EXPECT_EQ(lines[1], "   │││││││││││││││││││││││││││││");
  EXPECT_EQ(lines[2], "   ││││││││││││││││││││││││││││└─────── NEXT_U_MASK: true (1)");
  EXPECT_EQ(lines[3], "   │││││││││││││││││││││││││││└──────── NEXT_V_MASK: false (0)");
  EXPECT_EQ(lines[5], "   │││││││││││││││││││││││││└────── PREVIOUS_U_MASK: false (0)");
  EXPECT_EQ(lines[30], "   └─────────────────────────── DEAD_NODE_ON_BORDER: false (0)");
  EXPECT_EQ(fmt::format("{:#}", word), drawing);
  EXPECT_EQ(fmt::format("{}", word.display_unicode()), drawing);
}

TEST(SGridFlagsTest, DrawingsKeepTheirLayoutForEveryWord) {
  // Only digits, "true"/"false" and the bracketed bit change; bits 29 to 31
  // show in the first line alone.
  auto shape = [](const std::string& drawing) {
    std::string out = drawing;
    for (auto& c : out) c = (c == '0' || c == '1') ? '#' : c;
    for (std::string word : {"true", "false"}) {
      for (auto at = out.find(word); at != std::string::npos; at = out.find(word)) out.replace(at, word.size(), "@");
    }
    return out;
  };
  std::string ascii_zero, unicode_zero;
  SGridFlags().fmt_ascii(ascii_zero);
  SGridFlags().fmt_unicode(unicode_zero);
  for (std::uint32_t bits : {0x5U, 0xFFFFFFFFU, 0xE0000000U, 0x10000000U}) {
    SCOPED_TRACE(bits);
    std::string ascii, unicode;
    SGridFlags(bits).fmt_ascii(ascii);
    SGridFlags(bits).fmt_unicode(unicode);
    EXPECT_EQ(shape(ascii), shape(ascii_zero));
    EXPECT_EQ(shape(unicode), shape(unicode_zero));
  }
  std::string high;
  SGridFlags(0xE0000000).fmt_ascii(high);
  EXPECT_EQ(high.substr(high.find('\n')), ascii_zero.substr(ascii_zero.find('\n')));
}

TEST(SGridFlagsTest, TextForms) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {fmt::format("{:b}", SGridFlags(0x5)), "SGridFlags(101)"},
      {fmt::format("{:#b}", SGridFlags(0x5)), "SGridFlags(0b101)"},
      {fmt::format("{:b}", SGridFlags(0)), "SGridFlags(0)"},
      {fmt::format("{:x}", SGridFlags(0xAB)), "SGridFlags(ab)"},
      {fmt::format("{:#x}", SGridFlags(0xAB)), "SGridFlags(0xab)"},
      {fmt::format("{:X}", SGridFlags(0xAB)), "SGridFlags(AB)"},
      {fmt::format("{:#X}", SGridFlags(0xAB)), "SGridFlags(0xAB)"},
      {debug_string(SGridFlags(0x1)), fmt::format("{:?}", SGridFlags(0x1))},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
  const std::string one_line = fmt::format("{:?}", SGridFlags(0x10000001));
  EXPECT_TRUE(one_line.starts_with("SGridFlags { NEXT_U_MASK: true, NEXT_V_MASK: false, NEXT_W_MASK: false, "))
      << one_line;
  EXPECT_TRUE(one_line.ends_with(", DEAD_NODE: false, DEAD_NODE_ON_BORDER: true }")) << one_line;
  EXPECT_EQ(one_line.find('\n'), std::string::npos);
  const std::string pretty = fmt::format("{:#?}", SGridFlags(0x2));
  EXPECT_TRUE(pretty.starts_with("SGridFlags {\n    NEXT_U_MASK: false,\n    NEXT_V_MASK: true,\n")) << pretty;
  EXPECT_TRUE(pretty.ends_with("\n    DEAD_NODE: false,\n    DEAD_NODE_ON_BORDER: false,\n}")) << pretty;
  EXPECT_EQ(lines_of(pretty).size(), 31U);
}

TEST(SGridFlagsTest, WidthPadsEveryDrawingLine) {
  const auto ascii = lines_of(fmt::format("{:2}", SGridFlags(0x5)));
  EXPECT_EQ(ascii[0], "  00000000000000000000000000000101");
  EXPECT_EQ(ascii[1], "    ...............................1 NEXT_U_MASK: true");  // the first field line twice
  EXPECT_EQ(ascii[2], "  ..............................0. NEXT_V_MASK: false");
  const auto unicode = lines_of(fmt::format("{:*<#1}", SGridFlags(0x5)));
  ASSERT_EQ(unicode.size(), 31U);
  for (const auto& line : unicode) EXPECT_TRUE(line.starts_with("*") && !line.starts_with("**")) << line;
}

TEST(BufferedNodeFlagsTest, PushTakesOneVertexAtATime) {
  BufferedNodeFlags flags = BufferedNodeFlags::new_empty();
  EXPECT_EQ(flags.flag_esize(), 4U);
  EXPECT_EQ(flags.count(), 0U);
  ASSERT_TRUE(flags.push_flag_data_for_vertex(Bytes{0, 0, 8, 5}).has_value());
  EXPECT_EQ(flags.count(), 1U);

  for (const Bytes& wrong : {Bytes{1, 2, 3}, Bytes{1, 2, 3, 4, 5}, Bytes{}}) {
    auto failed = flags.push_flag_data_for_vertex(wrong);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "Voxet Region Flags data is corrupt.");
    ASSERT_TRUE((qvo::geometry::error_of(failed.error()) != nullptr));
    EXPECT_NE(qvo::geometry::error_of(failed.error())->get_if<Error::InvalidRegionFlags>(), nullptr);
  }
  EXPECT_EQ(flags.count(), 1U);
  EXPECT_EQ(SGridFlags::from_vec(*flags.get_flags_for_nth_vertex(0)), std::vector<SGridFlags>{SGridFlags(0x805)});
}

TEST(BufferedNodeFlagsTest, PartialVertexShowsOnlyInTheStream) {
  BufferedNodeFlags flags = BufferedNodeFlags::new_empty();
  flags.add_flag_data_unchecked({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(flags.count(), 2U);
  EXPECT_EQ(to_bytes(*flags.get_flags_for_nth_vertex(1)), (Bytes{5, 6, 7, 8}));
  EXPECT_FALSE(flags.get_flags_for_nth_vertex(2).has_value());
  EXPECT_FALSE(flags.get_flags_for_nth_vertex(std::numeric_limits<std::uint64_t>::max()).has_value());
  auto stream = flags.stream();
  EXPECT_EQ(drain(*stream), (std::vector<Bytes>{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10}}));
}

TEST(BufferedNodeFlagsTest, ElementSizeZeroIsRefused) {
  auto made = BufferedNodeFlags::with_capacity(10, 0);
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error().message(), "Voxet Region Flags data is corrupt.");

  // A capacity is a hint only: huge counts are not taken up front.
  auto huge = BufferedNodeFlags::with_capacity(std::numeric_limits<std::uint64_t>::max(), 3);
  ASSERT_TRUE(huge.has_value());
  EXPECT_EQ(huge->flag_esize(), 3U);
  EXPECT_EQ(huge->count(), 0U);
}

TEST(BufferedNodeFlagsTest, SubcloneCopiesListedVertices) {
  auto flags = *BufferedNodeFlags::with_capacity(3, 2);
  flags.add_flag_data_unchecked({1, 2, 3, 4, 5, 6, 7});
  auto picked = flags.subclone(std::vector<std::uint64_t>{2, 0, 99, 3});
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(to_bytes(picked->flag_data()), (Bytes{5, 6, 1, 2}));
  EXPECT_EQ(picked->flag_esize(), 2U);
  EXPECT_EQ(picked->use_count(), 1U);
  EXPECT_FALSE(flags.subclone({}).has_value());
}

TEST(BufferedNodeFlagsTest, WritesAfterSharingLeaveTheOthersAlone) {
  BufferedNodeFlags flags = BufferedNodeFlags::new_empty();
  flags.add_flag_data_unchecked({1, 2, 3, 4});
  auto stream = flags.stream();
  BufferedNodeFlags copy = flags;
  EXPECT_EQ(copy, flags);

  ASSERT_TRUE(flags.push_flag_data_for_vertex(Bytes{5, 6, 7, 8}).has_value());
  EXPECT_EQ(drain(*stream), (std::vector<Bytes>{{1, 2, 3, 4}}));
  EXPECT_EQ(to_bytes(copy.flag_data()), (Bytes{1, 2, 3, 4}));
  EXPECT_NE(copy, flags);

  EXPECT_EQ(copy.take_flag_data(), (Bytes{1, 2, 3, 4}));  // shared with nobody now
  EXPECT_EQ(copy.count(), 0U);
  EXPECT_EQ(copy.flag_esize(), 4U);
  BufferedNodeFlags other = flags;
  EXPECT_EQ(std::move(other).into_bytes(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(flags.count(), 2U);
}

TEST(BufferedNodeFlagsTest, EqualityAndBuffering) {
  BufferedNodeFlags a = BufferedNodeFlags::new_empty();
  a.add_flag_data_unchecked({1, 2, 3, 4});
  BufferedNodeFlags b = BufferedNodeFlags::new_empty();
  b.add_flag_data_unchecked({1, 2, 3, 4});
  auto two = *BufferedNodeFlags::with_capacity(2, 2);
  two.add_flag_data_unchecked({1, 2, 3, 4});
  EXPECT_EQ(a, b);
  EXPECT_NE(a, two);  // same bytes, other element size

  const std::uint8_t* before = a.flag_data().data();
  auto buffered = std::move(a).buffer();
  ASSERT_TRUE(buffered.has_value());
  EXPECT_EQ(buffered->flag_data().data(), before);  // moved, not copied
  EXPECT_EQ(*buffered, b);
}

TEST(BufferedNodeFlagsThreadsTest, StreamReadsWhileTheStoreGrows) {
  BufferedNodeFlags flags = BufferedNodeFlags::new_empty();
  std::vector<SGridFlags> words;
  for (std::uint32_t i = 0; i < 1024; ++i) words.emplace_back(i * 0x01010101U);
  const Bytes original = SGridFlags::into_binary_flags(words);
  flags.add_flag_data_unchecked(original);
  auto stream = flags.stream();

  Bytes seen;
  std::thread reader([&stream, &seen] {
    while (auto chunk = stream->next()) seen.insert(seen.end(), chunk->begin(), chunk->end());
  });
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(flags.push_flag_data_for_vertex(Bytes{0, 0, 8, 5}).has_value());
  reader.join();

  EXPECT_EQ(SGridFlags::from_vec(seen), words);
  EXPECT_EQ(flags.count(), 1024U + 64U);
}

}  // namespace
}  // namespace qvo::geometry
