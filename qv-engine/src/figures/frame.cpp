// The SVG frame: style sheet, escaping, number forms and the wrapping of a
// draft into a complete figure document.
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/text/text.h"
#include "qv_engine/text/utf8.h"

namespace qv::figures {

namespace {

// Turns a figure draft into a complete SVG document and supplies the small helpers that drawing
// code uses for class names, numbers and escaping. push_figure is the last step: it numbers the
// figure by its place in the list, derives the element ids from that number, and wraps the body
// with style sheet, title and description. The body goes in as it is, so whoever draws it must
// already have escaped its text with xml_escape. The class names in the tables and in the style
// sheet must agree, or shapes lose their colours.
constexpr std::array<std::string_view, 4> kCurve = {"qvp-c", "qvp-c2", "qvp-c3", "qvp-c4"};
constexpr std::array<std::string_view, 4> kDot = {"qvp-d", "qvp-d2", "qvp-d3", "qvp-d4"};
constexpr std::array<std::string_view, 4> kBar = {"qvp-b", "qvp-b2", "qvp-b3", "qvp-b4"};
constexpr std::array<std::string_view, 4> kBand = {"qvp-s", "qvp-s2", "qvp-s3", "qvp-s4"};

// Colours with eight hex digits end in their opacity: 99 is 153 of 255, or 60 percent, and 40 is
// about 25 percent. Drawing code writes some of these class names out directly, as graph_figure
// does with qvp-k, so renaming one here means changing it there too.
constexpr std::string_view kStyle =
    ".qvp-g{stroke:#8a879455;stroke-width:1}"
    ".qvp-f{fill:none;stroke:#8a8794}"
    ".qvp-t{fill:#85828f;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:14px}"
    ".qvp-l{fill:#7f7c8a;font-size:15px;font-weight:600}"
    ".qvp-c{fill:none;stroke:#e0306f;stroke-width:2.6;stroke-linejoin:round;stroke-linecap:round}"
    ".qvp-c2,.qvp-c3,.qvp-c4{fill:none;stroke-width:2.4;stroke-linejoin:round;stroke-linecap:round}"
    ".qvp-c2{stroke:#18a874}"
    ".qvp-c3{stroke:#7a5cf0}"
    ".qvp-c4{stroke:#8a8794;stroke-width:1.8}"
    ".qvp-m{fill:#18a874;stroke:#8a8794;stroke-width:1}"
    ".qvp-mt{fill:#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:15px;font-weight:600}"
    ".qvp-d{fill:#e0306f}"
    ".qvp-d2{fill:#18a874}"
    ".qvp-d3{fill:#7a5cf0}"
    ".qvp-d4{fill:#8a8794}"
    ".qvp-b{fill:#e0306f99}"
    ".qvp-b2{fill:#18a87499}"
    ".qvp-b3{fill:#7a5cf099}"
    ".qvp-b4{fill:#8a879473}"
    ".qvp-s{fill:#e0306f40}"
    ".qvp-s2{fill:#18a87440}"
    ".qvp-s3{fill:#7a5cf040}"
    ".qvp-s4{fill:#8a879440}"
    ".qvp-bt{fill:#7f7c8a;font-size:13px;font-weight:600}"
    ".qvp-lt{fill:#7f7c8a;font-size:13px}"
    ".qvp-k{fill:none;stroke:#8a8794;stroke-width:2}"
    ".qvp-vt{fill:#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:13px}"
    ".qvp-hp{fill:#e0306f}"
    ".qvp-hn{fill:#7a5cf0}"
    ".qvp-ht{fill:#7f7c8a;font-family:ui-monospace,Menlo,Consolas,monospace}";

// NaN and the infinities in the figure forms; nullopt for a finite value.
std::optional<std::string> special(double v) {
  if (std::isnan(v)) return std::string("NaN");
  if (std::isinf(v)) return std::string(v < 0 ? "-inf" : "inf");
  return std::nullopt;
}

std::string fixed(double v, int precision) {
  if (auto s = special(v)) return *s;
  // Enough room for the largest double written positionally.
  std::array<char, 400> buf{};
  // At 2 decimals the longest result has a sign, 309 digits, a point and 2 more digits, 313
  // characters in all.
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, precision);
  if (r.ec != std::errc()) return "0";
  return std::string(buf.data(), r.ptr);
}

}  // namespace

