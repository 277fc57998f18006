// Long values shown in part: lists cut after a whole value with the count
// of the values left out, in the answer rows, hover texts and explanations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/app/page.h"
#include "desktop/compute/compute.h"
#include "desktop/compute/long_text.h"
#include "desktop/data/form.h"
#include "desktop/data/model_entry.h"
#include "qv_engine/json/json.h"
#include "qv_engine/text/utf8.h"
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

// A list written by a test, which knows where each separator that follows
// a whole item stands and how many values come before it: what a cut at any
// length keeps and leaves out, without reading the text back. Commas inside
// a value (a quoted text, a complex number as a JSON object) are no
// separators.
class ListWriter {
 public:
  // `bare`: the outermost list has no brackets ("1, 2, 3").
  explicit ListWriter(std::string separator, bool bare = false) : separator_(std::move(separator)), bare_(bare) {}
  ListWriter& open() {
    item();
    text += '[';
    has_item_.push_back(false);
    return *this;
  }
  ListWriter& close() {
    text += ']';
    has_item_.pop_back();
    return *this;
  }
  ListWriter& value(std::string_view v) {
    item();
    text += v;
    ++total;
    return *this;
  }
  // What cut_long_text gives for a cut after `max_chars` characters.
  LongTextCut cut_after(size_t max_chars) const {
    size_t limit_at = 0;  // just past the first max_chars characters
    for (size_t chars = 0; limit_at < text.size() && chars < max_chars; ++chars)
      for (++limit_at; limit_at < text.size() && (static_cast<unsigned char>(text[limit_at]) & 0xC0) == 0x80;)
        ++limit_at;
    LongTextCut out;
    if (limit_at >= text.size()) {
      out.shown = text;
      return out;
    }
    out.cut = true;
    const Separator* last = nullptr;
    for (const Separator& s : separators_)
      if (s.at <= limit_at) last = &s;
    if (last == nullptr) {
      out.shown = text.substr(0, limit_at) + " \u2026";
      return out;
    }
    out.shown = text.substr(0, last->at + separator_.size()) + "\u2026";
    out.list_cut = true;
    out.kept_values = last->values_before;
    out.hidden_values = total - last->values_before;
    return out;
  }
  bool bare() const { return bare_; }

  std::string text;
  uint64_t total = 0;

 private:
  void item() {
    if (has_item_.back()) {
      separators_.push_back({text.size(), total});
      text += separator_;
    }
    has_item_.back() = true;
  }
  struct Separator {
    size_t at;                // the comma
    uint64_t values_before;   // the values before it
  };
  std::string separator_;
  bool bare_;
  std::vector<bool> has_item_{false};  // per open list (and the outermost level): an item was written
  std::vector<Separator> separators_;
};

