// Capability forms: procedure forms on the engine model with worked
// examples, and the relation form on a small model of one relation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/data/form.h"
#include "desktop/data/model_entry.h"
#include "services_support.h"
#include "signal_processing/registration/registered_model.h"

namespace desktop {
namespace services_form_test {
namespace {

using services_test::load_test_model;
using services_test::test_description;

// The worked examples of four capabilities as the model description gives
// them: plain value texts, empty unit texts, optional inputs left out.
constexpr std::string_view kExamples = R"({"id":"signal_processing","display":"Signal Processing","caps":{
  "alias_frequency":{"name":"Alias (apparent) frequency after sampling","example":{"f":["7000",""],"fs":["10000",""]},
                     "target":"f_alias"},
  "window_coefficients":{"name":"Window coefficients",
                         "example":{"window":["hann",""],"N":["4",""],"form":["periodic",""]}},
  "quarter_wave_transformer":{"name":"Quarter-wave transformer",
                              "example":{"RL":["100",""],"Z0":["50",""],"f":["1000000000",""]}},
  "frequency_response":{"name":"Frequency response",
                        "example":{"b":["1, 1",""],"f":["1000",""],"fs":["8000","kHz"],"nowhere":["1",""]}}}})";

// The inputs of a form, each as (symbol, type, si_unit, value_text, unit_text, required).
struct Expected {
  const char* symbol;
  const char* type;
  const char* si_unit;
  // The value and unit texts are expected twice, as the current texts and as the example texts,
  // because a newly built form starts out filled with its example.
  const char* value;
  const char* unit;
  bool required;
};

