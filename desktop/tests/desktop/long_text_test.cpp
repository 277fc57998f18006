// Long values shown in part: lists cut after a whole value with the count
// of the values left out, in the answer rows, hover texts and explanations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/app/page.h"
#include "desktop/compute/compute.h"
#include "desktop/compute/long_text.h"
#include "desktop/data/form.h"
#include "desktop/data/model_entry.h"
#include "support/long_answers.h"

namespace desktop {
namespace long_text_test {
namespace {

TEST(LongText, ListsAreCutAfterAWholeValue) {
  struct Case {
    const char* label;
    std::string text;
    size_t max_chars;
    bool bare;
    std::string shown;
    uint64_t kept, hidden;  // both 0: no list cut
  };
  const Case cases[] = {
      {"short enough: whole", "[1, 22, 333]", 12, false, "[1, 22, 333]", 0, 0},
      {"the value across the limit goes", "[1, 22, 333, 4444]", 10, false, "[1, 22, \u2026", 2, 2},
      {"a value ending on the limit stays", "[1, 22, 333, 4]", 11, false, "[1, 22, 333, \u2026", 3, 1},
      {"a negative number is never cut to a shorter one", "[-10.9584, -1.5, 2]", 12, false, "[-10.9584, \u2026", 1,
       2},
      {"the separator as the list writes it", "[1.5,-2.25,3]", 8, false, "[1.5,\u2026", 1, 2},
      {"a matrix, inside a row", "[[1, 2], [3, 4], [5, 6]]", 14, false, "[[1, 2], [3, \u2026", 3, 3},
      {"a matrix, after a whole row", "[[1, 2], [3, 4], [5, 6]]", 16, false, "[[1, 2], [3, 4], \u2026", 4, 2},
      {"an empty list holds no value", "[[], [1, 2], 3]", 9, false, "[[], [1, \u2026", 1, 2},
      {"complex numbers as written", "[1 + 2i, 3 - 4i, 5 + 6i]", 12, false, "[1 + 2i, \u2026", 1, 2},
      {"complex numbers as JSON objects", R"([{"re":1,"im":2},{"re":3,"im":-4},{"re":5,"im":6}])", 20, false,
       R"([{"re":1,"im":2},)" "\u2026", 1, 2},
      {"never inside an object", R"([{"re":1,"im":2},{"re":3,"im":-4}])", 10, false, R"([{"re":1," …)", 0, 0},
      {"quoted texts with commas are one value each", R"(["a, b", "c", "d"])", 12, false,
       R"(["a, b", "c", )" "\u2026", 2, 1},
      {"a quoted quote", R"(["a\", b", "c", "d"])", 14, false, R"(["a\", b", "c", )" "\u2026", 2, 1},
      {"characters, not bytes", "[\u00e9, \u00e9\u00e9, \u00e9\u00e9\u00e9]", 7, false,
       "[\u00e9, \u00e9\u00e9, \u2026", 2, 1},
      {"a list without brackets", "1, 22, 333, 4444", 9, true, "1, 22, \u2026", 2, 2},
      {"a list without brackets, short enough", "1, 22", 9, true, "1, 22", 0, 0},
      {"no list: the characters", "abcdefghijkl", 5, false, "abcde \u2026", 0, 0},
      {"a list whose first value is too long", "[123456789, 1]", 5, false, "[1234 \u2026", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const LongTextCut cut = cut_long_text(c.text, c.max_chars, c.bare);
    EXPECT_EQ(cut.shown, c.shown);
    EXPECT_EQ(cut.cut, c.shown != c.text);
    EXPECT_EQ(cut.list_cut, c.kept + c.hidden > 0);
    EXPECT_EQ(cut.kept_values, c.kept);
    EXPECT_EQ(cut.hidden_values, c.hidden);
  }
}

// The count of the rest is the same whether the rest is read value by value
// or sixteen bytes at a time: lists of every length around the block size,
// flat and nested, with and without blanks.
TEST(LongText, TheValuesLeftOutAreCountedWhateverTheirLength) {
  for (int n = 1; n <= 70; ++n) {
    for (const char* separator : {", ", ","}) {
      std::string flat = "[", nested = "[[0]";
      for (int i = 0; i < n; ++i) {
        flat += (i > 0 ? separator : "") + std::to_string(i * 7);
        nested += std::string(separator) + "[" + std::to_string(i) + separator + std::to_string(i * 3) + "]";
      }
      flat += "]";
      nested += "]";
      const LongTextCut f = cut_long_text(flat, 3);
      if (n > 1) {
        EXPECT_EQ(f.kept_values + f.hidden_values, static_cast<uint64_t>(n)) << flat;
      }
      const LongTextCut m = cut_long_text(nested, 6);
      EXPECT_EQ(m.kept_values + m.hidden_values, static_cast<uint64_t>(2 * n + 1)) << nested;
      const LongTextCut b = cut_long_text(flat.substr(1, flat.size() - 2), 2, true);
      if (n > 1) {
        EXPECT_EQ(b.kept_values + b.hidden_values, static_cast<uint64_t>(n)) << flat;
      }
    }
  }
}

TEST(LongText, CountsAreWrittenWithTheirThousandsGrouped) {
  const std::pair<uint64_t, const char*> cases[] = {
      {1, "1 more value"}, {2, "2 more values"}, {999, "999 more values"}, {1852, "1,852 more values"},
      {65368, "65,368 more values"}, {1000000, "1,000,000 more values"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(more_values_text(n), text);
}

TEST(LongText, AnswerRowsSayHowManyValuesTheyLeaveOut) {
  std::string list = "[";
  for (int i = 0; i < 2000; ++i) list += (i > 0 ? ", " : "") + std::to_string(1000000 + i);
  list += "]";
  // "[" and 166 values of 7 digits with the 165 separators between them
  // are 1,493 characters; with the 167th value they would be 1,502.
  const DisplayCut cut = cut_display(list);
  EXPECT_EQ(cut.value, list.substr(0, 1495) + "\u2026");
  EXPECT_EQ(cut.note, "(1,834 more values; Copy takes them all)");
  EXPECT_EQ(cut_display_text(list), cut.value + " " + cut.note);
  // A text that is no list keeps the cut after 1500 characters.
  const DisplayCut text = cut_display(std::string(1600, 'x'));
  EXPECT_EQ(text.value, std::string(1500, 'x') + " \u2026");
  EXPECT_EQ(text.note, "");
}

// The long outputs at the input limits the window tests use: the rows, the
// hover texts (the exact values) and the explanation end on a whole value
// and count the rest.
TEST(LongText, LongOutputsOfTheModelEndOnAWholeValue) {
  struct Case {
    const char* key;
    std::vector<std::pair<std::string, std::string>> values;
    const char* symbol;
    size_t items;
  };
  const Case cases[] = {
      {"window_coefficients", {{"N", "2000"}}, "w", 2000},
      {"dft_spectrum", {{"x", desktop_test::sine_samples(65536, ", ")}}, "magnitude", 65536},
      {"linear_convolution",
       {{"x", desktop_test::sine_samples(1000, ", ")}, {"h", desktop_test::sine_samples(1000, ", ")}},
       "y",
       1999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::optional<CapabilityForm> form = build_form(c.key);
    ASSERT_TRUE(form.has_value());
    for (const auto& [symbol, text] : c.values)
      for (FormInput& in : form->inputs)
        if (in.symbol == symbol) in.value_text = text;
    const ComputeResult r = run_compute(signal_processing_entry(), *form);
    ASSERT_TRUE(r.solved) << r.message;
    const AnswerRow* row = nullptr;
    for (const AnswerRow& a : r.rows)
      if (a.symbol == c.symbol) row = &a;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(desktop_test::count_of(row->exact_text, ",") + 1, c.items);
    auto squeezed = [](const std::string& t) {
      std::string out;
      for (char ch : t)
        if (ch != ' ') out += ch;
      return out;
    };
    EXPECT_TRUE(desktop_test::shows_whole_values_and_count(squeezed(cut_display_text(row->display_text)),
                                                           row->display_text, "; Copy takes them all"));
    EXPECT_TRUE(desktop_test::shows_whole_values_and_count(squeezed(cut_display_text(row->exact_text)),
                                                           row->exact_text, "; Copy takes them all"));
    ASSERT_TRUE(r.explanation.has_value());
    const std::string e = squeezed(*r.explanation);
    const size_t list_at = e.find(squeezed(row->display_text.substr(0, 24)));
    ASSERT_NE(list_at, std::string::npos) << e;
    EXPECT_TRUE(desktop_test::shows_whole_values_and_count(e.substr(list_at), row->display_text, ""));
    EXPECT_EQ(copy_text(*row), row->exact_text);  // Copy takes every digit
  }
}

}  // namespace
}  // namespace long_text_test
}  // namespace desktop
