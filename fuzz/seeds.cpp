// Writes the seed corpus of every fuzz target into OUT/<target>/: texts
// taken from the embedded documents (the model document, the catalog, the
// model description and the worked examples they hold), from the answers and
// figures the engine makes of the worked examples, and from the tests'
// fixtures. The corpus lives in the build tree and is rewritten on each run.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/compute/compute.h"
#include "desktop/data/description.h"
#include "desktop/data/embedded.h"
#include "desktop/data/form.h"
#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/reading.h"
#include "qv_engine/ask/tokens.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/figures/builder.h"
#include "qv_engine/json/json.h"
#include "qv_engine/text/text.h"
#include "signal_processing/registration/model_document.h"
#include "signal_processing/registration/registered_model.h"

namespace {

namespace fs = std::filesystem;

// The parts one after another. (Built by appending: g++ 12 at -O3 warns
// falsely of overlapping copies inside "literal" + std::string&&.)
std::string concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

// The seeds of one target, kept distinct and in the order first added.
class Corpus {
 public:
  void add(std::string text) {
    if (seen_.insert(text).second) texts_.push_back(std::move(text));
  }
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  std::set<std::string> seen_;
  std::vector<std::string> texts_;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines_of(const std::string& text, size_t most) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (out.size() < most && std::getline(in, line))
    if (!line.empty() && line[0] != '#') out.push_back(line);
  return out;
}

std::vector<std::string> fields_of(const std::string& line, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t at = line.find(sep, start);
    out.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

std::string shortest(double x) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

std::string double_of_hex_bits(const std::string& hex) {
  uint64_t bits = 0;
  std::from_chars(hex.data(), hex.data() + hex.size(), bits, 16);
  return shortest(std::bit_cast<double>(bits));
}

const fs::path kSource = QV_SOURCE_DIR;
const fs::path kFixtures = QV_FIXTURE_DIR;

void json_seeds(Corpus& json, const std::vector<std::string>& documents) {
  for (const std::string& doc : documents) {
    json.add(doc);
    const qv::JsonParse parsed = qv::json_parse(doc);
    if (!parsed.ok) continue;
    // Each part of a document on its own: smaller seeds reach the same code
    // in fewer bytes.
    if (parsed.value.is_object()) {
      for (const qv::JsonMember& m : parsed.value.members()) {
        if (m.second.is_array())
          for (size_t i = 0; i < m.second.items().size() && i < 40; ++i) json.add(qv::json_write(m.second.items()[i]));
        else
          json.add(qv::json_write(m.second));
      }
    } else if (parsed.value.is_array()) {
      for (size_t i = 0; i < parsed.value.items().size() && i < 40; ++i)
        json.add(qv::json_write(parsed.value.items()[i]));
    }
  }
  for (const char* t : {"null", "true", "false", "0", "-0.0e-0", "1e400", "\"\\u00e9\\ud83d\\ude00\"", "[]", "{}",
                        "{\"a\":1,\"a\":2}", "[[[[[]]]]]", "123456789012345678901234567890"})
    json.add(t);
}

void write_corpus(const fs::path& dir, const Corpus& corpus) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  size_t n = 0;
  for (const std::string& text : corpus.texts()) {
    char name[32];
    std::snprintf(name, sizeof name, "seed-%05zu", n++);
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::printf("%-10s %zu seeds\n", dir.filename().c_str(), corpus.texts().size());
}


// Long questions. The documented questions are all shorter than 200 bytes,
// and the fuzzer lengthens its inputs only slowly, so the readers' long
// paths (lists of hundreds of numbers, many numbers in the text, the
// character and token limits) are seeded directly.

// The n-th of a fixed sequence of number texts in the forms questions use;
// with unicode_minus a negative number is written with U+2212.
std::string nth_number(size_t n, bool unicode_minus) {
  static const char* const kForms[] = {"3", "-0.5", "12", "0.25", "1e-3", "-7", "2.75", "1000", "0", "-1.5e2", "9", "0.125"};
  const size_t round = n / std::size(kForms);
  std::string t = kForms[n % std::size(kForms)];
  if (round % 2 == 1 && t.find_first_of(".e") == std::string::npos) t += std::to_string(round % 10);
  if (unicode_minus && t[0] == '-') t = "\u2212" + t.substr(1);
  return t;
}

// The list of the first n numbers, as "a, b, c".
std::string number_run(size_t n, bool unicode_minus = false) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out += ", ";
    out += nth_number(i, unicode_minus);
  }
  return out;
}

