// Messages as English templates with named values: filled in, and the
// values found again in a message that arrives filled.
#include "calcfile/message.h"

#include <gtest/gtest.h>

namespace calcfile {
namespace {

struct FillCase {
  const char* text;
  MessageValues values;
  const char* filled;
};

const FillCase kFillCases[] = {
    {"Invalid name", {}, "Invalid name"},
    {"Cannot open file {path}", {{"path", "cat.bmp"}}, "Cannot open file cat.bmp"},
    {"{name}: {width} x {height} pixels",
     {{"height", "64"}, {"width", "96"}, {"name", "a.png"}},
     "a.png: 96 x 64 pixels"},
    {"{missing} stays", {}, "{missing} stays"},
    {"a { brace } and {} stay", {{"brace", "x"}}, "a { brace } and {} stay"},
    {"{seconds}", {{"seconds", "{name}"}}, "{name}"},  // a value is not filled again
};

TEST(MessageTest, FillsEveryPlaceholderWithItsValue) {
  for (const FillCase& c : kFillCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FillMessage(c.text, c.values), c.filled);
  }
}

TEST(MessageTest, EnglishFillsTheTemplate) {
  EXPECT_EQ(English({"{seconds} seconds", {{"seconds", "10"}}}), "10 seconds");
}

TEST(MessageTest, MatchFindsTheValuesOfAFilledMessage) {
  const auto values =
      MatchMessage("{name} is on the {models}. To run it, type {keys}.",
                   "CAT is on the TI-83 Plus/TI-84 Plus. To run it, type Asm(prgmCAT.");
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ(FillMessage("{keys} / {models} / {name}", *values),
            "Asm(prgmCAT / TI-83 Plus/TI-84 Plus / CAT");
}

TEST(MessageTest, MatchRefusesWhatTheTemplateDoesNotMake) {
  EXPECT_FALSE(MatchMessage("Cannot open file {path}", "Invalid name").has_value());
  EXPECT_FALSE(MatchMessage("Cannot open file {path}", "Cannot open file ").has_value());
  EXPECT_FALSE(MatchMessage("Invalid name", "Invalid name!").has_value());
  EXPECT_TRUE(MatchMessage("Invalid name", "Invalid name").has_value());
}

TEST(MessageTest, HasPlaceholdersSeesOnlyNamedOnes) {
  EXPECT_TRUE(HasPlaceholders("{a} b"));
  EXPECT_FALSE(HasPlaceholders("a {} b { c }"));
}

}  // namespace
}  // namespace calcfile
