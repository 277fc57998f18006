// The embedded files are linked in whole.
#include <gtest/gtest.h>

#include "desktop/data/embedded.h"

namespace embedded_test {
namespace {

TEST(Embedded, FontsAreWholeTrueTypeFiles) {
  for (auto face : {desktop::Face::Sans, desktop::Face::Bold, desktop::Face::Mono, desktop::Face::Serif,
                    desktop::Face::SerifItalic, desktop::Face::SerifBold, desktop::Face::MonoBold}) {
    auto bytes = desktop::embedded_font(face);
    // ASSERT leaves the test at once, so the byte reads below never index an empty or short font;
    // faces later in the list then go unchecked.
    ASSERT_GT(bytes.size(), 200000u);
    // TrueType files begin with the version 1.0 tag.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 0);
  }
  // Exact byte counts catch a truncated or swapped file that still passes the 200000 floor.
  // Replacing one of these four fonts means updating its number here; the serif faces have just
  // the floor.
  EXPECT_EQ(desktop::embedded_font(desktop::Face::Sans).size(), 759720u);
  EXPECT_EQ(desktop::embedded_font(desktop::Face::Bold).size(), 708920u);
  EXPECT_EQ(desktop::embedded_font(desktop::Face::Mono).size(), 343140u);
  EXPECT_EQ(desktop::embedded_font(desktop::Face::MonoBold).size(), 334268u);
}

TEST(Embedded, IconIsPng) {
  auto png = desktop::embedded_icon_png();
  // A PNG signature is eight bytes, so a file holding nothing more fails here, before the
  // indexing.
  ASSERT_GT(png.size(), 8u);
  // The letters start at index 1 because the signature's first byte is the non-ASCII 0x89.
  EXPECT_EQ(png[1], 'P');
  EXPECT_EQ(png[2], 'N');
  EXPECT_EQ(png[3], 'G');
}

TEST(Embedded, DocumentsAreText) {
  EXPECT_FALSE(desktop::embedded_catalog().empty());
  EXPECT_FALSE(desktop::embedded_model_description().empty());
}

}  // namespace
}  // namespace embedded_test
