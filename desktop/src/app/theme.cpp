#include "desktop/app/theme.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <system_error>
#include <thread>

#include "desktop/app/utf8.h"
#include "desktop/data/embedded.h"

namespace desktop {

// ---------------------------------------------------------------- palettes

namespace {
constexpr Rgba hex(uint32_t rgb) {
  return Rgba{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
              static_cast<uint8_t>(rgb), 255};
}
}  // namespace

const Palette kDarkPalette{hex(0x121117), hex(0x17161d), hex(0x1d1c25), hex(0x302e3b),
                           hex(0xe8e6ef), hex(0xa09dac), hex(0xff5c93), hex(0x3dd69b),
                           hex(0xff8a7a), hex(0x14131a)};
const Palette kLightPalette{hex(0xf5f4f8), hex(0xeeecf3), hex(0xffffff), hex(0xe0dee8),
                            hex(0x1d1b26), hex(0x6b6878), hex(0xe0306f), hex(0x128a5e),
                            hex(0xb43a2a), hex(0xfaf9fc)};

Rgba premultiplied_selection(Rgba accent, float factor) {
  auto channel = [factor](uint8_t c) {
    float v = static_cast<float>(c) * factor + 0.5f;
    if (!(v >= 0.0f)) v = 0.0f;  // NaN too
    if (v > 255.0f) v = 255.0f;
    return static_cast<uint8_t>(v);
  };
  return Rgba{channel(accent.r), channel(accent.g), channel(accent.b), channel(accent.a)};
}

Rgba straight_alpha(Rgba p) {
  if (p.a == 0) return Rgba{0, 0, 0, 0};
  auto channel = [&](uint8_t c) {
    unsigned v = (static_cast<unsigned>(c) * 255u + p.a / 2u) / p.a;
    return static_cast<uint8_t>(std::min(v, 255u));
  };
  return Rgba{channel(p.r), channel(p.g), channel(p.b), p.a};
}

// ------------------------------------------------------------------ fonts

namespace {

// Every character the formulas and texts use: Basic Latin, Latin-1, Greek
// and Coptic, General Punctuation, superscripts and subscripts, letterlike
// symbols, arrows, mathematical operators, the ceiling and floor brackets,
// the angle brackets, sun and moon, and the replacement character for text that
// is not valid UTF-8.
const ImWchar kTextRanges[] = {
    0x0020, 0x007E, 0x00A0, 0x00FF, 0x0370, 0x03FF, 0x2000, 0x206F, 0x2070, 0x209F,
    0x2100, 0x214F, 0x2190, 0x21FF, 0x2200, 0x22FF, 0x2308, 0x230B, 0x2600, 0x2600,
    0x263E, 0x263E, 0x27E6, 0x27EF, 0xFFFD, 0xFFFD, 0,
};
// What else the faces have for the user's own text (typed or pasted into
// the fields, the ask box and the search box, and shown again in the
// question line, messages and hover texts): Latin Extended-A and -B, IPA
// and spacing modifiers, combining marks, Cyrillic, Armenian, Hebrew,
// Arabic, Georgian, phonetic extensions and their combining marks, Latin
// Extended Additional, Greek Extended, currency signs and combining marks
// for symbols, number forms, technical symbols, enclosed numbers, box
// drawing to supplementary arrows, Latin Extended-C and -D, the
// presentation forms of ligatures and Hebrew, variation selectors and the
// zero-width no-break space. Emoji lie beyond the 16-bit characters the
// toolkit draws. A glyph none of a family's faces has is not baked.
const ImWchar kUserTextRanges[] = {
    0x0100, 0x036F, 0x0400, 0x052F, 0x0530, 0x058F, 0x0590, 0x05FF, 0x0600, 0x06FF, 0x10A0, 0x10FF,
    0x1D00, 0x1DFF, 0x1E00, 0x1FFF, 0x20A0, 0x20FF, 0x2150, 0x218F, 0x2300, 0x23FF, 0x2460, 0x24FF,
    0x2500, 0x27FF, 0x2C60, 0x2C7F, 0xA720, 0xA7FF, 0xFB00, 0xFB4F, 0xFE00, 0xFE0F, 0xFEFF, 0xFEFF, 0,
};
// Big operator signs at the large sizes of display formulas.
const ImWchar kOperatorRanges[] = {0x2200, 0x22FF, 0};

struct FaceInfo {
  const char* name;
  Face face;
};
constexpr FaceInfo kFaces[] = {
    {"sans", Face::Sans},   {"bold", Face::Bold},         {"mono", Face::Mono},
    {"serif", Face::Serif}, {"serif-it", Face::SerifItalic}, {"serif-bf", Face::SerifBold},
};

Face face_of(const std::string& name) {
  for (const auto& f : kFaces)
    if (name == f.name) return f.face;
  return Face::Sans;
}

// Em sizes baked for formula text: the unshrunk equation (21) and condition
// (15.5) sizes exactly, a ladder below for scripts and shrunk lines.
constexpr float kFormulaSizes[] = {8.0f, 9.5f, 11.0f, 13.0f, 15.5f, 18.0f, 21.0f};
// Sums and integrals of display formulas (21 x 1.45, 21 x 1.75 and above).
constexpr float kOperatorSizes[] = {25.0f, 30.5f, 37.0f, 44.0f};

struct FamilyPlan {
  std::string_view name;
  std::vector<const char*> faces;
  std::vector<float> sizes;       // complete ranges
  std::vector<float> op_sizes;    // operator signs only
  std::vector<float> user_sizes;  // of `sizes`, those with the user-text ranges
};

bool has_user_text(const FamilyPlan& plan, float em) {
  return std::find(plan.user_sizes.begin(), plan.user_sizes.end(), em) != plan.user_sizes.end();
}

std::vector<FamilyPlan> family_plans() {
  std::vector<float> formula(std::begin(kFormulaSizes), std::end(kFormulaSizes));
  // Prose: the interface sizes and the formula sizes from 11 up (prose in
  // scripts is rare and scales down from 11).
  std::vector<float> prose = {11.0f, 12.0f, 13.0f, 14.0f, 14.5f, 15.5f, 18.0f, 20.0f, 21.0f};
  std::vector<float> ops(std::begin(kOperatorSizes), std::end(kOperatorSizes));
  // Fallback order: a glyph comes from the first face that has it. The
  // toolkit's own font is left out: DejaVu Sans, last in every family, has
  // every glyph it has.
  // The user's text is drawn in the body (14.5: fields of the top bar and
  // side panel, the question line, messages, explanations, hover texts),
  // small (12: the values read from a question) and monospace (14: the
  // form's fields) styles; only those fonts carry the user-text ranges.
  return {
      {kProportional, {"sans"}, prose, {}, {12.0f, 14.5f}},
      // The page's answer symbols (mono 17) and titles (bold 24 and 26)
      // are baked at their sizes, so that they stay sharp.
      {kMonospace, {"mono", "sans"}, {12.0f, 14.0f, 17.0f}, {}, {14.0f}},
      {kBoldFamily, {"bold", "sans"}, {11.5f, 14.5f, 18.0f, 22.0f, 24.0f, 26.0f}, {}, {}},
      {kMathFamily, {"serif", "sans"}, formula, ops, {}},
      {kMathItalicFamily, {"serif-it", "serif", "sans"}, formula, {}, {}},
      // Bold symbols are rare: fewer sizes.
      {kMathBoldFamily, {"serif-bf", "serif", "sans"}, {9.5f, 13.0f, 15.5f, 21.0f}, {}, {}},
  };
}

// One font of the atlas: the family's faces merged at one size, with the
// text ranges when complete, else the operator signs. A font of a user-text
// size adds the user-text ranges of every face after them, baked without
// oversampling: they are more glyphs than all the others, and so they keep
// the atlas in its texture of 4096 x 2048.
ImFont* add_merged_font(ImFontAtlas* atlas, const FamilyPlan& plan, float em, bool complete) {
  ImFont* font = nullptr;
  bool first = true;
  const bool user_text = complete && has_user_text(plan, em);
  for (int pass = 0; pass < (user_text ? 2 : 1); ++pass) {
    for (const char* face_name : plan.faces) {
      auto data = embedded_font(face_of(face_name));
      ImFontConfig cfg;
      cfg.FontData = const_cast<unsigned char*>(data.data());
      cfg.FontDataSize = static_cast<int>(data.size());
      // The atlas reads the embedded bytes in place: handed over as owned, it
      // takes them without the copy it makes of data it does not own, and the
      // flag is taken back after adding so that it never frees them.
      cfg.FontDataOwnedByAtlas = true;
      cfg.SizePixels = em * kDrawSizePerEm;
      cfg.GlyphRanges = pass == 1 ? kUserTextRanges : complete ? kTextRanges : kOperatorRanges;
      cfg.MergeMode = !first;
      // Horizontal oversampling keeps small text sharp at fractional
      // positions; large glyphs do without it.
      cfg.OversampleH = em < 16.0f && pass == 0 ? 2 : 1;
      cfg.OversampleV = 1;
      cfg.PixelSnapH = false;
      std::snprintf(cfg.Name, sizeof(cfg.Name), "%.*s %s %.2f", static_cast<int>(plan.name.size()),
                    plan.name.data(), face_name, static_cast<double>(em));
      ImFont* f = atlas->AddFont(&cfg);
      atlas->ConfigData.back().FontDataOwnedByAtlas = false;
      if (first) font = f;
      first = false;
    }
  }
  return font;
}

struct GuiState {
  ImGuiContext* ctx = nullptr;
  std::unique_ptr<FontFamilies> fonts;
  // The atlas the context was created with when its fonts were baked ahead.
  const ImFontAtlas* adopted_atlas = nullptr;
  ThemeStyle light;
  ThemeStyle dark;
  bool is_dark = false;
};

thread_local std::vector<std::unique_ptr<GuiState>> t_states;

ThemeStyle themed_style(bool dark);

GuiState& gui_state_of(ImGuiContext* ctx) {
  for (auto& s : t_states)
    if (s->ctx == ctx) return *s;
  auto s = std::make_unique<GuiState>();
  s->ctx = ctx;
  s->light = themed_style(false);
  s->dark = themed_style(true);
  text_styles_and_spacing(s->light);
  text_styles_and_spacing(s->dark);
  t_states.push_back(std::move(s));
  return *t_states.back();
}

// Runs f with ctx as the current Dear ImGui context.
template <class F>
void with_context(ImGuiContext* ctx, F&& f) {
  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(ctx);
  f();
  ImGui::SetCurrentContext(prev);
}

bool font_has_all(const ImFont* font, std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t c = utf8_next(text, i);
    if (c > 0xFFFF || font->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) return false;
  }
  return true;
}

}  // namespace

