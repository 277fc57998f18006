// The About window's body: the program and model versions, the model's
// size, that everything is computed locally, the keys, and the maker's
// details as the build sets them.
#include <imgui.h>

#include <string>

#include "desktop/app/identity.h"
#include "desktop/app/panels.h"
#include "panel_widgets.h"

// The maker's details, settings of the build (empty when not set).
#include "desktop/about_settings.h"

namespace desktop {

namespace {

// Composing the text and drawing it are kept apart: about_text turns the catalog and the build's
// settings into plain strings, and about_window lays them out from top to bottom. An empty setting
// drops its part of the text instead of leaving a gap, which is why the settings are tested before
// anything is joined to them.
constexpr std::string_view kWebAddress = ZENTHO_WEB_ADDRESS;
constexpr std::string_view kSupportEmails = ZENTHO_SUPPORT_EMAILS;
constexpr std::string_view kLegalNotice = ZENTHO_LEGAL_NOTICE;
constexpr std::string_view kFontCredit = "Fonts: DejaVu (Bitstream Vera licence).";
constexpr std::string_view kSeparator = " \u00B7 ";


}  // namespace

AboutText about_text(const Catalog& catalog) {
  AboutText t;
  t.title = app_title_for(catalog);
  t.version_line = "Version " + std::string(kProgramVersion);
  // Sums the list lengths topic by topic, so a key listed under two topics counts twice.
  uint64_t capabilities = 0;
  for (const IndexModel& row : catalog)
    for (const IndexTopic& topic : row.topics) capabilities += topic.caps.size();
  // Only this branch may read catalog[0]; an empty catalog takes the other one, like several
  // models.
  if (catalog.size() == 1) {
    t.size_line = group_digits(capabilities) + " capabilities in " + group_digits(catalog[0].topics.size()) +
                  " topics (model version " + catalog[0].version + ").";
    if (!kWebAddress.empty()) t.size_line += " More at " + std::string(kWebAddress) + ".";
  } else {
    t.size_line = group_digits(catalog.size()) + " models, " + group_digits(capabilities) + " capabilities.";
  }
  t.local_line = "Everything is computed on this computer. The app makes no network connection.";
  t.keyboard_line =
      "Keyboard: Ctrl+K search \u00B7 Enter compute \u00B7 \u2191 \u2193 choose a search result \u00B7 Esc clear the "
      "search";
  t.contact_line = std::string(kWebAddress);
  if (!kSupportEmails.empty()) {
    // The separator goes in only between two present parts: W and E give "W · E", E alone gives
    // just "E".
    if (!t.contact_line.empty()) t.contact_line += kSeparator;
    t.contact_line += kSupportEmails;
  }
  // The font credit stays in both cases; a legal notice goes before it.
  t.notice_line = kLegalNotice.empty() ? std::string(kFontCredit) : std::string(kLegalNotice) + " " + std::string(kFontCredit);
  return t;
}

void about_window(Rgba muted, Rgba accent) {
  const AboutText t = about_text(load_catalog());
  {
    // The block ends this font's scope, so the version line is not drawn in it.
    panel::ScopedFont font(kBoldFamily, 24.0f);
    panel::text_line(t.title, accent);
  }
  panel::wrapped_text(t.version_line);
  panel::wrapped_text(t.size_line);
  panel::move_down(6.0f);
  panel::wrapped_text(t.local_line);
  panel::move_down(6.0f);
  {
    panel::ScopedFont font(TextStyle::Small);
    panel::wrapped_text(t.keyboard_line);
  }
  panel::move_down(6.0f);
  // Lives to the end of the function, so it covers both the contact and the notice line.
  panel::ScopedFont font(TextStyle::Small);
  if (!t.contact_line.empty()) panel::wrapped_text(t.contact_line);
  panel::wrapped_text(t.notice_line, muted);
}

}  // namespace desktop
