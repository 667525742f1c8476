// The one table of a send's messages: every message has its row, its
// placeholders are filled by name, each outcome has at least one, and a
// message hands on its template and values for a translation.
#include "sending/messages.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using sending::MessageId;

TEST(Messages, EveryMessageHasItsOwnRow) {
  std::set<MessageId> seen;
  for (int i = 0; i <= static_cast<int>(MessageId::UnknownCable); ++i) {
    const MessageId id = static_cast<MessageId>(i);
    EXPECT_EQ(sending::TemplateOf(id).id, id) << i;
    EXPECT_TRUE(seen.insert(id).second) << i;
  }
}

TEST(Messages, EveryOutcomeOfAnEndHasAMessage) {
  for (int i = 1; i <= static_cast<int>(sending::Outcome::ColourCalculator); ++i) {
    bool found = false;
    for (int m = 0; m <= static_cast<int>(MessageId::UnknownCable); ++m)
      found = found || sending::OutcomeOf(static_cast<MessageId>(m)) == sending::Outcome(i);
    EXPECT_TRUE(found) << "outcome " << i;
  }
}

TEST(Messages, PlaceholdersAreFilledByName) {
  const sending::Message sent{MessageId::Sent,
                              {{"runKeys", "Asm(prgmCAT"}, {"name", "CAT"}, {"models", "TI-83"}}};
  EXPECT_EQ(sending::English(sent),
            "CAT is on the TI-83. To run it, type Asm(prgmCAT at the home screen and press "
            "ENTER.");
  EXPECT_EQ(sending::Fill("{a} and {b}", {{"a", "{b}"}}), "{b} and {b}");
  EXPECT_EQ(sending::Fill("open { only", {}), "open { only");
}

// A front end translates the row's template, the catalogs' key, and fills
// the values in after: the core's form of the message carries both.
TEST(Messages, AsTheCoresMessageItIsTheTemplateAndItsValues) {
  const sending::Message wrong{
      MessageId::WrongCalculator,
      {{"models", "TI-83"}, {"cableModels", "TI-83 Plus/TI-84 Plus"}, {"cableExtension", "8xp"}}};
  const calcfile::Message message = sending::AsMessage(wrong);
  EXPECT_EQ(message.text, sending::TemplateOf(MessageId::WrongCalculator).english);
  EXPECT_EQ(message.values, wrong.values);
  EXPECT_EQ(calcfile::English(message), sending::English(wrong));
}

}  // namespace