// Nested lists cut at every length: inside an inner list, right after one
// closes (its closing bracket on the limit or before it), between the
// outermost items, before and after empty lists, among complex numbers and
// quoted texts holding separators, brackets and quotes; each count of the
// values kept and left out exact, with ", " and "," between values. The
// count of the rest read sixteen bytes at a time is met from every place.
TEST(LongText, NestedListsCountTheValuesLeftOutExactlyWhereverTheyAreCut) {
  struct Shape {
    const char* label;
    void (*write)(ListWriter&);
  };
  const Shape shapes[] = {
      {"a matrix",
       [](ListWriter& w) {
         w.open();
         for (int r = 0; r < 5; ++r) {
           w.open();
           for (int c = 0; c < 4; ++c) w.value(std::to_string((r * 4 + c) * 37 % 1000 - 300));
           w.close();
         }
         w.close();
       }},
      {"lists closing one after another at several depths",
       [](ListWriter& w) {
         w.open().open().value("1").open().value("22").value("333").close().close();
         w.open().open().value("4444").close().value("5").close().value("66");
         w.open().open().open().value("777").close().close().close().value("8");
         w.open().value("9").open().value("10").open().value("11").value("12").close().close().close();
         w.close();
       }},
      {"empty lists among the values and at the end",
       [](ListWriter& w) {
         w.open().open().close().open().value("1").open().close().close().open().close().value("22");
         w.open().open().close().close().value("333").open().close().close();
       }},
      {"an empty list after the last value",
       [](ListWriter& w) { w.open().value("1").value("2").value("3").open().close().close(); }},
      {"an empty matrix row at the end",
       [](ListWriter& w) { w.open().open().value("1").value("2").close().open().close().close(); }},
      {"complex numbers as written, in rows",
       [](ListWriter& w) {
         w.open().open().value("1 + 2i").value("-3.5 - 4i").close();
         w.open().value("5 + 6i").value("7 - 8i").value("9 + 10i").close().open().value("11 + 12i").close().close();
       }},
      {"complex numbers as JSON objects, in rows",
       [](ListWriter& w) {
         w.open().open().value(R"({"re":1,"im":2})").value(R"({"re":-3.5,"im":-4})").close();
         w.open().value(R"({"re":5,"im":6})").close().value(R"({"re":7,"im":8})").close();
       }},
      {"quoted texts with separators, brackets and quotes, in rows",
       [](ListWriter& w) {
         w.open().open().value(R"("a, b")").value(R"("c]")").close();
         w.open().value(R"("[d")").value(R"("e\", f")").close().value(R"("g")");
         w.open().open().value(R"("h, {i")").close().close().close();
       }},
      {"a short row, then a long tail of values",
       [](ListWriter& w) {
         w.open().open().value("1").value("2").close();
         for (int i = 0; i < 40; ++i) w.value(std::to_string(i * i * 7 - 50));
         w.close();
       }},
      {"rows longer than sixteen bytes",
       [](ListWriter& w) {
         w.open();
         for (int r = 0; r < 3; ++r) {
           w.open();
           for (int c = 0; c < 25; ++c) w.value(std::to_string(1000 + r * 100 + c * 3));
           w.close();
         }
         w.close();
       }},
      {"characters, not bytes",
       [](ListWriter& w) {
         w.open().open().value("\u00e91").value("\u00e9\u00e922").close().open().value("\u2212333").close();
         w.value("\u00e94444").close();
       }},
  };
  for (const Shape& shape : shapes) {
    for (const char* separator : {", ", ","}) {
      ListWriter w(separator);
      shape.write(w);
      SCOPED_TRACE(std::string(shape.label) + ": " + w.text);
      const size_t chars = qv::utf8::count(w.text);
      for (size_t max_chars = 1; max_chars <= chars; ++max_chars) {
        SCOPED_TRACE(max_chars);
        const LongTextCut want = w.cut_after(max_chars);
        const LongTextCut got = cut_long_text(w.text, max_chars);
        EXPECT_EQ(got.shown, want.shown);
        EXPECT_EQ(got.cut, want.cut);
        EXPECT_EQ(got.list_cut, want.list_cut);
        EXPECT_EQ(got.kept_values, want.kept_values);
        EXPECT_EQ(got.hidden_values, want.hidden_values);
      }
    }
  }
  // A list without brackets, as typed into a list field.
  ListWriter bare(", ", true);
  bare.value("1").value("22").open().value("333").value("4444").close().value("5").open().close();
  for (size_t max_chars = 1; max_chars <= bare.text.size(); ++max_chars) {
    SCOPED_TRACE(max_chars);
    const LongTextCut want = bare.cut_after(max_chars);
    const LongTextCut got = cut_long_text(bare.text, max_chars, true);
    EXPECT_EQ(got.shown, want.shown);
    EXPECT_EQ(got.kept_values, want.kept_values);
    EXPECT_EQ(got.hidden_values, want.hidden_values);
  }
}

// The note of the values left out, singular and plural, where a matrix is
// cut right after a row closes and where the limit falls on a row's
// closing bracket.
TEST(LongText, ACutAfterARowCountsTheValuesAfterIt) {
  // "[[1, 2], [3, 4]" is 15 characters: the row ends within 15, and its
  // closing bracket is past 14.
  const std::string matrix = "[[1, 2], [3, 4], [5]]";
  EXPECT_EQ(cut_display(matrix, 15).value, "[[1, 2], [3, 4], \u2026");
  EXPECT_EQ(cut_display(matrix, 15).note, "(1 more value; Copy takes them all)");
  EXPECT_EQ(cut_display(matrix, 14).value, "[[1, 2], [3, \u2026");
  EXPECT_EQ(cut_display(matrix, 14).note, "(2 more values; Copy takes them all)");
  const std::string tail = "[[1, 2], [3, 4], 5, 6]";
  EXPECT_EQ(cut_display(tail, 14).note, "(3 more values; Copy takes them all)");
  EXPECT_EQ(cut_display(tail, 15).note, "(2 more values; Copy takes them all)");
  // Nothing but an empty list after the cut: no values are left out.
  EXPECT_EQ(cut_display("[1, 2, 3, []]", 10).value, "[1, 2, 3, \u2026");
  EXPECT_EQ(cut_display("[1, 2, 3, []]", 10).note, "");
}

// One output of a solved answer, given as JSON, with an explanation that
// quotes it: the answer row (the value as shown, and exactly for the hover
// text) and the explanation.
ComputeResult solved_with(const std::string& value_json) {
  Explain explain;
  explain.standard = "The list is {out:y}.";
  return result_from_answer(R"({"outcome":"SOLVED","values":[["y",)" + value_json + R"(,"V"]]})",
                            CapabilityForm{}, nullptr, &explain, qv::Json::object());
}

// A nested list written three ways at once: as JSON (the answer and the
// hover text) and as the answer row and the explanation show it.
struct NestedList {
  std::string json;
  ListWriter shown{", "};
  ListWriter exact{","};
  NestedList& open() {
    json += json.empty() || json.back() == '[' ? "[" : ",[";
    shown.open();
    exact.open();
    return *this;
  }
  NestedList& close() {
    json += ']';
    shown.close();
    exact.close();
    return *this;
  }
  NestedList& value(const std::string& as_json, const std::string& as_shown) {
    json += (json.empty() || json.back() == '[' ? "" : ",") + as_json;
    shown.value(as_shown);
    exact.value(as_json);
    return *this;
  }
  NestedList& number(int n) { return value(std::to_string(n), std::to_string(n)); }
};

// Long nested answers cut where the list is cut in the row, the hover text
// and the explanation alike: inside an inner list, right after one closes,
// on its closing bracket, between the outermost items, among complex
// numbers and texts, three lists deep. The values left out are counted
// over the nested lists, exactly.
TEST(LongText, ExplanationsAndAnswerRowsCountTheValuesLeftOutOfNestedLists) {
  struct Case {
    const char* label;
    NestedList list;
    const char* explained_end;  // how the explanation's cut list ends, when checked by hand
  };
  std::vector<Case> cases;
  {
    Case c{"inside a row of a matrix", {}, nullptr};
    c.list.open();
    for (int r = 0; r < 30; ++r) {
      c.list.open();
      for (int k = 0; k < 30; ++k) c.list.number(1000 + r * 30 + k);
      c.list.close();
    }
    c.list.close();
    cases.push_back(std::move(c));
  }
  {
    // "[[" and 249 values of four digits with their separators end with
    // "1248]" at the 1,495th character and its comma at the 1,496th.
    Case c{"right after a row closes: one value left", {}, "1247, 1248], \u2026 (1 more value)."};
    c.list.open().open();
    for (int k = 0; k < 249; ++k) c.list.number(1000 + k);
    c.list.close().open().number(123456).close().close();
    cases.push_back(std::move(c));
  }
  {
    // 250 values: the row's "]" is the 1,501st character, past the limit.
    Case c{"the limit on a row's closing bracket", {}, "1247, 1248, \u2026 (2 more values)."};
    c.list.open().open();
    for (int k = 0; k < 250; ++k) c.list.number(1000 + k);
    c.list.close().number(55555).close();
    cases.push_back(std::move(c));
  }
  {
    Case c{"between the outermost values, after rows", {}, nullptr};
    c.list.open().open().number(1).number(2).close().open().number(3).close();
    for (int k = 0; k < 400; ++k) c.list.number(100000 + k);
    c.list.close();
    cases.push_back(std::move(c));
  }
  {
    Case c{"complex numbers in rows", {}, nullptr};
    c.list.open();
    for (int r = 0; r < 20; ++r) {
      c.list.open();
      for (int k = 0; k < 10; ++k) {
        const int re = r * 10 + k, im = k % 3 == 0 ? -k - 1 : k + 2;
        c.list.value(R"({"re":)" + std::to_string(re) + ".5" + R"(,"im":)" + std::to_string(im) + "}",
                     std::to_string(re) + ".5" + (im < 0 ? " - " : " + ") + std::to_string(std::abs(im)) + "i");
      }
      c.list.close();
    }
    c.list.close();
    cases.push_back(std::move(c));
  }
  {
    Case c{"texts in rows", {}, nullptr};
    c.list.open();
    for (int r = 0; r < 30; ++r) {
      c.list.open();
      for (int k = 0; k < 8; ++k) {
        const std::string word = "w" + std::to_string(r) + "x" + std::to_string(k) + "yz";
        c.list.value('"' + word + '"', word);
      }
      c.list.close();
    }
    c.list.close();
    cases.push_back(std::move(c));
  }
  {
    Case c{"three lists deep", {}, nullptr};
    c.list.open();
    for (int a = 0; a < 6; ++a) {
      c.list.open();
      for (int b = 0; b < 5; ++b) {
        c.list.open();
        for (int k = 0; k < 9; ++k) c.list.number(-(a * 1000 + b * 10 + k));
        c.list.close();
      }
      c.list.close();
    }
    c.list.close();
    cases.push_back(std::move(c));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ComputeResult r = solved_with(c.list.json);
    ASSERT_TRUE(r.solved) << r.message;
    ASSERT_EQ(r.rows.size(), 1u);
    const LongTextCut shown = c.list.shown.cut_after(1500);
    ASSERT_TRUE(shown.list_cut);
    ASSERT_GT(shown.hidden_values, 0u);
    ASSERT_LT(shown.hidden_values, c.list.shown.total);
    // The answer row and its explanation.
    EXPECT_EQ(r.rows[0].display_text, c.list.shown.text);
    const DisplayCut row = cut_display(r.rows[0].display_text);
    EXPECT_EQ(row.value, shown.shown);
    EXPECT_EQ(row.note, "(" + more_values_text(shown.hidden_values) + "; Copy takes them all)");
    ASSERT_TRUE(r.explanation.has_value());
    EXPECT_EQ(*r.explanation, "The list is " + shown.shown + " (" + more_values_text(shown.hidden_values) + ") V.");
    if (c.explained_end != nullptr) {
      EXPECT_NE(r.explanation->find(std::string(c.explained_end, std::strlen(c.explained_end) - 1) + " V."),
                std::string::npos)
          << *r.explanation;
    }
    // The hover text: the value with every digit, as JSON.
    EXPECT_EQ(r.rows[0].exact_text, c.list.json);
    const LongTextCut exact = c.list.exact.cut_after(1500);
    const DisplayCut hover = cut_display(r.rows[0].exact_text);
    EXPECT_EQ(hover.value, exact.shown);
    EXPECT_EQ(hover.note, exact.hidden_values > 0
                              ? "(" + more_values_text(exact.hidden_values) + "; Copy takes them all)"
                              : "");
  }
}

// Lists of values of one, two and three characters, longer than the
// explanation shows: a value is shown when the comma after it stands within
// the first 1,500 characters, the rest are counted as left out, and the
// explanation says as many as the answer row (both against a count of the
// list's own, not read from any cut text). A limit that also counted the
// three bytes of the "…" would let one more short value count as shown:
// 1,000 alternating 1s and 0s leave out 500 values, not 499.
TEST(LongText, ExplanationsCountTheShortValuesTheyLeaveOut) {
  struct Case {
    const char* what;
    int count;
    std::function<std::string(int)> value;  // the i-th value, as the list writes it
  };
  const Case cases[] = {
      {"1,000 alternating 1s and 0s", 1000, [](int i) { return std::to_string(1 - i % 2); }},
      {"one character", 997, [](int i) { return std::to_string(i % 10); }},
      {"two characters", 600, [](int i) { return std::to_string(10 + i % 90); }},
      {"three characters", 500, [](int i) { return std::to_string(100 + i % 900); }},
      {"negative, two characters", 700, [](int i) { return "-" + std::to_string(1 + i % 9); }},
      {"one, two and three characters by turns", 900,
       [](int i) { return std::to_string(i % 3 == 0 ? 7 : i % 3 == 1 ? 42 : 365); }},
      {"three, then one character after one of two", 800,
       [](int i) { return i == 0 ? std::string("123") : std::to_string(i % 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // "[" and the values with ", " between them: value i ends just before
    // the comma after it; it is shown when that comma is among the first
    // 1,501 characters, i.e. when the value ends within 1,500.
    std::string json = "[", text = "[";
    size_t end = 1;
    int shown = 0;
    size_t kept_bytes = 0;  // the text up to and with the separator after the last value shown
    for (int i = 0; i < c.count; ++i) {
      const std::string v = c.value(i);
      json += (i > 0 ? "," : "") + v;
      text += (i > 0 ? ", " : "") + v;
      end += (i > 0 ? 2 : 0) + v.size();
      if (i + 1 < c.count && end <= 1500) {
        ++shown;
        kept_bytes = end + 2;
      }
    }
    json += "]";
    text += "]";
    ASSERT_GT(text.size(), 1500u);
    const uint64_t hidden = static_cast<uint64_t>(c.count - shown);
    const std::string kept = text.substr(0, kept_bytes) + "\u2026";
    const ComputeResult r = solved_with(json);
    ASSERT_TRUE(r.solved) << r.message;
    ASSERT_EQ(r.rows.size(), 1u);
    ASSERT_TRUE(r.explanation.has_value());
    EXPECT_EQ(*r.explanation, "The list is " + kept + " (" + more_values_text(hidden) + ") V.");
    const DisplayCut row = cut_display(r.rows[0].display_text);
    EXPECT_EQ(row.value, kept);
    EXPECT_EQ(row.note, "(" + more_values_text(hidden) + "; Copy takes them all)");
    if (c.count == 1000 && std::string_view(c.what).find("alternating") != std::string_view::npos) {
      EXPECT_EQ(hidden, 500u);
    }
  }
}

// The Haar transform of 1,024 samples, whose details are a list of lists:
// its explanation and answer rows end on a whole value with the count of
// the values left out that an independent computation gives
// (tools/oracle/cut_lists); the details of 1, 2, ..., 1024 over one level
// leave out 376 of their 512 values.
TEST(LongText, TheHaarTransformOf1024SamplesCountsTheValuesItLeavesOut) {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/cut_lists/cut_lists.json", std::ios::binary);
  ASSERT_TRUE(in) << "the fixture is readable";
  std::stringstream buffer;
  buffer << in.rdbuf();
  const qv::JsonParse fixture = qv::json_parse(buffer.str());
  ASSERT_TRUE(fixture.ok);
  std::string ramp;
  for (int i = 1; i <= 1024; ++i) ramp += (i > 1 ? ", " : "") + std::to_string(i);
  int checked = 0;
  bool saw_376 = false;
  for (const qv::Json& c : fixture.value.find("cases")->items()) {
    SCOPED_TRACE(c.find("label")->as_string());
    std::optional<CapabilityForm> form = build_form("haar_dwt");
    ASSERT_TRUE(form.has_value());
    for (FormInput& input : form->inputs) {
      if (input.symbol == "x")
        input.value_text = c.find("samples")->as_string() == "ramp" ? ramp : desktop_test::sine_samples(1024, ", ");
      if (input.symbol == "levels") input.value_text = std::string(c.find("levels")->number_text());
    }
    const ComputeResult r = run_compute(signal_processing_entry(), *form);
    ASSERT_TRUE(r.solved) << r.message;
    ASSERT_TRUE(r.explanation.has_value());
    for (const auto& [symbol, want] : c.find("outputs")->members()) {
      SCOPED_TRACE(symbol);
      const AnswerRow* row = nullptr;
      for (const AnswerRow& a : r.rows)
        if (a.symbol == symbol) row = &a;
      ASSERT_NE(row, nullptr);
      const std::string& explained = want.find("explained")->as_string();
      EXPECT_NE(r.explanation->find(explained), std::string::npos)
          << "wanted …" << explained.substr(explained.size() - 60) << " in " << *r.explanation;
      const DisplayCut shown = cut_display(row->display_text);
      EXPECT_EQ(shown.value, want.find("row")->as_string());
      EXPECT_EQ(shown.note, want.find("row_note")->as_string());
      const DisplayCut hover = cut_display(row->exact_text);
      EXPECT_EQ(hover.value, want.find("hover")->as_string());
      EXPECT_EQ(hover.note, want.find("hover_note")->as_string());
      if (c.find("samples")->as_string() == "ramp" && c.find("levels")->number_text() == "1" && symbol == "details") {
        saw_376 = true;
        EXPECT_NE(r.explanation->find("-0.707107, \u2026 (376 more values). The scaling"), std::string::npos)
            << *r.explanation;
        EXPECT_EQ(want.find("hidden")->number_text(), "376");
      }
      ++checked;
    }
  }
  EXPECT_EQ(checked, 6);
  EXPECT_TRUE(saw_376);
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
