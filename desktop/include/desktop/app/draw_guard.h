#pragma once
// The frame's drawing kept within what the toolkit can index. The Dear
// ImGui library the program links indexes vertices with 16 bits and checks,
// as it hands a window's drawing to the renderer, that no window holds more
// vertices than that since its last vertex offset; a failed check ends the
// program, and a drawing that passes the reach before more is drawn at a
// new offset escapes the check and draws stray triangles. The renderer
// splits long drawings by vertex offset, so only one single shape or text
// of more than 65,536 vertices could pass the reach, which the page never
// draws; should one still be drawn, it alone is left out of the frame (with
// a line on standard error), and everything else is drawn.

namespace desktop {

// Ends the current frame of the current context, leaves out drawings that
// could not be indexed, and gives how many windows lost one. Call between
// the last drawing of a frame and ImGui::Render().
int end_frame_within_index_range();

}  // namespace desktop
