// Loading the model document into the model record. The loader is lenient:
// a missing or mistyped member takes its default, and only the failures
// listed with each member stop the load. Members are read in a fixed order,
// which decides the failure reported first.
#include "qv_engine/engine/model/model.h"

#include <cmath>

#include "qv_engine/engine/solve/given.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/num/parse_float.h"
#include "qv_engine/runtime/text.h"

namespace qv {

namespace {

using expr::ExprTree;

// The first failure met; once set, every reader returns at once and the
// partial record is dropped.
struct Loader {
  // Message of the failure that stopped the load; load_model hands it to its caller.
  std::string failure;
  // Always gives false, so a reader can record the message and stop in one statement, as in
  // "return ld.fail(...)". It overwrites what was there, so the first failure survives only
  // because each caller passes a false straight up without calling fail again.
  bool fail(std::string message) {
    failure = std::move(message);
    return false;
  }
};

// Lives as long as the program, so member can return a reference to it without dangling.
const Json kNull;

// The member of an object, or null for a missing member or a non-object.
const Json& member(const Json& obj, std::string_view name) {
  // Checking the type here lets callers pass a node of any shape: looking up a name in a number, a
  // list or the null itself gives null again.
  if (!obj.is_object()) return kNull;
  const Json* m = obj.find(name);
  return m ? *m : kNull;
}

// A member that is missing, mistyped or really empty gives the same empty string, so callers
// cannot tell these apart.
std::string text_or_empty(const Json& obj, std::string_view name) {
  const Json& m = member(obj, name);
  return m.is_string() ? m.as_string() : std::string();
}

// Items that are not strings are dropped without a gap: ["a", 3, "b"] gives two entries, with "b"
// at index 1.
std::vector<std::string> text_list(const Json& obj, std::string_view name) {
  std::vector<std::string> out;
  const Json& m = member(obj, name);
  if (!m.is_array()) return out;
  for (const Json& item : m.items())
    if (item.is_string()) out.push_back(item.as_string());
  return out;
}

bool boolean_or(const Json& obj, std::string_view name, bool fallback) {
  const Json& m = member(obj, name);
  return m.is_bool() ? m.as_bool() : fallback;
}

// Turns the Result of read_expr into the bool and Loader convention used here. On failure out is
// left as it was.
bool read_tree(Loader& ld, const Json& node, ExprTree& out) {
  Result<ExprTree> t = expr::read_expr(node);
  if (!t.ok()) return ld.fail(t.error());
  out = std::move(t.value());
  return true;
}

bool read_tree(Loader& ld, const Json& node, std::optional<ExprTree>& out) {
  // The local is a plain ExprTree, so the call below picks the other overload rather than this
  // one. The optional is filled only after a successful read, so it never holds a half-read tree.
  ExprTree t;
  if (!read_tree(ld, node, t)) return false;
  out = std::move(t);
  return true;
}

// A list of expressions that must be present as an array.
bool read_tree_list(Loader& ld, const Json& list, std::vector<ExprTree>& out) {
  // The null that member gives for a missing list fails here too, while an empty array passes and
  // gives an empty vector.
  if (!list.is_array()) return ld.fail("expected a list");
  out.clear();
  out.reserve(list.items().size());
  for (const Json& item : list.items()) {
    ExprTree t;
    if (!read_tree(ld, item, t)) return false;
    out.push_back(std::move(t));
  }
  return true;
}

// "min" / "max": an integer text keeps its integer spelling, another number
// its float repr; a number beyond the float range gives no bound.
std::optional<InputBound> read_bound(const Json& m) {
  if (!m.is_number()) return std::nullopt;
  const std::string_view t = m.number_text();
  // The integer reading comes first because a double cannot hold every 64-bit integer. For
  // 9007199254740993 the value rounds to 9007199254740992, but the text still shows the digits as
  // written.
  if (std::optional<int64_t> i = read_i64_text(t)) return InputBound{static_cast<double>(*i), repr_int(*i)};
  std::optional<double> x = read_f64_text(t);
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return InputBound{*x, repr_float(*x)};
}

// Works on the number's text and not on a double, so a large count is not rounded. Text that
// read_u64_text refuses gives no limit and does not stop the load.
std::optional<uint64_t> read_count(const Json& m) {
  if (!m.is_number()) return std::nullopt;
  return read_u64_text(m.number_text());
}

bool read_kind(Loader& ld, const std::string& name, const Json& obj, Kind& k) {
  k.name = name;
  k.unit = text_or_empty(obj, "unit");
  std::vector<std::string> dims = text_list(obj, "dim");
  // Only the first eight entries count; later ones are ignored, even if malformed. A shorter list
  // such as ["1", "0", "-2"] sets exp[0] to exp[2] and leaves the rest as Kind initialises them.
  for (size_t i = 0; i < dims.size() && i < 8; ++i) {
    std::optional<Ratio> r = read_ratio(dims[i]);
    if (!r) return ld.fail("bad dimension of " + name);
    k.dim.exp[i] = *r;
  }
  k.difference = boolean_or(obj, "difference", false);
  return true;
}

bool read_default_value(Loader& ld, const Json& obj, const std::string& relation_key, double& out) {
  const Json& v = member(obj, "value");
  // A JSON number never stops the load: one without a finite double reading becomes 0.0. The
  // string branch below is stricter and fails on text it cannot parse.
  if (v.is_number()) {
    std::optional<double> x = read_f64_text(v.number_text());
    out = x && std::isfinite(*x) ? *x : 0.0;
    return true;
  }
  if (v.is_string()) {
    // Trimming comes before the empty test, so a string of blanks gets the empty-string message
    // and not the invalid-literal one.
    std::string_view s = trim_white_space(v.as_string());
    if (s.empty()) return ld.fail("cannot parse float from empty string");
    std::optional<double> x = read_f64_text(s);
    if (!x) return ld.fail("invalid float literal");
    out = *x;
    return true;
  }
  // Reached when value is missing or is neither number nor string. A default object must therefore
  // carry a value, and the message names the relation to help find it.
  return ld.fail(relation_key + ": bad default");
}

bool read_symbol(Loader& ld, const std::string& name, const Json& obj, const std::string& relation_key,
                 RelationSymbol& s) {
  s.name = name;
  const Json& d = member(obj, "default");
  // Anything but an object here means the symbol has no default. The default is built in a local
  // and moved in at the end, once its value has been read.
  if (d.is_object()) {
    SymbolDefault sd;
    if (!read_default_value(ld, d, relation_key, sd.value)) return false;
    sd.unit = text_or_empty(d, "unit");
    const Json& assumption = member(d, "assumption");
    if (assumption.is_string()) sd.assumption = assumption.as_string();
    sd.unless = text_list(d, "unless");
    s.default_value = std::move(sd);
  }
  s.role = text_or_empty(obj, "role");
  // Tested after the read, so an explicit "" is replaced by the fallback just like a missing
  // member. The same holds for sign below.
  if (s.role.empty()) s.role = "plain";
  s.sign = text_or_empty(obj, "sign");
  if (s.sign.empty()) s.sign = "any";
  s.kind = text_or_empty(obj, "kind");
  s.desc = text_or_empty(obj, "desc");
  return true;
}

bool read_form(Loader& ld, const Json& obj, RelationForm& f) {
  // alt and variants may be absent or of another type and are then skipped, but once they have the
  // right type a bad tree inside them stops the load.
  const Json& alt = member(obj, "alt");
  if (alt.is_object() && !read_tree(ld, alt, f.alt)) return false;
  const Json& variants = member(obj, "variants");
  if (variants.is_array() && !read_tree_list(ld, variants, f.variants)) return false;
  // The && chain stops at the first false, so a bad form is reported before bad terms. Unlike
  // variants, terms and bounded_terms must be arrays, if only empty ones.
  return read_tree(ld, member(obj, "form"), f.form) && read_tree_list(ld, member(obj, "terms"), f.terms) &&
         read_tree_list(ld, member(obj, "bounded_terms"), f.bounded_terms);
}

bool read_relation(Loader& ld, const Json& obj, Relation& r) {
  // Read ahead of the other members because the message for a bad symbol default needs it.
  const std::string key = text_or_empty(obj, "key");
  const Json& symbols = member(obj, "symbols");
  if (!symbols.is_object()) return ld.fail("no symbols");
  // "order" decides which symbols are kept and in what sequence. An entry in symbols that it does
  // not list is ignored, while a listed name without an entry stops the load.
  for (const std::string& name : text_list(obj, "order")) {
    const Json* entry = symbols.find(name);
    if (!entry) return ld.fail("no entry found for key");
    RelationSymbol s;
    if (!read_symbol(ld, name, *entry, key, s)) return false;
    r.symbols.push_back(std::move(s));
  }
  const Json& forms = member(obj, "forms");
  if (!forms.is_object()) return ld.fail("no forms");
  for (const JsonMember& m : forms.members()) {
    if (!m.second.is_array()) return ld.fail("bad forms");
    std::vector<RelationForm> list;
    list.reserve(m.second.items().size());
    for (const Json& item : m.second.items()) {
      RelationForm f;
      if (!read_form(ld, item, f)) return false;
      list.push_back(std::move(f));
    }
    // The list is stored under its member name only after all its forms have been read. An empty
    // array still makes an entry, with no forms.
    r.forms.insert_or_assign(m.first, std::move(list));
  }
  r.key = key;
  r.name = text_or_empty(obj, "name");
  r.equation = text_or_empty(obj, "equation");
  r.lhs = text_or_empty(obj, "lhs");
  r.assumptions = text_list(obj, "assumptions");
  r.requires_ = text_list(obj, "requires");
  r.excludes = text_list(obj, "excludes");
  r.dimensions_consistent = boolean_or(obj, "dimensions_consistent", false);
  if (!read_tree_list(ld, member(obj, "residual_terms"), r.residual_terms)) return false;
  if (!read_tree_list(ld, member(obj, "residual_bounded"), r.residual_bounded)) return false;
  r.family = text_or_empty(obj, "family");
  r.examples = text_list(obj, "examples");
  return true;
}

// Takes no Loader because nothing in an input can stop the load. An input counts as required
// unless the document says false, whereas the other flags read here default to false.
InputSpec read_input(const Json& obj) {
  InputSpec s;
  s.symbol = text_or_empty(obj, "symbol");
  s.kind = text_or_empty(obj, "kind");
  s.meaning = text_or_empty(obj, "meaning");
  s.required = boolean_or(obj, "required", true);
  s.type = text_or_empty(obj, "type");
  s.choices = text_list(obj, "choices");
  s.words = text_list(obj, "words");
  s.min = read_bound(member(obj, "min"));
  s.max = read_bound(member(obj, "max"));
  s.min_length = read_count(member(obj, "min_length"));
  s.max_length = read_count(member(obj, "max_length"));
  return s;
}

bool read_output(Loader& ld, const Json& obj, OutputSpec& o) {
  // Only null or a missing member means no expression. Any other type goes to read_expr, unlike
  // alt in a form, where a non-object is skipped.
  const Json& e = member(obj, "expr");
  if (!e.is_null() && !read_tree(ld, e, o.expr)) return false;
  o.symbol = text_or_empty(obj, "symbol");
  o.kind = text_or_empty(obj, "kind");
  o.meaning = text_or_empty(obj, "meaning");
  return true;
}

bool read_condition(Loader& ld, const Json& obj, Condition& c) {
  c.text = text_or_empty(obj, "text");
  // A missing diff is passed on as null, so read_expr decides whether that is a failure.
  if (!read_tree(ld, member(obj, "diff"), c.diff)) return false;
  c.op = text_or_empty(obj, "op");
  return true;
}

bool read_equation(Loader& ld, const Json& obj, EquationSpec& e) {
  return read_tree(ld, member(obj, "lhs"), e.lhs) && read_tree(ld, member(obj, "rhs"), e.rhs);
}

// Each element of an array member read by `read`; not an array: empty.
template <class T, class F>
bool read_each(Loader& ld, const Json& list, std::vector<T>& out, F read) {
  // Callers that need the list to be present must check it themselves before calling, as
  // read_model does for relations.
  if (!list.is_array()) return true;
  out.reserve(list.items().size());
  for (const Json& item : list.items()) {
    // A fresh element on each pass, so members that one item leaves out cannot keep values from
    // the item before.
    T x;
    if (!read(ld, item, x)) return false;
    out.push_back(std::move(x));
  }
  return true;
}

bool read_procedure(Loader& ld, const Json& obj, Procedure& p) {
  const Json& inputs = member(obj, "inputs");
  if (inputs.is_array())
    for (const Json& item : inputs.items()) p.inputs.push_back(read_input(item));
  // Outputs, conditions and equations are read in this order, which settles which failure is
  // reported when several are bad. The text members after them cannot fail.
  if (!read_each(ld, member(obj, "outputs"), p.outputs, read_output)) return false;
  if (!read_each(ld, member(obj, "conditions"), p.conditions, read_condition)) return false;
  if (!read_each(ld, member(obj, "equations"), p.equations, read_equation)) return false;
  p.key = text_or_empty(obj, "key");
  p.name = text_or_empty(obj, "name");
  p.method = text_or_empty(obj, "method");
  p.primary = text_or_empty(obj, "primary");
  p.assumptions = text_list(obj, "assumptions");
  p.structured_example = text_or_empty(obj, "structured_example");
  p.native = boolean_or(obj, "native", false);
  p.topic = text_or_empty(obj, "topic");
  p.keywords = text_list(obj, "keywords");
  p.templates = text_list(obj, "templates");
  p.questions = text_list(obj, "questions");
  return true;
}

bool read_model(Loader& ld, const Json& doc, Model& m) {
  const Json& kinds = member(doc, "kinds");
  if (!kinds.is_object()) return ld.fail("no kinds");
  for (const JsonMember& k : kinds.members()) {
    Kind kind;
    if (!read_kind(ld, k.first, k.second, kind)) return false;
    m.kinds.insert_or_assign(k.first, std::move(kind));
  }

  const Json& relations = member(doc, "relations");
  // Needed because read_each would take a missing list for an empty one. Procedures have no such
  // check, so a document without them loads.
  if (!relations.is_array()) return ld.fail("no relations");
  if (!read_each(ld, relations, m.relations, read_relation)) return false;

  if (!read_each(ld, member(doc, "procedures"), m.procedures, read_procedure)) return false;

  const Json& labels = member(doc, "labels");
  if (labels.is_object()) {
    for (const JsonMember& l : labels.members()) {
      // A label must be a pair, and one of another shape is skipped without a failure. Within a
      // pair, a part that is not a string becomes empty: ["a", 5] gives kind "a" and an empty
      // role.
      if (!l.second.is_array() || l.second.items().size() != 2) continue;
      const Json& kind = l.second.items()[0];
      const Json& role = l.second.items()[1];
      m.labels.insert_or_assign(l.first, Label{kind.is_string() ? kind.as_string() : std::string(),
                                               role.is_string() ? role.as_string() : std::string()});
    }
  }

  m.model = text_or_empty(doc, "model");
  m.distribution = text_or_empty(doc, "distribution");
  m.version = text_or_empty(doc, "version");
  // Kept as raw JSON of whatever type it has, or null when missing; nothing here checks its
  // content.
  m.terms = member(doc, "terms");
  const Json& forms = member(doc, "forms");
  if (forms.is_array()) m.forms = forms.items();
  return true;
}

}  // namespace

// Scans in document order, so the first of several procedures with the same key wins. The pointer
// refers into the vector and is valid only while the model lives and its procedures are not
// changed.
const Procedure* Model::find_procedure(std::string_view key) const {
  for (const Procedure& p : procedures)
    if (p.key == key) return &p;
  return nullptr;
}

// The same scan and pointer lifetime as find_procedure. Duplicate keys are not refused on load, so
// later ones cannot be reached through here.
const Relation* Model::find_relation(std::string_view key) const {
  for (const Relation& r : relations)
    if (r.key == key) return &r;
  return nullptr;
}

// Looks up by the member name under which read_model stored the kind; null means there is none.
const Kind* Model::find_kind(std::string_view name) const {
  auto it = kinds.find(name);
  return it == kinds.end() ? nullptr : &it->second;
}

// Runs in two stages: a syntax error is reported with its line and column, while a failure in the
// content carries only the reader's message.
ModelLoad load_model(std::string_view document) {
  JsonParse parsed = json_parse(document);
  if (!parsed.ok)
    return fail(parsed.error.message + " at line " + std::to_string(parsed.error.line) + " column " +
                std::to_string(parsed.error.column));
  Loader ld;
  Model m;
  // The caller gets either a complete model or a message; what was read into m before a failure is
  // discarded on this return.
  if (!read_model(ld, parsed.value, m)) return fail(std::move(ld.failure));
  return m;
}

}  // namespace qv
