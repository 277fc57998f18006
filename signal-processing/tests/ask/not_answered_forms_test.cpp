// Every question the model documents as not answered reads to the outcome
// the document states, also when one capability's documented question reads
// it through its value places: that capability answers it only when it gives
// the documented outcome, so none of these comes back SOLVED.
#include <gtest/gtest.h>

#include <string>

#include "qv_engine/ask/ask.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"
#include "support/answer_member.h"

namespace not_answered_forms_test {
namespace {

using qv::Json;
using sp_test::member;

TEST(AskNotAnsweredForms, EachReadsToTheDocumentedOutcome) {
  const qv::Model& m = sp::registered_model();
  size_t forms = 0;
  size_t through_capability = 0;
  for (const Json& form : m.forms) {
    const Json* q = form.find("q");
    const std::string want = member(form, "outcome");
    if (q == nullptr || !q->is_string() || want == "SOLVED") continue;
    ++forms;
    SCOPED_TRACE(q->as_string());
    const Json a = qv::ask::ask_question(m, q->as_string());
    EXPECT_EQ(member(a, "outcome"), want) << member(a, "message");
    EXPECT_EQ(member(a, "reading"), "form");
    if (member(a, "capability") != "null") ++through_capability;
  }
  EXPECT_EQ(forms, 73u);
  EXPECT_EQ(through_capability, 19u);
}

}  // namespace
}  // namespace not_answered_forms_test