// Rows are compared by position, so the order of the inputs is part of the check. The size
// assertion comes first to keep the loop within both lists; when it fails it leaves this helper,
// and the calling test goes on.
void expect_inputs(const CapabilityForm& form, const std::vector<Expected>& expected) {
  ASSERT_EQ(form.inputs.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const FormInput& in = form.inputs[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(e.symbol);
    EXPECT_EQ(in.symbol, e.symbol);
    EXPECT_EQ(in.type, e.type);
    EXPECT_EQ(in.si_unit, e.si_unit);
    EXPECT_EQ(in.value_text, e.value);
    EXPECT_EQ(in.unit_text, e.unit);
    EXPECT_EQ(in.example_value, e.value);
    EXPECT_EQ(in.example_unit, e.unit);
    EXPECT_EQ(in.required, e.required);
  }
}

struct FormCase {
  const char* key;
  std::vector<Expected> inputs;
};

// These expectations serve two tests, one on the hand-written kExamples and one on the embedded
// description, so the two sources must agree for these capabilities. An empty example unit turns
// into the SI unit: f with ["7000",""] is expected as 7000 Hz. An input without a kind unit, such
// as N, keeps an empty unit, and vf, which has no example, starts with an empty value.
const std::vector<FormCase>& form_cases() {
  static const std::vector<FormCase> cases = {
      {"alias_frequency", {{"f", "number", "Hz", "7000", "Hz", true}, {"fs", "number", "Hz", "10000", "Hz", true}}},
      {"window_coefficients",
       {{"window", "choice", "", "hann", "", true},
        {"N", "integer", "", "4", "", true},
        {"form", "choice", "", "periodic", "", false}}},
      {"quarter_wave_transformer",
       {{"RL", "number", "ohm", "100", "ohm", true},
        {"Z0", "number", "ohm", "50", "ohm", true},
        {"f", "number", "Hz", "1000000000", "Hz", false},
        {"vf", "number", "", "", "", false}}},
  };
  return cases;
}

// The model decides which inputs a form has, their types and whether they are required; the
// description adds the starting texts.
TEST(ServicesForm, ProcedureFormsFromTheWorkedExamples) {
  const qv::Model& model = sp::registered_model();
  const ModelDescription d = test_description(kExamples);
  for (const FormCase& c : form_cases()) {
    SCOPED_TRACE(c.key);
    std::optional<CapabilityForm> form = build_form_from(model, d, c.key);
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(form->key, c.key);
    EXPECT_EQ(form->model_id, "signal_processing");
    // A procedure's form never carries a target, even when the record names one.
    EXPECT_FALSE(form->target.has_value());
    EXPECT_FALSE(form->example_target.has_value());
    EXPECT_FALSE(form->choose_target);
    expect_inputs(*form, c.inputs);
  }

  // kExamples holds no meanings, so these texts can come from the model alone.
  const CapabilityForm alias = *build_form_from(model, d, "alias_frequency");
  EXPECT_EQ(alias.inputs[0].meaning, "frequency of the sampled sinusoid");
  EXPECT_EQ(alias.inputs[1].meaning, "sampling rate");
  const CapabilityForm window = *build_form_from(model, d, "window_coefficients");
  // The choices keep a fixed order, and the comparison is of whole lists. An input that is not a
  // choice, such as the integer N, has an empty list.
  EXPECT_EQ(window.inputs[0].choices, (std::vector<std::string>{"rectangular", "hann", "hamming", "blackman"}));
  EXPECT_EQ(window.inputs[2].choices, (std::vector<std::string>{"symmetric", "periodic"}));
  EXPECT_TRUE(window.inputs[1].choices.empty());

  // An example unit text that is not empty is taken as it stands; an entry
  // under a symbol the capability does not declare is ignored.
  const CapabilityForm response = *build_form_from(model, d, "frequency_response");
  // The fs row shows a given unit at work: the text kHz stays next to the SI unit Hz, and 8000 is
  // not converted. The entry "nowhere" adds no row, so four inputs remain, and the optional a has
  // no example and starts empty.
  expect_inputs(response, {{"b", "vector", "", "1, 1", "", true},
                           {"f", "number", "Hz", "1000", "Hz", true},
                           {"fs", "number", "Hz", "8000", "kHz", true},
                           {"a", "vector", "", "", "", false}});
}

// A missing record is not a failure. The form is still built from the model, with empty values and
// the SI unit already filled in.
TEST(ServicesForm, WithoutADescriptionTheFormStartsEmptyInSIUnits) {
  const qv::Model& model = sp::registered_model();
  const std::optional<CapabilityForm> form = build_form_from(model, ModelDescription{}, "alias_frequency");
  ASSERT_TRUE(form.has_value());
  expect_inputs(*form, {{"f", "number", "Hz", "", "Hz", true}, {"fs", "number", "Hz", "", "Hz", true}});
  // No form is returned when the model lacks the key. The empty key is handled like another
  // unknown one.
  EXPECT_FALSE(build_form_from(model, ModelDescription{}, "no_such_capability").has_value());
  EXPECT_FALSE(build_form_from(model, ModelDescription{}, "").has_value());
}

// Repeats the checks through build_form, which takes a key alone and uses the registered model and
// the embedded description.
TEST(ServicesForm, FormsOfTheEmbeddedDocuments) {
  EXPECT_FALSE(build_form("no_such_capability").has_value());
  // Every procedure has a form, in declared order.
  for (const qv::Procedure& p : sp::registered_model().procedures) {
    std::optional<CapabilityForm> form = build_form(p.key);
    ASSERT_TRUE(form.has_value()) << p.key;
    // Stops before the loop if the counts differ, since the loop uses one index for both lists.
    ASSERT_EQ(form->inputs.size(), p.inputs.size());
    for (size_t i = 0; i < p.inputs.size(); ++i) EXPECT_EQ(form->inputs[i].symbol, p.inputs[i].symbol);
  }
  // The walk over the procedures above needs no examples and has already run. What follows
  // compares example texts and would fail on a description without records.
  if (load_model_description().caps.empty()) GTEST_SKIP() << "the embedded description has no worked examples yet";
  for (const FormCase& c : form_cases()) {
    SCOPED_TRACE(c.key);
    expect_inputs(*build_form(c.key), c.inputs);
  }
  // The fs unit is Hz here, while the form built from kExamples keeps the kHz that its own record
  // gives.
  expect_inputs(*build_form("frequency_response"), {{"b", "vector", "", "1, 1", "", true},
                                                    {"f", "number", "Hz", "1000", "Hz", true},
                                                    {"fs", "number", "Hz", "8000", "Hz", true},
                                                    {"a", "vector", "", "", "", false}});
}

TEST(ServicesForm, FormsAreEqualAndIndependent) {
  const qv::Model& model = sp::registered_model();
  const ModelDescription d = test_description(kExamples);
  CapabilityForm a = *build_form_from(model, d, "alias_frequency");
  const CapabilityForm b = *build_form_from(model, d, "alias_frequency");
  EXPECT_EQ(a, b);
  // Both forms came from the same model and description. If they shared storage, this edit would
  // show up in b.
  a.inputs[0].value_text = "1";
  a.inputs[0].unit_text = "kHz";
  EXPECT_EQ(b.inputs[0].value_text, "7000");
  EXPECT_EQ(b.inputs[0].unit_text, "Hz");
  // Editing the value text leaves the example text alone, so the original example can still be
  // read from an edited form.
  EXPECT_EQ(a.inputs[0].example_value, "7000");
}

// One relation, x = v·t, whose time has a default and whose angular rate
// has neither a description nor a default; and a procedure whose input
// declares no type and a kind the model lacks.
constexpr std::string_view kRelationModel = R"({"kinds":{
    "length":{"unit":"m","dim":["0","1"]},"speed":{"unit":"m/s","dim":["0","1","-1"]},
    "time":{"unit":"s","dim":["0","0","1"]},"angular_frequency":{"unit":"rad/s","dim":["0","0","-1","0","0","0","0","1"]}},
  "relations":[{"key":"motion","name":"Uniform motion","equation":"x = v·t","lhs":"x",
    "symbols":{"x":{"kind":"length","desc":"distance travelled"},"v":{"kind":"speed"},
               "t":{"kind":"time","default":{"value":1,"unit":"s"}},"w":{"kind":"angular_frequency"}},
    "order":["x","v","t","w"],"dimensions_consistent":true,
    "forms":{"x":[{"form":{"*":[{"s":"v"},{"s":"t"}]},"terms":[],"bounded_terms":[]}]},
    "residual_terms":[{"s":"x"},{"*":[{"n":-1},{"s":"v"},{"s":"t"}]}],"residual_bounded":[]}],
  "procedures":[{"key":"plain","name":"Plain","primary":"y",
    "inputs":[{"symbol":"n","meaning":"count","type":""},{"symbol":"z","kind":"nowhere","type":"number"}],
    "outputs":[{"symbol":"y"}]}]})";

