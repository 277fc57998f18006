/*
 * Measures JSON parsing and writing on one synthetic document, built on first use and shared by
 * both benchmarks. The writer works from a tree parsed before its loop, so its time excludes
 * parsing.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "qv_engine/json/json.h"

namespace {

// A document of about 200 kB shaped like the engine's records: objects with
// names, texts (some escaped, some non-ASCII), numbers and small arrays.
const std::string& sample_document() {
  static const std::string doc = [] {
    std::string s = "{\"records\":[";
    // Size is tested before each record, so the text passes 200,000 bytes by at most one record
    // plus the closing brackets.
    for (int i = 0; s.size() < 200'000; ++i) {
      // The separator goes before every record but the first, which leaves no trailing comma.
      if (i) s += ',';
      std::string n = std::to_string(i);
      s += "{\"id\":" + n + ",\"name\":\"quantity_" + n +
           "\",\"unit\":\"\xce\xbcV/m\",\"note\":\"line one\\nline \\\"two\\\"\","
           "\"value\":" + n + ".25e-3,\"big\":1234567890123456789012345678901234567890," +
           "\"flags\":[true,false,null],\"range\":[-1.5," + n + "],\"tags\":{\"a\":\"x\",\"b\":\"y\"}}";
    }
    s += "]}";
    return s;
  }();
  return doc;
}

void BM_JsonParse(benchmark::State& state) {
  const std::string& doc = sample_document();
  for (auto _ : state) {
    qv::JsonParse r = qv::json_parse(doc);
    // A failed parse marks the run as an error, so it yields no misleading timing.
    if (!r.ok) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMicrosecond);

void BM_JsonWrite(benchmark::State& state) {
  const std::string& doc = sample_document();
  qv::JsonParse r = qv::json_parse(doc);
  if (!r.ok) {
    state.SkipWithError("parse failed");
    return;
  }
  for (auto _ : state) {
    std::string out = qv::json_write(r.value);
    benchmark::DoNotOptimize(out);
  }
  // Counts the bytes of the source document, not of the output, so both rates share one base.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_JsonWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
