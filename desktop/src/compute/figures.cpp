// render_figures: a figures request read member by member, the figure
// builder asked for its records (with this thread's memoised answer when it
// is the answer of the same request), and each record rasterised.
#include "data/doc_reader.h"
#include "desktop/compute/figures.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "desktop/compute/answer_memo.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/builder.h"
#include "qv_engine/json/json.h"

namespace desktop {

namespace {

// "budget": a plain count only, decimal digits that fit in 64 bits; a
// fraction, an exponent, a sign or an overflow is not given.
std::optional<uint64_t> figure_budget(const qv::Json& request) {
  const qv::Json* b = doc::member(request, "budget");
  if (b == nullptr || !b->is_number()) return std::nullopt;
  const std::string_view text = b->number_text();
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return qv::read_u64_text(text);
}

// "ms": a finite time greater than zero.
std::optional<double> figure_ms(const qv::Json& request) {
  const qv::Json* ms = doc::member(request, "ms");
  if (ms == nullptr || !ms->is_number()) return std::nullopt;
  const std::optional<double> x = qv::read_f64_text(ms->number_text());
  if (!x || !std::isfinite(*x) || !(*x > 0)) return std::nullopt;
  return x;
}

}  // namespace

std::optional<FiguresRequest> read_figures_request(std::string_view text) {
  const qv::JsonParse parsed = qv::json_parse(text);
  if (!parsed.ok) return std::nullopt;
  const qv::Json& request = parsed.value;
  FiguresRequest r;
  if (const qv::Json* key = doc::member(request, "key"); key != nullptr && key->is_string()) r.key = key->as_string();
  r.inputs = qv::json_request_inputs(request, kMaxFigureInputs);
  if (const qv::Json* t = doc::member(request, "target"); t != nullptr && t->is_string()) r.target = t->as_string();
  r.budget = figure_budget(request);
  r.ms = figure_ms(request);
  r.cache_key = qv::figures::request_cache_key(request);
  return r;
}

std::vector<FigureImage> render_figures(const qv::Model& (*model)(), std::string_view figures_request, bool dark,
                                        float scale) {
  std::vector<FigureImage> images;
  if (model == nullptr) return images;
  const qv::Model& m = model();
  std::optional<FiguresRequest> request = read_figures_request(figures_request);
  if (!request) return images;

  // The answer this thread has just computed for the same request spares
  // the builder its first solve.
  std::optional<qv::figures::CachedAnswer> cached = memo_answer_for(request->cache_key);
  std::vector<qv::figures::FigureRecord> records =
      qv::figures::figures_for_answer(m, request->key, request->inputs, std::move(request->target),
                                      request->budget, request->ms, std::move(cached));

  images.reserve(records.size());
  for (qv::figures::FigureRecord& record : records) {
    FigureImage image;
    if (std::optional<FigurePixels> pixels = rasterize_figure(record.svg, dark, scale))
      image.image = std::make_shared<const FigurePixels>(std::move(*pixels));
    image.slug = std::move(record.slug);
    image.title = std::move(record.title);
    image.caption = std::move(record.caption);
    image.svg = std::move(record.svg);
    images.push_back(std::move(image));
  }
  return images;
}

}  // namespace desktop