const FontFamilies::Family* FontFamilies::find(std::string_view family) const {
  if (family == "prose") family = kProportional;
  for (const auto& f : families_)
    if (f.name == family) return &f;
  return nullptr;
}

FontPick FontFamilies::pick(std::string_view family, float size, std::string_view text) const {
  const Family* fam = find(family);
  if (fam == nullptr) fam = find(kProportional);
  if (fam == nullptr || fam->sizes.empty()) return {};
  const Baked* largest_complete = nullptr;
  for (const auto& b : fam->sizes)
    if (b.complete) largest_complete = &b;
  const Baked* chosen = nullptr;
  // A request just above a baked size (rounding) still takes that size.
  for (const auto& b : fam->sizes) {
    if (!(b.em >= size * 0.999f)) continue;
    if (b.complete || font_has_all(b.font, text)) {
      chosen = &b;
      break;
    }
  }
  if (chosen == nullptr) chosen = largest_complete != nullptr ? largest_complete : &fam->sizes.back();
  return FontPick{chosen->font, size * kDrawSizePerEm};
}

namespace {

// Adds the families' fonts to an empty atlas and builds it.
void fill_atlas(ImFontAtlas* atlas, std::vector<FontFamilies::Family>& families) {
  atlas->TexDesiredWidth = 4096;
  for (const FamilyPlan& plan : family_plans()) {
    FontFamilies::Family fam;
    fam.name = std::string(plan.name);
    for (const char* f : plan.faces) fam.faces.emplace_back(f);
    for (float em : plan.sizes)
      fam.sizes.push_back({em, add_merged_font(atlas, plan, em, true), true});
    for (float em : plan.op_sizes)
      fam.sizes.push_back({em, add_merged_font(atlas, plan, em, false), false});
    std::sort(fam.sizes.begin(), fam.sizes.end(), [](const auto& a, const auto& b) { return a.em < b.em; });
    families.push_back(std::move(fam));
  }
  atlas->Build();
}

}  // namespace