// A relation can be solved for different quantities, so its form carries a target and lets the
// user choose it, unlike a procedure's form.
TEST(ServicesForm, RelationForm) {
  const qv::Model model = load_test_model(kRelationModel);
  ASSERT_EQ(model.relations.size(), 1u);

  struct Case {
    const char* label;
    std::string description;
    const char* target;
  };
  // The record's target is used when it names one of the relation's symbols, here x, v, t and w.
  // "v" qualifies and is taken; "q" does not, and the form falls back to the left-side quantity x,
  // as it does when there is no record.
  const Case cases[] = {
      {"no record: the left-side quantity", R"({"id":"m","display":"M","caps":{}})", "x"},
      {"the record's target", R"({"id":"m","display":"M","caps":{"motion":{"name":"M","target":"v"}}})", "v"},
      {"a target that is no quantity", R"({"id":"m","display":"M","caps":{"motion":{"name":"M","target":"q"}}})", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<CapabilityForm> form = build_form_from(model, test_description(c.description), "motion");
    ASSERT_TRUE(form.has_value());
    EXPECT_TRUE(form->choose_target);
    EXPECT_EQ(form->target, c.target);
    EXPECT_EQ(form->example_target, c.target);
    // The description given here has the id "m", so the form's model id is not taken from it.
    EXPECT_EQ(form->model_id, "signal_processing");
  }

  const CapabilityForm form = *build_form_from(
      model,
      test_description(R"({"id":"m","display":"M","caps":{"motion":{"name":"M","example":{"v":["3","km/h"],"t":["2",""]}}}})"),
      "motion");
  // Rows follow the relation's declared order. v keeps its example unit km/h beside the SI unit
  // m/s. t has a default of 1 s, which makes it not required, yet its starting text is the
  // example's 2 and not the default. x is the target here and is still listed as a required input.
  expect_inputs(form, {{"x", "number", "m", "", "m", true},
                       {"v", "number", "m/s", "3", "km/h", true},
                       {"t", "number", "s", "2", "s", false},
                       {"w", "number", "rad/s", "", "rad/s", true}});
  EXPECT_EQ(form.inputs[0].meaning, "distance travelled");
  // v has no description of its own, so the name of its kind stands in as its meaning. For w the
  // kind angular_frequency is shown with a space in place of the underscore.
  EXPECT_EQ(form.inputs[1].meaning, "speed");
  EXPECT_EQ(form.inputs[3].meaning, "angular frequency");

  // An empty declared type is a number; a kind the model lacks has no unit.
  const CapabilityForm plain = *build_form_from(model, ModelDescription{}, "plain");
  expect_inputs(plain, {{"n", "number", "", "", "", true}, {"z", "number", "", "", "", true}});
}

TEST(ServicesForm, KindUnit) {
  const qv::Model& model = sp::registered_model();
  const struct {
    const char* kind;
    const char* unit;
  } cases[] = {{"frequency", "Hz"}, {"impedance", "ohm"}, {"area", "m^2"}, {"speed", "m/s"},
               {"number", ""},      {"Frequency", ""},    {"", ""}};
  // Kind names match by exact case: "frequency" gives Hz and "Frequency" gives the empty text. An
  // unknown or empty name is no error, so an empty unit does not tell the caller that the name was
  // wrong.
  for (const auto& c : cases) EXPECT_EQ(kind_unit(model, c.kind), c.unit) << c.kind;
}

}  // namespace
}  // namespace services_form_test
}  // namespace desktop