// The question with the items of its first bracketed list "[...]" (no
// nested bracket) replaced by `items` (with `whole`, the list with its
// brackets), or none when it has no such list.
std::optional<std::string> with_first_list(const std::string& q, const std::string& items, bool whole = false) {
  const size_t open = q.find('[');
  if (open == std::string::npos) return std::nullopt;
  const size_t close = q.find_first_of("[]", open + 1);
  if (close == std::string::npos || q[close] != ']') return std::nullopt;
  return whole ? q.substr(0, open) + items + q.substr(close + 1) : q.substr(0, open + 1) + items + q.substr(close);
}

// The question with its first list grown item by item until the question
// has exactly `chars` characters (the last item takes the remaining room as
// a longer integer); none when the question has no list.
std::optional<std::string> with_list_filling(const std::string& q, size_t chars, bool unicode_minus) {
  if (!with_first_list(q, "")) return std::nullopt;
  auto joined = [](const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += out.empty() ? item : ", " + item;
    return out;
  };
  std::vector<std::string> items;
  for (size_t i = 0;; ++i) {
    items.push_back(nth_number(i, unicode_minus));
    if (qv::char_count(*with_first_list(q, joined(items))) > chars) break;
  }
  // The items that fit, less as many as the last integer needs room.
  for (items.pop_back(); !items.empty(); items.pop_back()) {
    const std::string head = joined(items) + ", ";
    const size_t used = qv::char_count(*with_first_list(q, head));
    if (used < chars) {
      std::string digits;
      for (size_t d = 0; d < chars - used; ++d) digits += static_cast<char>('1' + d % 9);
      return with_first_list(q, head + digits);
    }
  }
  return with_first_list(q, "");
}

// The question without its closing mark, followed by a clause that holds
// numbers until it has about `chars` characters: single numbers, some with
// units, or (with `tuples`) number tuples of 12, which the tokenizer reads
// as one token each, so that a long question stays within the token limit.
std::string with_many_numbers(const std::string& q, size_t chars, bool tuples) {
  std::string out = q;
  while (!out.empty() && (out.back() == '?' || out.back() == '.')) out.pop_back();
  static const char* const kUnits[] = {"", " kHz", " dB", " ms", " V", "", " Hz", " dBm"};
  out += ", with 1.5 and";
  for (size_t i = 0; qv::char_count(out) + 80 < chars; ++i) {
    if (tuples)
      out += concat({" (", number_run(12), ") and"});
    else if (i % 9 == 8)
      out += concat({" (", number_run(3 + i % 5), ")"});
    else
      out += concat({" ", nth_number(i, false), kUnits[i % std::size(kUnits)], i % 4 == 3 ? " and" : ","});
  }
  return out + " 2?";
}