namespace {

// Most threads the font set is baked on at once.
constexpr size_t kMaxBakeThreads = 4;

// The font set baked in groups, each group into an atlas of its own on its
// own thread; the atlases' textures are then stacked into one and their
// fonts moved over, with the glyphs' texture coordinates moved along.
// Every glyph is rasterised as in one atlas. False when a group did not
// build; `out` is then to be dropped.
bool bake_in_groups(ImFontAtlas& out, std::vector<FontFamilies::Family>& families, size_t groups) {
  const std::vector<FamilyPlan> plans = family_plans();
  struct Job {
    size_t plan = 0;
    float em = 0.0f;
    bool complete = true;
    size_t group = 0;
    ImFont* font = nullptr;
  };
  std::vector<Job> jobs;
  for (size_t p = 0; p < plans.size(); ++p) {
    for (float em : plans[p].sizes) jobs.push_back({p, em, true, 0, nullptr});
    for (float em : plans[p].op_sizes) jobs.push_back({p, em, false, 0, nullptr});
  }
  // Groups balanced by rough rasterising work: the glyph area (em squared,
  // doubled where oversampled), the operator fonts having a quarter of the
  // glyphs, the user-text ranges three times the text ranges' glyphs
  // without oversampling.
  auto cost = [&](const Job& j) {
    const double em2 = static_cast<double>(j.em) * j.em;
    const double text = em2 * (j.em < 16.0f ? 2.0 : 1.0) * (j.complete ? 4.0 : 1.0);
    return text + (j.complete && has_user_text(plans[j.plan], j.em) ? em2 * 12.0 : 0.0);
  };
  std::vector<size_t> order(jobs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cost(jobs[a]) > cost(jobs[b]); });
  std::vector<double> load(groups, 0.0);
  for (size_t i : order) {
    const size_t g = static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
    jobs[i].group = g;
    load[g] += cost(jobs[i]);
  }
  std::vector<std::unique_ptr<ImFontAtlas>> parts;
  for (size_t g = 0; g < groups; ++g) {
    parts.push_back(std::make_unique<ImFontAtlas>());
    parts.back()->TexDesiredWidth = 4096;
  }
  for (Job& j : jobs)
    j.font = add_merged_font(parts[j.group].get(), plans[j.plan], j.em, j.complete);

