// Decibels and levels: watts, dBm and dBW, power and amplitude ratios,
// signal-to-noise ratio and the sum of levels in dBm.
#include <string_view>
#include <utility>
#include <vector>

#include "procedures/basic_common.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "registration/validators.h"

namespace sp {

using namespace basic;

namespace {

// 10.0 ** (dB / divisor): the ratio of a level.
PyResult<PyValue> ratio_of_level(const PyValue& db, double divisor) {
  QV_TRY(PyValue q, qv::py_truediv(db, F(divisor)));
  return qv::py_pow(F(10.0), q);
}

// top + 10 log10(sum of 10 ** ((level - top) / 10)): the level of the sum of
// the powers of the levels, top being the highest of them: the terms are at
// most 1 and the largest is 1, so their sum lies between 1 and the count
// (a term that underflows is below the sum's rounding).
PyResult<PyValue> relative_sum_level(const PyValue& levels, const PyValue& top) {
  std::vector<PyValue> ratios;
  ratios.reserve(levels.seq().items.size());
  for (const PyValue& level : levels.seq().items) {
    QV_TRY(PyValue below, qv::py_sub(level, top));
    QV_TRY(PyValue ratio, ratio_of_level(below, 10.0));
    ratios.push_back(std::move(ratio));
  }
  QV_TRY(PyValue sum, qv::py_fsum(qv::list_from_vec(std::move(ratios))));
  QV_TRY(PyValue sum_db, power_db(std::move(sum)));
  return qv::py_add(top, sum_db);
}

// One input in, one output "dB" or "ratio" out.
enum class Conversion { PowerToDb, AmplitudeToDb, DbToPower, DbToAmplitude };

PyResult<PyValue> convert_ratio(ProcArgs args, std::string_view key, Conversion c) {
  QV_TRY(auto a, take_args<1>(args, key));
  switch (c) {
    case Conversion::PowerToDb: {
      QV_TRY(PyValue r, require_positive(std::move(a[0]), "power ratio"));
      QV_TRY(PyValue db, power_db(std::move(r)));
      return result_dict(out("dB", std::move(db)));
    }
    case Conversion::AmplitudeToDb: {
      QV_TRY(PyValue r, require_positive(std::move(a[0]), "amplitude ratio"));
      QV_TRY(PyValue db, amplitude_db(std::move(r)));
      return result_dict(out("dB", std::move(db)));
    }
    case Conversion::DbToPower:
    case Conversion::DbToAmplitude: {
      QV_TRY(PyValue db, require_real(std::move(a[0]), "level in dB"));
      QV_TRY(PyValue r, ratio_of_level(db, c == Conversion::DbToPower ? 10.0 : 20.0));
      return result_dict(out("ratio", std::move(r)));
    }
  }
  return PyError::other("unknown conversion");
}

}  // namespace

PyResult<PyValue> proc_power_ratio_to_db(ProcArgs args) {
  return convert_ratio(args, "power_ratio_to_db", Conversion::PowerToDb);
}

PyResult<PyValue> proc_amplitude_ratio_to_db(ProcArgs args) {
  return convert_ratio(args, "amplitude_ratio_to_db", Conversion::AmplitudeToDb);
}

PyResult<PyValue> proc_db_to_power_ratio(ProcArgs args) {
  return convert_ratio(args, "db_to_power_ratio", Conversion::DbToPower);
}

PyResult<PyValue> proc_db_to_amplitude_ratio(ProcArgs args) {
  return convert_ratio(args, "db_to_amplitude_ratio", Conversion::DbToAmplitude);
}

PyResult<PyValue> proc_watts_to_dbm(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "watts_to_dbm"));
  QV_TRY(PyValue p, require_positive(std::move(a[0]), "power"));
  QV_TRY(PyValue mw, qv::py_truediv(p, F(0.001)));
  QV_TRY(PyValue dbm, power_db(std::move(mw)));
  QV_TRY(PyValue dbw, power_db(std::move(p)));
  return result_dict(out("dBm", std::move(dbm)), out("dBW", std::move(dbw)));
}

PyResult<PyValue> proc_dbm_to_watts(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "dbm_to_watts"));
  QV_TRY(PyValue dbm, require_real(std::move(a[0]), "power level in dBm"));
  QV_TRY(PyValue mw, ratio_of_level(dbm, 10.0));
  QV_TRY(PyValue p, qv::py_mul(F(0.001), mw));
  QV_TRY(PyValue dbw, qv::py_sub(dbm, F(30.0)));
  return result_dict(out("P", std::move(p)), out("dBW", std::move(dbw)));
}

PyResult<PyValue> proc_snr_from_powers(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "snr_from_powers"));
  QV_TRY(PyValue ps, require_positive(std::move(a[0]), "signal power"));
  QV_TRY(PyValue pn, require_positive(std::move(a[1]), "noise power"));
  QV_TRY(PyValue snr, qv::py_truediv(ps, pn));
  QV_TRY(PyValue again, qv::py_truediv(ps, pn));
  QV_TRY(PyValue snr_db, power_db(std::move(again)));
  return result_dict(out("snr", std::move(snr)), out("snr_db", std::move(snr_db)));
}

PyResult<PyValue> proc_dbm_power_sum(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "dbm_power_sum"));
  QV_TRY(PyValue levels,
         require_number_list(std::move(a[0]), "power levels in dBm", 1, std::nullopt));
  std::vector<PyValue> milliwatts;
  milliwatts.reserve(levels.seq().items.size());
  for (const PyValue& level : levels.seq().items) {
    QV_TRY(PyValue mw, ratio_of_level(level, 10.0));
    milliwatts.push_back(std::move(mw));
  }
  QV_TRY(PyValue sum_mw, qv::py_fsum(qv::list_from_vec(std::move(milliwatts))));
  QV_TRY(PyValue total_w, qv::py_mul(sum_mw, F(0.001)));
  if (below_normal(total_w)) {
    // Powers so small that their total in watts lies among the subnormals
    // (or below them) keep few digits: the level is the highest level plus
    // that of the sum of the powers relative to it.
    QV_TRY(PyValue top, max_of(levels));
    QV_TRY(PyValue total_dbm, relative_sum_level(levels, top));
    return result_dict(out("total_dBm", std::move(total_dbm)), out("total_W", std::move(total_w)));
  }
  QV_TRY(PyValue back_mw, qv::py_truediv(total_w, F(0.001)));
  QV_TRY(PyValue total_dbm, power_db(std::move(back_mw)));
  return result_dict(out("total_dBm", std::move(total_dbm)), out("total_W", std::move(total_w)));
}

}  // namespace sp
