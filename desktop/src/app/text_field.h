#pragma once
// A one-line text field: Dear ImGui's own, with what the toolkit leaves out
// of it drawn here. The toolkit draws no text of two million bytes or more
// in a one-line field (it would reserve vertices for every character), so a
// long pasted text looked like an empty field; here the part of it the
// field shows is drawn instead, from the field's scroll position (the
// beginning while it is not edited). Editing, copying and computing still
// use the whole text. When a paste into the field failed, a line says why
// until the field is edited or left: the field hands it to its caller,
// which shows it under the field's row, in front of what lies there. The
// line takes no room in the layout and no input, so that nothing on the
// page moves when it comes or goes: the next click lands where the user
// aimed it.
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <string_view>

namespace desktop {

// The field, with an optional hint shown while it is empty; gives whether
// its text changed. When a paste into it failed, `failed_paste` receives the
// line that says why (it is left as it is otherwise, so that the fields of
// one row can share it), for paste_failure_line.
bool text_field(const char* id, const char* hint, std::string& value, std::optional<std::string>& failed_paste,
                ImGuiInputTextFlags flags = 0);

// The line of a failed paste under a row of fields (`row`, their rectangle
// on the screen), while the row shows: in the theme's colour for what went
// wrong, on the panels' colour with a border of that colour, from the row's
// left edge, on one line as long as the window is wide enough. It is drawn
// in front of everything in the window, just under the row, or just above
// it where the window has no room below, and is kept within the window. It
// is no item: it takes no room in the layout and no input, so a click on
// it reaches what lies under it.
void paste_failure_line(std::string_view text, const ImRect& row);

// The room around the text of that line, inside its border: left and
// right, top and bottom.
inline constexpr float kPasteFailurePadX = 8.0f;
inline constexpr float kPasteFailurePadY = 4.0f;
// The space between the row and the line.
inline constexpr float kPasteFailureGap = 2.0f;

// The toolkit draws the text of a one-line field when it is shorter than
// this many bytes.
inline constexpr size_t kFieldTextDrawnBytes = size_t{2} << 20;

}  // namespace desktop