  std::vector<char> built(groups, 0);
  {
    std::vector<std::thread> threads;
    std::vector<char> started(groups, 0);
    for (size_t g = 1; g < groups; ++g) {
      try {
        threads.emplace_back([&parts, &built, g] { built[g] = parts[g]->Build() ? 1 : 0; });
        started[g] = 1;
      } catch (const std::system_error&) {
        // built below on this thread
      }
    }
    built[0] = parts[0]->Build() ? 1 : 0;
    for (std::thread& t : threads) t.join();
    for (size_t g = 1; g < groups; ++g)
      if (started[g] == 0) built[g] = parts[g]->Build() ? 1 : 0;
  }

  // The rows each part uses: its glyphs and its custom rectangles (the
  // white pixel, the mouse cursors and the line textures), and the padding.
  const int width = parts[0]->TexWidth;
  std::vector<int> rows(groups, 0), offset(groups, 0);
  int height = 0;
  for (size_t g = 0; g < groups; ++g) {
    const ImFontAtlas& part = *parts[g];
    if (built[g] == 0 || part.TexPixelsAlpha8 == nullptr || part.TexWidth != width || part.TexHeight <= 0) return false;
    float bottom = 0.0f;
    for (const ImFont* font : part.Fonts)
      for (const ImFontGlyph& glyph : font->Glyphs) bottom = std::max(bottom, glyph.V1);
    int used = static_cast<int>(std::ceil(bottom * static_cast<float>(part.TexHeight)));
    for (const ImFontAtlasCustomRect& r : part.CustomRects)
      if (r.IsPacked()) used = std::max(used, static_cast<int>(r.Y) + static_cast<int>(r.Height));
    used = std::min(part.TexHeight, used + part.TexGlyphPadding);
    rows[g] = used;
    offset[g] = height;
    height += used;
  }
  if (width <= 0 || height <= 0) return false;
  // A power of two, as a single atlas has: the texture coordinates stay
  // exact, and the glyphs are sampled as from a single atlas.
  int stacked = 1;
  while (stacked < height) stacked *= 2;
  const int used_rows = height;
  height = stacked;