// The index wraps around, so a fifth series (index 4) gets the class of the first again.
std::string_view curve_class(std::size_t i) { return kCurve[i % 4]; }
std::string_view dot_class(std::size_t i) { return kDot[i % 4]; }
std::string_view bar_class(std::size_t i) { return kBar[i % 4]; }
std::string_view band_class(std::size_t i) { return kBand[i % 4]; }

std::string_view figure_style_sheet() { return kStyle; }

// The characters XML 1.0 allows in text. Surrogates, U+FFFE, U+FFFF and most control characters
// are refused, and a negative code falls in the first branch and is refused as well.
bool xml_text_char(int32_t cp) {
  if (cp < 0x20) return cp == '\t' || cp == '\n' || cp == '\r';
  if (cp <= 0xD7FF) return true;
  if (cp < 0xE000) return false;
  if (cp <= 0xFFFD) return true;
  return cp >= 0x10000 && cp <= 0x10FFFF;
}

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // The cast matters where char is signed: bytes from 0x80 up would be negative there. Control
    // characters also miss this branch and are judged by xml_text_char below.
    if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
      }
      ++i;
      continue;
    }
    // A broken sequence is one U+FFFD however many of its bytes are there.
    UChar32 cp;
    const size_t n = utf8::next_subpart(text, i, cp);
    if (xml_text_char(cp))
      out.append(text.substr(i, n));
    else
      out += "\xEF\xBF\xBD";
    i += n;
  }
  return out;
}

// Without a precision, to_chars writes the fewest digits that read back as the same double: 13
// gives "13" and 0.1 gives "0.1", never an exponent.
std::string svg_num(double v) {
  if (auto s = special(v)) return *s;
  std::array<char, 400> buf{};
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
  if (r.ec != std::errc()) return "0";
  return std::string(buf.data(), r.ptr);
}
std::string svg_f1(double v) { return fixed(v, 1); }
std::string svg_f2(double v) { return fixed(v, 2); }
std::string svg_f0(double v) { return fixed(v, 0); }

std::string key_slug(std::string_view key) {
  std::string s(key);
  for (char& c : s)
    if (c == '_') c = '-';
  return s;
}

// Starts with a space because push_figure appends it straight to a caption. Inputs after the
// eighth are left out without a mark, and a value that has no text form shows as "(list)".
std::string caption_suffix(std::span<const GivenInput> given) {
  if (given.empty()) return {};
  std::string joined;
  size_t n = 0;
  for (const GivenInput& g : given) {
    if (n == 8) break;
    if (n > 0) joined += ", ";
    std::string text = value_as_text(g.value).value_or("(list)");
    joined += g.name;
    joined += " = ";
    joined += shorten_text(text, 28);
    ++n;
  }
  return " Your inputs: " + joined + ".";
}

void push_figure(std::string_view suffix, std::string_view slug, std::vector<FigureRecord>& list,
                 std::optional<FigureDraft> draft) {
  if (!draft) return;
  // A full list drops the draft quietly, so the order of the calls decides which figures are kept.
  if (list.size() >= kMaxFigures) return;
  std::string caption = draft->caption + std::string(suffix);
  const std::string n = std::to_string(list.size() + 1);
  // The number keeps ids apart when several figures with one slug share a page; the second one
  // gets "-2" at the end.
  const std::string id = "qvr-" + std::string(slug) + "-" + n;
  const std::string clip = id + "-k";
  std::string body = std::move(draft->body);
  // Drawing code cannot know the figure's number, so it writes this placeholder and the real clip
  // id is filled in here.
  replace_all(body, "CLIPID", clip);

  std::string svg;
  svg.reserve(body.size() + kStyle.size() + 512);
  svg += "<svg class=\"qvp\" viewBox=\"0 0 520 340\" role=\"img\" aria-labelledby=\"" + id +
         "-t\" aria-describedby=\"" + id + "-d\"";
  svg += " xmlns=\"http://www.w3.org/2000/svg\"";
  svg += " font-family=\"system-ui, sans-serif\" font-size=\"12\" width=\"520\" height=\"340\">";
  svg += "<style>";
  svg += kStyle;
  svg += "</style>";
  svg += "<title id=\"" + id + "-t\">" + xml_escape(draft->title) + "</title>";
  svg += "<desc id=\"" + id + "-d\">" + xml_escape(caption) + "</desc>";
  svg += body;
  svg += "</svg>";

  // The record keeps title and caption unescaped, unlike the copies inside the SVG. They are moved
  // only now because the markup above still reads them.
  list.push_back(FigureRecord{std::string(slug) + "-live-" + n, std::move(draft->title), std::move(svg),
                              std::move(caption)});
}

}  // namespace qv::figures