void long_question_seeds(Corpus& ask, const std::vector<std::string>& questions) {
  const size_t edge = qv::ask::kAskMaxChars;
  std::vector<std::string> list_questions;
  for (const std::string& q : questions)
    if (with_first_list(q, "")) list_questions.push_back(q);
  for (size_t k = 0; k < list_questions.size(); ++k) {
    const std::string& q = list_questions[k];
    // Every list question with 40 and 300 numbers; every third one filled
    // to the edge, also with the typographic minus (more bytes than
    // characters), and one character past it.
    ask.add(*with_first_list(q, number_run(40)));
    ask.add(*with_first_list(q, number_run(300)));
    // The same numbers as a tuple, which the tokenizer reads on its own.
    ask.add(*with_first_list(q, concat({"(", number_run(60), ")"}), true));
    if (k % 3 == 0) {
      ask.add(*with_list_filling(q, edge, false));
      ask.add(*with_list_filling(q, edge + 1, false));
    }
    if (k % 9 == 0) ask.add(*with_list_filling(q, edge, true));
  }
  // Scalar questions with many numbers, up to the edge.
  size_t made = 0;
  for (size_t i = 0; i < questions.size() && made < 12; i += 17, ++made) {
    if (with_first_list(questions[i], "")) continue;
    ask.add(with_many_numbers(questions[i], 600, false));
    ask.add(with_many_numbers(questions[i], edge, false));
    ask.add(with_many_numbers(questions[i], edge, true));
  }
  // The token limit: a question of numbers with one token fewer than the
  // most, and one with the most (which is refused).
  std::string body = "What is the RMS value of the samples";
  for (size_t i = 0; qv::char_count(body) < edge - 10; ++i) {
    const size_t tokens = qv::ask::tokenize_question(body + "?").size();
    if (tokens + 1 == qv::ask::kQuestionMaxTokens) ask.add(body + "?");
    if (tokens >= qv::ask::kQuestionMaxTokens) {
      ask.add(body + "?");
      break;
    }
    body += concat({" ", nth_number(i, false)});
  }
  // Exactly the most characters and one more, of words only.
  std::string words = "What is the alias frequency of a 7 kHz tone sampled at 10 kHz";
  while (qv::char_count(words) + 1 < edge) words += words.size() % 2 ? " very" : " so";
  words.resize(edge - 1);
  ask.add(words + "?");
  ask.add(words + "??");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  std::map<std::string, Corpus> corpora;
  for (const char* t : {"json", "solve", "ask", "formula", "format", "regex", "unit", "number", "documents",
                        "svg_guard", "rasterize"})
    corpora[t];

  const qv::Model& model = sp::registered_model();
  const std::string model_text(sp::model_document());
  const std::string catalog_text(desktop::embedded_catalog());
  const std::string description_text(desktop::embedded_model_description());
  const desktop::ModelDescription description = desktop::description_from_text(description_text);

  // The desktop's documents, whole and cut down to one capability.
  Corpus& documents = corpora["documents"];
  documents.add(catalog_text);
  documents.add(description_text);
  for (const char* t : {"[]", "{}", "[{\"id\":\"signal_processing\",\"topics\":[]}]"}) documents.add(t);
  // The description with one capability and its templates each: whole
  // documents within the fuzzer's input size.
  if (const qv::JsonParse whole = qv::json_parse(description_text); whole.ok && whole.value.is_object()) {
    const qv::Json* caps = whole.value.find("caps");
    const qv::Json* explain = whole.value.find("explain");
    for (size_t i = 0; caps && caps->is_object() && i < caps->members().size(); ++i) {
      const qv::JsonMember& cap = caps->members()[i];
      qv::Json one = whole.value;
      one.set("caps", qv::Json::object({cap}));
      qv::Json templates = qv::Json::object();
      if (const qv::Json* e = explain && explain->is_object() ? explain->find(cap.first) : nullptr)
        templates.set(cap.first, *e);
      one.set("explain", std::move(templates));
      documents.add(qv::json_write(one));
    }
  }

  // Questions: every documented question, template and worked example.
  Corpus& ask = corpora["ask"];
  for (const qv::Procedure& p : model.procedures) {
    for (const std::string& q : p.questions) ask.add(q);
    for (const std::string& q : p.templates) ask.add(q);
  }
  for (const auto& [key, cap] : description.caps)
    if (!cap.question.empty()) ask.add(cap.question);
  const std::vector<std::string> short_questions = ask.texts();
  long_question_seeds(ask, short_questions);

  // Requests, answers and figures of every worked example.
  Corpus& solve = corpora["solve"];
  Corpus& svg = corpora["svg_guard"];
  Corpus& raster = corpora["rasterize"];
  Corpus& unit = corpora["unit"];
  Corpus& number = corpora["number"];
  std::vector<std::string> answers;
  std::vector<std::string> keys;
  for (const qv::Procedure& p : model.procedures) keys.push_back(p.key);
  for (const qv::Relation& r : model.relations) keys.push_back(r.key);
  for (const std::string& key : keys) {
    const std::optional<desktop::CapabilityForm> form = desktop::build_form_from(model, description, key);
    if (!form) continue;
    const desktop::FormRequest request = desktop::write_form_request(*form);
    solve.add(request.text);
    answers.push_back(desktop::answer_request(model, request.text));
    for (const desktop::FormInput& in : form->inputs) {
      if (!in.unit_text.empty()) unit.add(in.unit_text);
      if (!in.si_unit.empty()) unit.add(in.si_unit);
      number.add("t" + in.value_text);
      number.add("t" + in.value_text + " " + in.unit_text);
    }
    const qv::JsonParse parsed = qv::json_parse(request.text);
    const std::vector<qv::GivenInput> given =
        parsed.ok ? qv::json_request_inputs(parsed.value) : std::vector<qv::GivenInput>{};
    const std::vector<qv::figures::FigureRecord> figures =
        qv::figures::figures_for_answer(model, key, given, form->target, std::nullopt, std::nullopt, std::nullopt);
    for (const qv::figures::FigureRecord& f : figures) {
      svg.add(f.svg);
      if (raster.texts().size() < 24) raster.add(f.svg);
    }
  }
  for (const auto& [name, kind] : model.kinds) unit.add(kind.unit);
  for (const char* t : {"kHz", "MHz", "dB", "dBm", "m/s", "1/s", "rad/s", "degC", "W/(m^2)", "km^2", "s^-1", "uF",
                        "\u00B5s", "\u03A9", "kg*m^2/s^3", "(m/s)^0.5"})
    unit.add(t);

  // JSON: the documents, the fixtures that are JSON, the requests and answers.
  std::vector<std::string> json_docs = {model_text, catalog_text, description_text,
                                        read_file(kSource / "desktop/tests/desktop/equation_checks.json"),
                                        read_file(kSource / "tools/oracle/strings/strings_cases.json")};
  for (const std::string& t : solve.texts()) json_docs.push_back(t);
  for (const std::string& t : answers) json_docs.push_back(t);
  json_seeds(corpora["json"], json_docs);

  // Regular expressions: each fixture's pattern with its subject.
  Corpus& regex = corpora["regex"];
  if (const qv::JsonParse cases = qv::json_parse(read_file(kSource / "tools/oracle/regex/regex_cases.json"));
      cases.ok && cases.value.is_array()) {
    for (const qv::Json& c : cases.value.items()) {
      const qv::Json* p = c.is_object() ? c.find("p") : nullptr;
      const qv::Json* s = c.is_object() ? c.find("s") : nullptr;
      if (p && p->is_string() && s && s->is_string()) regex.add(p->as_string() + '\0' + s->as_string());
    }
  }

  // Format specs: the fixtures' values and specs, in the target's own form.
  Corpus& format = corpora["format"];
  for (const std::string& line : lines_of(read_file(kFixtures / "format/float_format.txt"), 1500)) {
    const std::vector<std::string> f = fields_of(line, '\t');
    if (f.size() >= 2) format.add(concat({"f", double_of_hex_bits(f[0]), "\t", f[1]}));
  }
  for (const std::string& line : lines_of(read_file(kFixtures / "format/int_format.txt"), 800)) {
    const std::vector<std::string> f = fields_of(line, '\t');
    if (f.size() >= 2) format.add("i" + f[0] + "\t" + f[1]);
  }
  for (const std::string& line : lines_of(read_file(kFixtures / "format/complex_format.txt"), 200)) {
    const std::vector<std::string> f = fields_of(line, '\t');
    const std::vector<std::string> parts = fields_of(f[0], ' ');
    if (f.size() >= 2 && parts.size() == 2)
      format.add(concat({"c", double_of_hex_bits(parts[0]), ",", double_of_hex_bits(parts[1]), "\t", f[1]}));
  }
  for (const std::string& line : lines_of(read_file(kFixtures / "format/round.txt"), 400)) {
    const std::vector<std::string> f = fields_of(line, '\t');
    if (f.size() >= 2) format.add(concat({"r", double_of_hex_bits(f[0]), "\t", f[1] == "-" ? "" : f[1]}));
  }
  for (const char* t : {"q1/3\t.5f", "q-22/7\t,.30f", "m3.14159265358979323846264338327950288\t.40g", "m1e-30\te",
                        "shello\t*^20", "s\u00e9t\u00e9\t\u00b7>9.2", "b1\t05d", "i123456789\t_x", "f1e300\t,.2%"})
    format.add(t);

  // Number texts: float reprs and the readers' edge forms.
  for (const std::string& line : lines_of(read_file(kFixtures / "float_text/repr.txt"), 300)) number.add("t" + line);
  for (const char* t : {"t1 000 000", "t3/4", "t-1_000.5e-3", "t\u22122.5", "tinfinity", "t  nan ", "t1, 2; 3 4",
                        "t[1 2; 3 4]", "t[[1,2],[3,4]]", "ta-b:2, b-c:0.5", "ttrue", "thann", "u[1, 2.5, \"3\"]",
                        "u{\"a\": 1}", "u[[1, 2], [3]]", "u[[\"a\", \"b\", 1.5]]", "u1e999", "u-9223372036854775809"})
    number.add(t);

  // Formula texts: the fixtures' expressions and the reader's own forms.
  Corpus& formula = corpora["formula"];
  for (const std::string& line : lines_of(read_file(kSource / "tools/oracle/sympy_calc/calculus.txt"), 4000)) {
    const std::vector<std::string> f = fields_of(line, '\t');
    if (f.size() >= 3 && f[0] == "named") formula.add(f[2]);
  }
  for (const char* t : {"3x^2 + 2x - 1", "sin^2(x) + cos\u00B2(x)", "(x+1)(x-1)", "xyz(2)", "sqrt(x**2 + y**2)/2",
                        "exp(-t)*sin(2pi t)", "log(x, 2)", "1e400", "\u03C0 r^2", "2**-1", "x**(1/3)", "1_000.5",
                        "Abs(-x)", "0.1 + 1/3", "atan2(y, x)", "-(-(-x))"})
    formula.add(t);

  for (const auto& [name, corpus] : corpora) write_corpus(out / name, corpus);
  return 0;
}