  out.TexDesiredWidth = width;
  out.TexGlyphPadding = parts[0]->TexGlyphPadding;
  out.TexWidth = width;
  out.TexHeight = height;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
  out.TexPixelsAlpha8 = static_cast<unsigned char*>(IM_ALLOC(bytes));
  std::memset(out.TexPixelsAlpha8 + static_cast<size_t>(used_rows) * static_cast<size_t>(width), 0,
              static_cast<size_t>(height - used_rows) * static_cast<size_t>(width));
  for (size_t g = 0; g < groups; ++g)
    std::memcpy(out.TexPixelsAlpha8 + static_cast<size_t>(offset[g]) * static_cast<size_t>(width),
                parts[g]->TexPixelsAlpha8, static_cast<size_t>(rows[g]) * static_cast<size_t>(width));
  out.TexUvScale = ImVec2(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
  // A part's v coordinate in the stacked texture (exact: all heights are
  // powers of two and the rows integers below 2^24).
  auto v_of = [&](float v, size_t g) {
    return (v * static_cast<float>(parts[g]->TexHeight) + static_cast<float>(offset[g])) / static_cast<float>(height);
  };
  // The white pixel, the cursors and the line textures of the first part.
  const ImFontAtlas& first = *parts[0];
  out.TexUvWhitePixel = ImVec2(first.TexUvWhitePixel.x, v_of(first.TexUvWhitePixel.y, 0));
  for (int i = 0; i < IM_ARRAYSIZE(out.TexUvLines); ++i) {
    const ImVec4 l = first.TexUvLines[i];
    out.TexUvLines[i] = ImVec4(l.x, v_of(l.y, 0), l.z, v_of(l.w, 0));
  }
  out.CustomRects = first.CustomRects;
  out.PackIdMouseCursors = first.PackIdMouseCursors;
  out.PackIdLines = first.PackIdLines;

  // The fonts move in the order a single atlas would hold them, with their
  // configurations (which read the embedded font data in place).
  int configs = 0;
  for (const auto& part : parts) configs += part->ConfigData.Size;
  out.ConfigData.reserve(configs);
  std::vector<int> first_config(jobs.size(), 0);
  for (size_t i = 0; i < jobs.size(); ++i) {
    ImFont* font = jobs[i].font;
    first_config[i] = out.ConfigData.Size;
    for (const ImFontConfig& cfg : parts[jobs[i].group]->ConfigData)
      if (cfg.DstFont == font) out.ConfigData.push_back(cfg);
  }
  for (size_t i = 0; i < jobs.size(); ++i) {
    ImFont* font = jobs[i].font;
    const size_t g = jobs[i].group;
    for (ImFontGlyph& glyph : font->Glyphs) {
      glyph.V0 = v_of(glyph.V0, g);
      glyph.V1 = v_of(glyph.V1, g);
    }
    font->ContainerAtlas = &out;
    font->ConfigData = &out.ConfigData[first_config[i]];
    out.Fonts.push_back(font);
  }
  for (auto& part : parts) {
    part->Fonts.clear();
    part->ConfigData.clear();
  }
  out.TexReady = true;

  for (size_t p = 0; p < plans.size(); ++p) {
    FontFamilies::Family fam;
    fam.name = std::string(plans[p].name);
    for (const char* f : plans[p].faces) fam.faces.emplace_back(f);
    for (const Job& j : jobs)
      if (j.plan == p) fam.sizes.push_back({j.em, j.font, j.complete});
    std::sort(fam.sizes.begin(), fam.sizes.end(), [](const auto& a, const auto& b) { return a.em < b.em; });
    families.push_back(std::move(fam));
  }
  return true;
}

}  // namespace

