/*
 * Runs the engine's loader directly on the bundled document and checks the model it builds: its
 * counts, its native flags and the unit of each kind. Each test loads a model of its own, so
 * neither depends on the other.
 */
#include <gtest/gtest.h>

#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/units/units.h"
#include "signal_processing/registration/model_document.h"

namespace load_model_test {
namespace {

TEST(EmbeddedModelLoad, EmbeddedDocument) {
  qv::ModelLoad l = qv::load_model(sp::model_document());
  ASSERT_TRUE(l.ok()) << l.error();
  const qv::Model& m = l.value();
  EXPECT_EQ(m.model, "signal_processing");
  EXPECT_EQ(m.version, "1.0.3");
  EXPECT_EQ(m.procedures.size(), 74u);
  EXPECT_EQ(m.kinds.size(), 52u);
  EXPECT_EQ(m.labels.size(), 317u);
  EXPECT_EQ(m.forms.size(), 202u);
  EXPECT_TRUE(m.relations.empty());
  EXPECT_TRUE(m.terms.is_object());
  // The procedures are flagged native, but the model's own entry is still empty after loading; a
  // model taken from ModelGate has it set.
  EXPECT_FALSE(m.native);
  for (const qv::Procedure& p : m.procedures) {
    EXPECT_TRUE(p.native) << p.key;
    // Outputs carry no expression, as a native body computes them.
    for (const qv::OutputSpec& o : p.outputs) EXPECT_FALSE(o.expr) << p.key << " " << o.symbol;
  }
}

// Every kind's own unit is its SI unit: it reads to the kind's dimension with
// scale 1 and no offset.
TEST(EmbeddedModelLoad, KindUnitsReadToTheirDimension) {
  qv::ModelLoad l = qv::load_model(sp::model_document());
  ASSERT_TRUE(l.ok()) << l.error();
  for (const auto& [name, kind] : l.value().kinds) {
    EXPECT_EQ(kind.name, name);
    qv::UnitReading u = qv::read_unit(kind.unit);
    ASSERT_TRUE(u.ok()) << name << " '" << kind.unit << "': " << u.error();
    EXPECT_EQ(u.value().dim, kind.dim) << name << " " << kind.unit;
    // Compared exactly, so a prefixed unit such as km, with scale 1000, would fail.
    EXPECT_EQ(u.value().scale, 1.0) << name << " " << kind.unit;
    EXPECT_EQ(u.value().offset, 0.0) << name << " " << kind.unit;
  }
}

}  // namespace
}  // namespace load_model_test
