#pragma once
// A one-line text field: Dear ImGui's own, with what the toolkit leaves out
// of it drawn here. The toolkit draws no text of two million bytes or more
// in a one-line field (it would reserve vertices for every character), so a
// long pasted text looked like an empty field; here the part of it the
// field shows is drawn instead, from the field's scroll position (the
// beginning while it is not edited). Editing, copying and computing still
// use the whole text. When a paste into the field failed, a line under it
// says why until the field is edited or left.
#include <imgui.h>

#include <string>
#include <string_view>

namespace desktop {

// The field, with an optional hint shown while it is empty; gives whether
// its text changed.
bool text_field(const char* id, const char* hint, std::string& value, ImGuiInputTextFlags flags = 0);

// The toolkit draws the text of a one-line field when it is shorter than
// this many bytes.
inline constexpr size_t kFieldTextDrawnBytes = size_t{2} << 20;

}  // namespace desktop