BakedFonts bake_math_fonts() {
  BakedFonts baked;
  baked.atlas = std::make_unique<ImFontAtlas>();
  baked.fonts = std::make_unique<FontFamilies>();
  // Several threads only while no context is current: the toolkit's
  // allocator would count into it from all of them.
  const size_t groups = std::min<size_t>(kMaxBakeThreads, std::thread::hardware_concurrency());
  if (ImGui::GetCurrentContext() == nullptr && groups >= 2 &&
      bake_in_groups(*baked.atlas, baked.fonts->families_, groups))
    return baked;
  baked.atlas = std::make_unique<ImFontAtlas>();
  baked.fonts = std::make_unique<FontFamilies>();
  fill_atlas(baked.atlas.get(), baked.fonts->families_);
  return baked;
}

void adopt_math_fonts(ImGuiContext* ctx, std::unique_ptr<FontFamilies> fonts) {
  if (ctx == nullptr || fonts == nullptr) return;
  GuiState& st = gui_state_of(ctx);
  st.fonts = std::move(fonts);
  with_context(ctx, [&] {
    ImGuiIO& io = ImGui::GetIO();
    st.adopted_atlas = io.Fonts;
    io.FontDefault = st.fonts->pick(kProportional, 14.5f).font;
  });
}

void install_math_fonts(ImGuiContext* ctx) {
  GuiState& st = gui_state_of(ctx);
  with_context(ctx, [&] {
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* atlas = io.Fonts;
    // Fonts baked ahead and adopted are kept while their atlas is intact.
    if (st.fonts != nullptr && st.adopted_atlas == atlas && atlas->IsBuilt()) return;
    st.adopted_atlas = nullptr;
    auto fonts = std::make_unique<FontFamilies>();
    atlas->Clear();
    fill_atlas(atlas, fonts->families_);
    st.fonts = std::move(fonts);
    io.FontDefault = st.fonts->pick(kProportional, 14.5f).font;
  });
}

const FontFamilies* font_families(ImGuiContext* ctx) {
  for (auto& s : t_states)
    if (s->ctx == ctx) return s->fonts.get();
  return nullptr;
}

FontPick family_font(std::string_view family, float size) {
  const FontFamilies* f = font_families(ImGui::GetCurrentContext());
  if (f == nullptr) return {};
  return f->pick(family, size);
}

FontPick text_style_font(TextStyle which) {
  TextStyleSpec spec = text_style(ImGui::GetCurrentContext(), which);
  return family_font(spec.family, spec.size);
}

void forget_gui_context(ImGuiContext* ctx) {
  std::erase_if(t_states, [ctx](const auto& s) { return s->ctx == ctx; });
}

// ------------------------------------------------------------------ themes

