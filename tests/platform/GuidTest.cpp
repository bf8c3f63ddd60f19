/*
 * Checks the conversions of a GUID between text, fields and 16 bytes with one sample value, then
 * makes sure that malformed text is refused.
 */
#include "platform/Exception.h"
#include "platform/Guid.h"

#include <gtest/gtest.h>

namespace {

constexpr TGUID kSample = TGUID::Literal("{6874AAFE-8A23-47DF-A987-5B4EB92B2D6F}");

TEST(Guid, LiteralFieldsAndBytes) {
  EXPECT_EQ(kSample.D1, 0x6874AAFEu);
  EXPECT_EQ(kSample.D2, 0x8A23u);
  EXPECT_EQ(kSample.D3, 0x47DFu);
  EXPECT_EQ(kSample.D4[0], 0xA9);
  EXPECT_EQ(kSample.D4[7], 0x6F);
  auto bytes = kSample.ToBytes();
  // The first three fields are stored low byte first, so D1 0x6874AAFE becomes FE AA 74 68; D4
  // keeps the order of the text.
  const std::uint8_t expected[16] = {0xFE, 0xAA, 0x74, 0x68, 0x23, 0x8A, 0xDF, 0x47,
                                     0xA9, 0x87, 0x5B, 0x4E, 0xB9, 0x2B, 0x2D, 0x6F};
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected));
  EXPECT_EQ(TGUID::FromBytes(expected), kSample);
}

TEST(Guid, FormatsUpperCaseAndParsesEitherCase) {
  EXPECT_EQ(GUIDToString(kSample), "{6874AAFE-8A23-47DF-A987-5B4EB92B2D6F}");
  EXPECT_EQ(StringToGUID("{6874aafe-8a23-47df-a987-5b4eb92b2d6f}"), kSample);
  EXPECT_EQ(GUIDToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, RejectsMalformedText) {
  // In turn: empty, no braces, one digit short, G as a digit, a plus for a dash, and text after
  // the closing brace.
  const char* bad[] = {"", "6874AAFE-8A23-47DF-A987-5B4EB92B2D6F", "{6874AAFE-8A23-47DF-A987-5B4EB92B2D6}",
                       "{6874AAFE-8A23-47DF-A987-5B4EB92B2D6G}", "{6874AAFE+8A23-47DF-A987-5B4EB92B2D6F}",
                       "{6874AAFE-8A23-47DF-A987-5B4EB92B2D6F}x"};
  for (const char* text : bad) {
    TGUID g;
    EXPECT_FALSE(TGUID::TryParse(text, g)) << text;
    EXPECT_THROW(StringToGUID(text), Exception) << text;
  }
}

}  // namespace
