// Answer outputs and the value readers and texts of the figures.
#include <gtest/gtest.h>

#include "qv_engine/figures/context.h"

namespace qv::figures {
namespace outputs_test {
namespace {

// Checks the readers that turn answer values into numbers, lists and matrices, and the functions
// that turn values into short texts and titles. A reader or text function that cannot serve a
// value returns nullopt, so most checks pair an accepted value with a near neighbour that is
// refused. The Json numbers are built from their written form, which matters because 7 and 7.0 are
// told apart.
Json num(const char* t) { return Json::number(t); }
Json nums(std::initializer_list<const char*> ts) {
  std::vector<Json> v;
  for (const char* t : ts) v.push_back(num(t));
  return Json::array(std::move(v));
}

TEST(FigureOutputs, ShortenText) {
  // The limit includes the three dots: at 6, abcdefg keeps 3 characters. Blanks left at the cut
  // are dropped, the wide U+3000 among them, so the result may be shorter than the limit. Length
  // is counted in characters, not bytes: the seven Greek letters keep three, though each takes two
  // bytes.
  struct Case {
    const char* text;
    size_t max;
    const char* want;
  } cases[] = {
      {"abcdef", 6, "abcdef"}, {"abcdefg", 6, "abc..."}, {"ab   cdefgh", 8, "ab..."},
      {"ααααααα", 6, "ααα..."}, {"ab\u3000\u3000cdefgh", 7, "ab..."}, {"", 4, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shorten_text(c.text, c.max), c.want) << c.text;
}

TEST(FigureOutputs, FiniteNumbersAndLists) {
  EXPECT_EQ(finite_number(num("1.5")), 1.5);
  // A number too large for a double is refused, but one too small, as 1e-400 below, is accepted as
  // 0.
  EXPECT_EQ(finite_number(num("1e400")), std::nullopt);
  EXPECT_EQ(finite_number(num("-1e400")), std::nullopt);
  EXPECT_EQ(finite_number(num("1e-400")), 0.0);
  EXPECT_EQ(finite_number(Json::string("1")), std::nullopt);
  // An empty list is a valid result and differs from nullopt, which means that an entry was no
  // number.
  EXPECT_EQ(json_numbers(std::vector<Json>{}), std::vector<double>{});
  EXPECT_EQ(json_numbers(std::vector<Json>{Json::string("1")}), std::nullopt);
  EXPECT_EQ(matrix_from_json(Json::array({nums({"1", "2"}), nums({"3"})})), std::nullopt);
  EXPECT_EQ(matrix_from_json(Json::array({nums({"1"})})), (std::vector<std::vector<double>>{{1}}));
  // Each row is valid by itself, so only the count of 41 can cause the refusal.
  std::vector<Json> rows(41, nums({"1"}));
  EXPECT_EQ(matrix_from_json(Json::array(rows)), std::nullopt);
  EXPECT_EQ(matrix_from_json(Json::array({Json::array()})), std::nullopt);
  // Two outputs share the name y. Item indexes start at 0, so item 2 is the third entry and item 3
  // is past the end; the whole of y is a list and gives no number, without a fallback to the later
  // 5.
  std::vector<OutputEntry> outs = {{"y", "", "", nums({"1", "2", "3"})}, {"y", "", "", num("5")}};
  EXPECT_EQ(output_number(outs, OutputRef::item("y", 2)), 3.0);
  EXPECT_EQ(output_number(outs, OutputRef::item("y", 3)), std::nullopt);
  EXPECT_EQ(output_number(outs, OutputRef::whole("y")), std::nullopt);  // the first entry decides
  EXPECT_EQ(output_ref_label(OutputRef::item("y", 2)), "y[2]");  // the runtime's index
  EXPECT_EQ(output_ref_label(OutputRef::whole("y")), "y");
}

// An integer of the answer is a whole number written as one: 7, not 7.0 or
// 7e0; the first entry of a name decides, as for its number.
TEST(FigureOutputs, IntegersOfTheAnswer) {
  // The name n occurs twice, as 7 and later as 7.5; it counts as an integer because the first one
  // is used.
  const std::vector<OutputEntry> outs = {{"n", "", "", num("7")},        {"x", "", "", num("7.0")},
                                         {"e", "", "", num("7e0")},      {"m", "", "", num("-3")},
                                         {"big", "", "", num("1e400")},  {"t", "", "", Json::string("7")},
                                         {"l", "", "", nums({"1", "2.5"})}, {"n", "", "", num("7.5")}};
  EXPECT_TRUE(output_is_integer(outs, OutputRef::whole("n")));
  EXPECT_FALSE(output_is_integer(outs, OutputRef::whole("x")));
  EXPECT_FALSE(output_is_integer(outs, OutputRef::whole("e")));
  EXPECT_TRUE(output_is_integer(outs, OutputRef::whole("m")));
  EXPECT_FALSE(output_is_integer(outs, OutputRef::whole("big")));
  EXPECT_FALSE(output_is_integer(outs, OutputRef::whole("t")));
  EXPECT_TRUE(output_is_integer(outs, OutputRef::item("l", 0)));
  EXPECT_FALSE(output_is_integer(outs, OutputRef::item("l", 1)));
  EXPECT_FALSE(output_is_integer(outs, OutputRef::item("l", 2)));
  EXPECT_FALSE(output_is_integer(outs, OutputRef::whole("none")));
  EXPECT_EQ(output_value(outs, OutputRef::whole("none")), nullptr);
}

TEST(FigureOutputs, ShortAndOneLineTexts) {
  EXPECT_EQ(value_short_text(Json::string(std::string(48, 'a'))), std::string(48, 'a'));
  // 48 characters are the longest text accepted; a longer one is refused, not shortened.
  EXPECT_EQ(value_short_text(Json::string(std::string(49, 'a'))), std::nullopt);
  EXPECT_EQ(value_short_text(Json::string("")), std::nullopt);
  EXPECT_EQ(value_short_text(Json::boolean(false)), "no");
  EXPECT_EQ(value_short_text(num("1")), std::nullopt);

  // An imaginary part of zero drops out of the text, so this record reads as the plain number 1.
  Json rec = Json::object();
  rec.set("re", num("1"));
  rec.set("im", num("0"));
  Json cplx = Json::object();
  cplx.set("re", num("1.5"));
  cplx.set("im", num("-2"));
  // A list of 401 entries gets no text at all, whereas five entries are shown as the first four
  // and dots.
  std::vector<Json> big(401, num("1"));
  struct Case {
    OutputEntry e;
    std::optional<std::string> want;
  } cases[] = {
      {{"eta", "1", "", num("0.5")}, "eta = 0.5"},
      {{"fa", "Hz", "", num("3000")}, "fa = 3000 Hz"},
      {{"x", "Hz", "", num("123456")}, "x = 1.235e+05 Hz"},
      {{"v", "V", "", nums({"1", "2", "3", "4"})}, "v = [1, 2, 3, 4] V"},
      {{"v", "", "", nums({"1", "2", "3", "4", "5"})}, "v = [1, 2, 3, 4, ...]"},
      {{"v", "", "", Json::array(big)}, std::nullopt},
      {{"v", "", "", Json::array()}, std::nullopt},
      {{"v", "", "", Json::array({Json::string("a")})}, std::nullopt},
      {{"z", "Hz", "", rec}, "z = 1"},
      {{"p", "", "", cplx}, "p = 1.5 - 2i"},
      {{"ok", "", "", Json::boolean(true)}, "ok = yes"},
      {{"n", "", "", Json::null()}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(output_text(c.e), c.want) << c.e.name;
  // Negative zero counts as zero, so no imaginary part is written.
  EXPECT_EQ(complex_text(2, -0.0), "2");
  EXPECT_EQ(complex_text(0, 0.25), "0 + 0.25i");
}

TEST(FigureOutputs, ValueAsText) {
  EXPECT_EQ(value_as_text(InputValue::text("7 kHz")), "7 kHz");
  EXPECT_EQ(value_as_text(InputValue::integer(-3)), "-3");
  // A double keeps its decimal point even when it is whole, which sets it apart from the integer
  // -3 above.
  EXPECT_EQ(value_as_text(InputValue::number(10000)), "10000.0");
  EXPECT_EQ(value_as_text(InputValue::number(1e-5)), "1e-05");
  EXPECT_EQ(value_as_text(InputValue::json(Json::boolean(false))), "false");
  EXPECT_EQ(value_as_text(InputValue::json(Json::string("x"))), "x");
  // A number inside a Json value has no text here, although Json texts and booleans do.
  EXPECT_EQ(value_as_text(InputValue::json(num("3"))), std::nullopt);
  EXPECT_EQ(value_as_text(InputValue::json(Json::null())), std::nullopt);
}

TEST(FigureOutputs, ComputedTitle) {
  // A text that starts with "the" in any case keeps its own article and gets "as computed" after
  // it. Otherwise "The computed" goes in front and the first letter is lowered, also for É, but
  // not in SNR, Q, X2 or A, where the capital belongs to a symbol or abbreviation.
  struct Case {
    const char *text, *want;
  } cases[] = {
      {"the alias frequency", "The alias frequency, as computed"},
      {"THE END", "THE END, as computed"},
      {"Alias frequency", "The computed alias frequency"},
      {"SNR at the receiver", "The computed SNR at the receiver"},
      {"Q factor", "The computed Q factor"},
      {"X2 position", "The computed X2 position"},
      {"A", "The computed A"},
      {"Élan vital", "The computed élan vital"},
  };
  for (const Case& c : cases) EXPECT_EQ(computed_title(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace outputs_test
}  // namespace qv::figures