namespace {

struct ThemeColours {
  Rgba panel_fill, window_fill, faint_fill, inset_fill, accent, stroke, text;
  float selection_factor;
};
constexpr ThemeColours kLightColours{hex(0xf5f4f8), hex(0xffffff), hex(0xeeecf3), hex(0xfaf9fc),
                                     hex(0xe0306f), hex(0xe0dee8), hex(0x1d1b26), 0.25f};
constexpr ThemeColours kDarkColours{hex(0x121117), hex(0x1d1c25), hex(0x17161d), hex(0x14131a),
                                    hex(0xff5c93), hex(0x302e3b), hex(0xe8e6ef), 0.45f};

ThemeStyle themed_style(bool dark) {
  ThemeStyle t;
  t.dark = dark;
  ImGuiStyle& s = t.style;
  s = ImGuiStyle();
  if (dark)
    ImGui::StyleColorsDark(&s);
  else
    ImGui::StyleColorsLight(&s);
  const ThemeColours& c = dark ? kDarkColours : kLightColours;
  ImVec4* col = s.Colors;
  col[ImGuiCol_WindowBg] = c.panel_fill.to_vec4();
  col[ImGuiCol_PopupBg] = c.window_fill.to_vec4();
  col[ImGuiCol_TableRowBgAlt] = c.faint_fill.to_vec4();
  col[ImGuiCol_FrameBg] = c.inset_fill.to_vec4();
  const ImVec4 selection = straight_alpha(premultiplied_selection(c.accent, c.selection_factor)).to_vec4();
  col[ImGuiCol_TextSelectedBg] = selection;
  col[ImGuiCol_Header] = selection;
  // Outlines of frames and separators and of buttons and fields at rest.
  col[ImGuiCol_Border] = c.stroke.to_vec4();
  col[ImGuiCol_Separator] = c.stroke.to_vec4();
  col[ImGuiCol_Text] = c.text.to_vec4();
  s.WindowBorderSize = 1.0f;
  s.FrameBorderSize = 1.0f;
  s.FrameRounding = 6.0f;
  s.GrabRounding = 6.0f;
  s.WindowRounding = 10.0f;
  t.hyperlink = c.accent;
  t.selection_stroke = c.accent;
  t.selection_stroke_width = 1.0f;
  return t;
}

}  // namespace

void text_styles_and_spacing(ThemeStyle& theme) {
  theme.text_styles[static_cast<size_t>(TextStyle::Heading)] = {kBoldFamily, 22.0f};
  theme.text_styles[static_cast<size_t>(TextStyle::Body)] = {kProportional, 14.5f};
  theme.text_styles[static_cast<size_t>(TextStyle::Button)] = {kProportional, 14.0f};
  theme.text_styles[static_cast<size_t>(TextStyle::Small)] = {kProportional, 12.0f};
  theme.text_styles[static_cast<size_t>(TextStyle::Monospace)] = {kMonospace, 14.0f};
  theme.style.ItemSpacing = ImVec2(8.0f, 7.0f);
  theme.style.FramePadding = ImVec2(10.0f, 5.0f);
  theme.control_height = 26.0f;
}

void apply_theme(ImGuiContext* ctx, bool dark) {
  GuiState& st = gui_state_of(ctx);
  (dark ? st.dark : st.light) = themed_style(dark);
  text_styles_and_spacing(st.dark);
  text_styles_and_spacing(st.light);
  st.is_dark = dark;
  with_context(ctx, [&] { ImGui::GetStyle() = (dark ? st.dark : st.light).style; });
}

const ThemeStyle& theme_style(ImGuiContext* ctx, bool dark) {
  GuiState& st = gui_state_of(ctx);
  return dark ? st.dark : st.light;
}

bool theme_is_dark(ImGuiContext* ctx) { return gui_state_of(ctx).is_dark; }

TextStyleSpec text_style(ImGuiContext* ctx, TextStyle which) {
  const ThemeStyle& t = theme_style(ctx, theme_is_dark(ctx));
  return t.text_styles[static_cast<size_t>(which)];
}

}  // namespace desktop
