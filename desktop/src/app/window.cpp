// The window: GLFW with an OpenGL 3.3 core context, Dear ImGui with its GLFW
// and OpenGL backends, and the loop that draws frames only when something
// happened. GL_GLEXT_PROTOTYPES is a definition of the whole library, so
// that the GL headers declare the same functions in any unity batch.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "desktop/app/draw_guard.h"
#include "desktop/app/frame_settle.h"
#include "desktop/app/identity.h"
#include "desktop/app/key_input.h"
#include "desktop/app/paste.h"
#include "desktop/app/panels.h"
#include "desktop/app/theme.h"
#include "desktop/app/window_shell.h"
#include "desktop/compute/spawn_thread.h"
#include "desktop/data/embedded.h"
#include "desktop/entry.h"
#include "clipboard_bytes.h"
#include "clipboard_owner.h"
#include "toolkit_selections.h"
#include "x_errors.h"

namespace desktop {

namespace {

// The frame rate while a computation is busy (for its spinner).
constexpr double kBusyFrameSeconds = 1.0 / 30.0;

// Whether GLFW is up, for repaint requests from workers: a request after the
// window has gone is dropped.
struct RepaintGate {
  std::mutex mutex;
  bool alive = true;
  void request() {
    std::lock_guard<std::mutex> lock(mutex);
    if (alive) glfwPostEmptyEvent();
  }
  void close() {
    std::lock_guard<std::mutex> lock(mutex);
    alive = false;
  }
};

// The figure textures, which hold premultiplied colour and are drawn with
// premultiplied blending.
struct TextureRegistry {
  std::unordered_set<ImTextureID> premultiplied;
  bool context_alive = true;
};

GLuint gl_name(ImTextureID id) { return static_cast<GLuint>(reinterpret_cast<uintptr_t>(id)); }

void premultiplied_blending(const ImDrawList*, const ImDrawCmd*) {
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Dear ImGui's renderer blends straight alpha; around every draw command of
// a premultiplied texture the blending is switched and then reset.
void blend_premultiplied_textures(ImDrawData* data, const TextureRegistry& registry) {
  if (data == nullptr || registry.premultiplied.empty()) return;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    ImDrawList* list = data->CmdLists[l];
    bool any = false;
    for (const ImDrawCmd& cmd : list->CmdBuffer)
      if (cmd.UserCallback == nullptr && registry.premultiplied.count(cmd.TextureId) != 0) any = true;
    if (!any) continue;
    ImVector<ImDrawCmd> rewritten;
    rewritten.reserve(list->CmdBuffer.Size + 8);
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      const bool special = cmd.UserCallback == nullptr && registry.premultiplied.count(cmd.TextureId) != 0;
      if (special) {
        ImDrawCmd before = cmd;
        before.ElemCount = 0;
        before.UserCallback = premultiplied_blending;
        rewritten.push_back(before);
      }
      rewritten.push_back(cmd);
      if (special) {
        ImDrawCmd after = cmd;
        after.ElemCount = 0;
        after.UserCallback = ImDrawCallback_ResetRenderState;
        rewritten.push_back(after);
      }
    }
    list->CmdBuffer.swap(rewritten);
  }
}

}  // namespace

// The fonts baked on a second thread while the main thread loads the
// OpenGL driver and creates the window. With a Dear ImGui context already
// current (its allocation counters are not to be touched from two threads)
// or without a thread to spare, they are baked on the calling thread.
class FontBake {
 public:
  FontBake() {
    if (ImGui::GetCurrentContext() != nullptr) return;
    try {
      thread_ = std::thread([this] { baked_ = bake_math_fonts(); });
    } catch (const std::system_error&) {
      // baked in take()
    }
  }
  ~FontBake() {
    if (thread_.joinable()) thread_.join();
  }
  FontBake(const FontBake&) = delete;
  FontBake& operator=(const FontBake&) = delete;
  BakedFonts take() {
    if (thread_.joinable())
      thread_.join();
    else if (baked_.atlas == nullptr)
      baked_ = bake_math_fonts();
    return std::move(baked_);
  }

 private:
  BakedFonts baked_;
  std::thread thread_;
};

struct WindowShell::State {
  GLFWwindow* window = nullptr;
  // The context's font atlas, shared into it and freed after it.
  std::unique_ptr<ImFontAtlas> font_atlas;
  ImGuiContext* imgui = nullptr;
  std::shared_ptr<RepaintGate> repaint = std::make_shared<RepaintGate>();
  std::shared_ptr<TextureRegistry> textures = std::make_shared<TextureRegistry>();
  KeyEventQueue keys;
  PasteJoiner paste;
  // The selection requests that reach GLFW's windows, answered by the
  // program, and its copies where it has no connection of its own for them
  // (made before the owner and gone after it, while GLFW's connection is
  // open).
  std::unique_ptr<ToolkitSelections> selections;
  // The program's copies, served by the program (made before the paste
  // source, which asks it for them, and gone after it).
  std::unique_ptr<X11ClipboardOwner> copies;
  std::unique_ptr<X11PasteSource> clipboard;
  bool input_seen = true;
  // Where the pointer is in the window, as its events tell (a move since it
  // last came in), for the buttons pressed there.
  bool pointer_placed = false;
  double pointer_x = 0.0, pointer_y = 0.0;
  bool backends_ready = false;
  bool device_objects_ready = false;
  GLuint font_texture = 0;
  int dropped_drawings = 0;
  // The layout of the last frame drawn (frame_settle.h).
  uint64_t layout = 0;
};

namespace {

WindowShell::State* state_of(GLFWwindow* window) {
  return static_cast<WindowShell::State*>(glfwGetWindowUserPointer(window));
}

void mark_input(GLFWwindow* window) {
  if (auto* s = state_of(window)) s->input_seen = true;
}

void on_key(GLFWwindow* window, int key, int, int action, int mods) {
  auto* s = state_of(window);
  if (s == nullptr) return;
  s->input_seen = true;
  const auto a = action == GLFW_PRESS     ? KeyEventQueue::Action::Press
                 : action == GLFW_REPEAT  ? KeyEventQueue::Action::Repeat
                                          : KeyEventQueue::Action::Release;
  s->keys.key(key, a, mods);
}

void on_char(GLFWwindow* window, unsigned codepoint) {
  auto* s = state_of(window);
  if (s == nullptr) return;
  s->input_seen = true;
  s->keys.character(codepoint);
}

// The pointer, its buttons, the wheel and the window's focus go through the
// input queue too, in their order with the keys; the platform layer's own
// update of the pointer in a frame is overridden by the queue's.
//
// A button carries the place where it went down or up. GLFW gives none
// with it, and tells of no move when the pointer comes back into the
// window where it last moved in it (a pointer warped out and back in one
// step: a tablet, a remote desktop, a program moving it), while the
// pointer's leaving put it out of the window: the place is that of the
// last move seen since the pointer came in, or else the pointer's place
// asked of the server.
void pointer_now(GLFWwindow* window, WindowShell::State& s) {
  glfwGetCursorPos(window, &s.pointer_x, &s.pointer_y);
  s.pointer_placed = true;
}

void on_mouse_button(GLFWwindow* window, int button, int action, int) {
  auto* s = state_of(window);
  if (s == nullptr) return;
  s->input_seen = true;
  if (!s->pointer_placed) pointer_now(window, *s);
  s->keys.mouse_button(button, action == GLFW_PRESS, static_cast<float>(s->pointer_x),
                       static_cast<float>(s->pointer_y));
}

void on_scroll(GLFWwindow* window, double x, double y) {
  auto* s = state_of(window);
  if (s == nullptr) return;
  s->input_seen = true;
  s->keys.scroll(static_cast<float>(x), static_cast<float>(y));
}

void on_focus(GLFWwindow* window, int focused) {
  auto* s = state_of(window);
  if (s == nullptr) return;
  s->input_seen = true;
  s->keys.focus(focused != 0);
}

void on_cursor_enter(GLFWwindow* window, int entered) {
  auto* s = state_of(window);
  if (s == nullptr) return;
  s->input_seen = true;
  ImGui_ImplGlfw_CursorEnterCallback(window, entered);
  if (entered == 0) {
    s->pointer_placed = false;
    s->keys.mouse_leave();
    return;
  }
  // Come in: the pointer is where it is now, moved or not.
  pointer_now(window, *s);
  s->keys.mouse_move(static_cast<float>(s->pointer_x), static_cast<float>(s->pointer_y));
}

void on_cursor_pos(GLFWwindow* window, double x, double y) {
  auto* s = state_of(window);
  if (s == nullptr) return;
  s->input_seen = true;
  s->pointer_x = x;
  s->pointer_y = y;
  s->pointer_placed = true;
  s->keys.mouse_move(static_cast<float>(x), static_cast<float>(y));
}
// Every copy of the program (Ctrl+C and Ctrl+X in a field, the Copy
// buttons) goes to its own clipboard owner, never to GLFW's, which would
// write it into one X request; without a connection of its own for them,
// to the fallback on GLFW's connection, which may refuse a long one: the
// field copied from says so, as for a refused paste.
void put_copy(GLFWwindow* window, std::string_view text) {
  auto* s = state_of(window);
  if (s == nullptr) return;
  if (s->copies != nullptr && s->copies->window() != 0) {
    s->copies->take(text);
    return;
  }
  if (s->selections == nullptr) return;
  if (std::optional<std::string> refused = s->selections->take(text))
    s->paste.copy_refused(std::move(*refused), text);
}

// The program's own copy on the clipboard owned by `owner`, wherever it
// is held.
std::optional<std::string> own_copy(const WindowShell::State& s, unsigned long owner) {
  if (s.copies != nullptr)
    if (std::optional<std::string> text = s.copies->text_if_owner(owner)) return text;
  if (s.selections != nullptr) return s.selections->text_if_owner(owner);
  return std::nullopt;
}

// The toolkit's writer of the clipboard (its user data is the window, as
// the GLFW backend set it).
void put_toolkit_copy(void* user, const char* text) {
  put_copy(static_cast<GLFWwindow*>(user), text != nullptr ? std::string_view(text) : std::string_view());
}

void on_refresh(GLFWwindow* window) { mark_input(window); }
void on_size(GLFWwindow* window, int, int) { mark_input(window); }

std::string glfw_error_text() {
  const char* description = nullptr;
  const int code = glfwGetError(&description);
  if (description != nullptr && *description != '\0') return description;
  return code == GLFW_NO_ERROR ? "unknown error" : "error " + std::to_string(code);
}

// The renderer's device objects and the font atlas's texture. The atlas is
// uploaded as one channel, read back as white with the glyph's coverage as
// alpha, instead of the four-channel copy the renderer would make of it: a
// quarter of the memory and of the upload, which matters to start-up with
// the many font sizes baked. The renderer is handed a one-pixel atlas for
// its own font texture, which it keeps and releases itself.
GLuint make_device_objects_and_font_texture() {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  unsigned char* alpha = nullptr;
  int width = 0, height = 0;
  atlas->GetTexDataAsAlpha8(&alpha, &width, &height);
  if (alpha == nullptr || width <= 0 || height <= 0 || atlas->TexPixelsRGBA32 != nullptr) {
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    return 0;
  }
  auto* white = static_cast<unsigned int*>(ImGui::MemAlloc(sizeof(unsigned int)));
  *white = 0xFFFFFFFFu;
  atlas->TexPixelsRGBA32 = white;
  atlas->TexWidth = 1;
  atlas->TexHeight = 1;
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  atlas->TexWidth = width;
  atlas->TexHeight = height;
  atlas->TexPixelsRGBA32 = nullptr;
  ImGui::MemFree(white);

  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, alpha);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  atlas->SetTexID(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(name)));
  return name;
}

}  // namespace

WindowOptions program_window_options() {
  WindowOptions o;
  o.title = app_title();
  o.app_id = program_name();
  return o;
}

WindowSize opening_window_size(const WindowOptions& options, int room_width, int room_height) {
  auto fit = [](int wanted, int least, int room) { return std::max(room > 0 ? std::min(wanted, room) : wanted, least); };
  return WindowSize{fit(options.width, options.min_width, room_width),
                    fit(options.height, options.min_height, room_height)};
}

namespace {

// The room for the window's inside on the primary monitor: its work area
// (the part no panel or dock takes) less the window's frame. Zero where it
// is not known.
WindowSize room_on_screen(GLFWwindow* window) {
  WindowSize room;
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  if (monitor == nullptr) return room;
  int x = 0, y = 0, width = 0, height = 0;
  glfwGetMonitorWorkarea(monitor, &x, &y, &width, &height);
  if (width <= 0 || height <= 0) return room;
  int left = 0, top = 0, right = 0, bottom = 0;
  if (window != nullptr) glfwGetWindowFrameSize(window, &left, &top, &right, &bottom);
  room.width = std::max(width - std::max(left, 0) - std::max(right, 0), 1);
  room.height = std::max(height - std::max(top, 0) - std::max(bottom, 0), 1);
  return room;
}

}  // namespace

WindowShell::WindowShell(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<WindowShell> WindowShell::open(const WindowOptions& options, std::string& error) {
  FontBake bake;
  if (glfwInit() == GLFW_FALSE) {
    error = glfw_error_text();
    return nullptr;
  }
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  glfwWindowHint(GLFW_SAMPLES, 0);
  // The window is made hidden, at a size that fits the screen's work area;
  // once its frame is known (the window manager tells it for a window not
  // yet shown) the size leaves room for the frame too, and then it shows.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_id.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_id.c_str());
  const WindowSize room = room_on_screen(nullptr);
  const WindowSize first = opening_window_size(options, room.width, room.height);
  GLFWwindow* window = glfwCreateWindow(first.width, first.height, options.title.c_str(), nullptr, nullptr);
  if (window == nullptr) {
    error = glfw_error_text();
    glfwTerminate();
    return nullptr;
  }
  glfwSetWindowSizeLimits(window, options.min_width, options.min_height, GLFW_DONT_CARE, GLFW_DONT_CARE);
  const WindowSize framed = room_on_screen(window);
  const WindowSize size = opening_window_size(options, framed.width, framed.height);
  if (size.width != first.width || size.height != first.height) glfwSetWindowSize(window, size.width, size.height);
  if (options.visible) glfwShowWindow(window);
  // An icon that does not decode is left out.
  if (std::optional<RgbaImage> icon = decode_png_rgba(embedded_icon_png())) {
    GLFWimage image{icon->width, icon->height, icon->pixels.data()};
    glfwSetWindowIcon(window, 1, &image);
  }
  glfwMakeContextCurrent(window);
  glfwSwapInterval(options.vsync ? 1 : 0);

  auto state = std::make_unique<State>();
  state->window = window;
  glfwSetWindowUserPointer(window, state.get());

  IMGUI_CHECKVERSION();
  BakedFonts fonts = bake.take();
  state->font_atlas = std::move(fonts.atlas);
  state->imgui = ImGui::CreateContext(state->font_atlas.get());
  ImGui::SetCurrentContext(state->imgui);
  adopt_math_fonts(state->imgui, std::move(fonts.fonts));
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the program writes no files
  io.LogFilename = nullptr;
  // The cursor of a text field stays lit: a blinking one would need frames
  // while nothing happens.
  io.ConfigInputTextCursorBlink = false;
  ImGui_ImplGlfw_InitForOpenGL(window, false);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  state->backends_ready = true;
  // GLFW has made its window and context, the times it sets an error
  // handler of its own: from now on X errors are recorded, not fatal.
  record_x_errors();
  state->selections = ToolkitSelections::for_window(window);
  state->copies = X11ClipboardOwner::for_window(window);
  io.SetClipboardTextFn = put_toolkit_copy;
  // A paste is read on a thread of its own, which asks for a frame when the
  // text has come; the frame pastes it with a Ctrl+V of its own.
  std::shared_ptr<RepaintGate> paste_gate = state->repaint;
  const State* own = state.get();
  state->clipboard = std::make_unique<X11PasteSource>(
      window, [paste_gate] { paste_gate->request(); },
      [own](unsigned long owner) { return own_copy(*own, owner); });
  X11PasteSource* clipboard = state->clipboard.get();
  KeyEventQueue* keys = &state->keys;
  state->paste.install(io, clipboard, [keys] {
    // The press goes where the user's Ctrl+V was, before the input that
    // came after it (which waited for the read). A V still held from the
    // user's Ctrl+V (a fast clipboard answers before it is let go) is
    // pressed anew all the same.
    keys->tap_first(GLFW_KEY_V, GLFW_MOD_CONTROL);
  });

  glfwSetKeyCallback(window, on_key);
  glfwSetCharCallback(window, on_char);
  glfwSetMouseButtonCallback(window, on_mouse_button);
  glfwSetScrollCallback(window, on_scroll);
  glfwSetWindowFocusCallback(window, on_focus);
  glfwSetCursorEnterCallback(window, on_cursor_enter);
  glfwSetCursorPosCallback(window, on_cursor_pos);
  glfwSetWindowRefreshCallback(window, on_refresh);
  glfwSetFramebufferSizeCallback(window, on_size);
  glfwSetWindowSizeCallback(window, on_size);

  auto shell = std::unique_ptr<WindowShell>(new WindowShell(std::move(state)));
  GuiContext& gui = shell->gui_;
  gui.imgui = shell->state_->imgui;
  std::shared_ptr<RepaintGate> gate = shell->state_->repaint;
  gui.handle = std::make_shared<const GuiHandle>(GuiHandle{[gate] { gate->request(); }});
  std::shared_ptr<TextureRegistry> textures = shell->state_->textures;
  gui.make_texture = [textures](const FigurePixels& pixels, std::string_view) -> std::shared_ptr<GuiTexture> {
    if (!textures->context_alive || !figure_pixels_usable(pixels)) return nullptr;
    const std::vector<uint8_t> premultiplied = premultiply_srgba(pixels.pixels);
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return nullptr;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, name);
    // Figures are drawn smaller than their pixels at most window sizes. With
    // plain bilinear sampling a stroke one or two texels thin (a minus, an
    // underscore, a frame line) falls between the samples and vanishes;
    // trilinear sampling of a mipmap chain averages every texel into the
    // levels it is drawn from, so a thin stroke stays, lighter but visible.
    // The chain averages premultiplied colour, so edges get no dark fringe.
    // Half a level of bias towards the sharper level keeps small text crisp
    // and thin strokes darker on the light card; the coarser level still
    // takes part, so a thin stroke always keeps part of its strength.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, -0.5f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(pixels.width), static_cast<GLsizei>(pixels.height),
                 0, GL_RGBA, GL_UNSIGNED_BYTE, premultiplied.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    if (glGetError() != GL_NO_ERROR) {
      glDeleteTextures(1, &name);
      return nullptr;
    }
    auto texture = std::make_shared<GuiTexture>();
    texture->id = reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(name));
    texture->width = pixels.width;
    texture->height = pixels.height;
    textures->premultiplied.insert(texture->id);
    texture->release = [textures](void* id) {
      textures->premultiplied.erase(id);
      if (!textures->context_alive) return;
      const GLuint n = gl_name(id);
      glDeleteTextures(1, &n);
    };
    return texture;
  };
  GLFWwindow* clip_window = window;
  gui.set_clipboard = [clip_window](std::string_view text) { put_copy(clip_window, text); };
  return shell;
}

WindowShell::~WindowShell() {
  State& s = *state_;
  s.repaint->close();
  ImGui::SetCurrentContext(s.imgui);
  if (s.font_texture != 0) glDeleteTextures(1, &s.font_texture);
  if (s.backends_ready) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
  }
  // Textures still held elsewhere are released with the context.
  s.textures->context_alive = false;
  forget_gui_context(s.imgui);
  ImGui::DestroyContext(s.imgui);
  // The context leaves the atlas it shared locked from its last frame.
  if (s.font_atlas != nullptr) s.font_atlas->Locked = false;
  s.font_atlas.reset();
  // The requests that came meanwhile are answered. The window goes; then a
  // read still going on is given up, and a copy on the clipboard goes to a
  // clipboard manager, if there is one: on the owner's own connection (which
  // may take a while: it is served while it reads), or the fallback's copy on
  // the window's connection.
  if (s.selections != nullptr) s.selections->answer();
  glfwDestroyWindow(s.window);
  s.clipboard.reset();
  s.copies.reset();
  if (s.selections != nullptr) s.selections->hand_over();
  s.selections.reset();
  glfwTerminate();
}

bool WindowShell::should_close() const { return glfwWindowShouldClose(state_->window) != 0; }

size_t WindowShell::texture_count() const { return state_->textures->premultiplied.size(); }

int WindowShell::dropped_drawings() const { return state_->dropped_drawings; }

bool WindowShell::input_pending() const { return state_->keys.pending(); }

size_t WindowShell::copy_transfers() const { return state_->copies != nullptr ? state_->copies->transfers() : 0; }

void WindowShell::frame(const std::function<void()>& update) {
  State& s = *state_;
  // The frame reads the window's connection (GLFW's calls answered by the
  // X server): errors found there are recorded, whatever handler GLFW left.
  record_x_errors();
  // Selection requests read with the events are answered.
  if (s.selections != nullptr) s.selections->answer();
  ImGui::SetCurrentContext(s.imgui);
  if (s.paste.before_frame()) s.input_seen = true;
  if (!s.device_objects_ready) {
    s.font_texture = make_device_objects_and_font_texture();
    s.device_objects_ready = true;
  }
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  // While a paste is read for a field, the input after its Ctrl+V waits:
  // the text goes in first, into the field it was asked for.
  s.keys.apply_frame(ImGui::GetIO(), !s.paste.waiting());
  ImGui::NewFrame();
  update();
  s.dropped_drawings += end_frame_within_index_range();
  ImGui::Render();
  s.layout = frame_layout(*s.imgui);
  int width = 0, height = 0;
  glfwGetFramebufferSize(s.window, &width, &height);
  glViewport(0, 0, width, height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImDrawData* data = ImGui::GetDrawData();
  blend_premultiplied_textures(data, *s.textures);
  ImGui_ImplOpenGL3_RenderDrawData(data);
  glfwSwapBuffers(s.window);
}

void WindowShell::run(const std::function<void()>& update, const std::function<bool()>& busy) {
  State& s = *state_;
  FrameSettle settle;
  while (!should_close()) {
    // Events are read next: their errors are recorded.
    record_x_errors();
    // Input still queued is fed frame after frame without waiting for
    // more; while a paste is read it waits, and the read's end wakes the
    // loop. A window made an icon draws no frames: it waits.
    const bool feeding = s.keys.pending() && !s.paste.waiting() &&
                         glfwGetWindowAttrib(s.window, GLFW_ICONIFIED) == 0;
    if (settle.wants_frame() || feeding) {
      glfwPollEvents();
    } else {
      if (busy())
        glfwWaitEventsTimeout(kBusyFrameSeconds);
      else
        glfwWaitEvents();
      settle.woke();
    }
    // A selection request read with the events (which wakes the loop too)
    // is answered, whether a frame is drawn or not.
    if (s.selections != nullptr) s.selections->answer();
    if (should_close()) break;
    // Every wake-up draws: a worker's repaint request carries no event of
    // its own. Input gets a few more frames to settle.
    if (s.input_seen) {
      s.input_seen = false;
      settle.input();
    }
    if (glfwGetWindowAttrib(s.window, GLFW_ICONIFIED) != 0) {
      settle.stop();
      continue;
    }
    frame(update);
    // Until two frames in a row lay out alike, another is drawn.
    settle.drawn(s.layout);
    // A paste whose text or failure came in the frame settles as input does.
    if (s.input_seen) {
      s.input_seen = false;
      settle.input();
    }
  }
}

void WindowShell::hide() { glfwHideWindow(state_->window); }

int run_window(StartOptions options) {
  std::string error;
  std::unique_ptr<WindowShell> shell = WindowShell::open(program_window_options(), error);
  if (!shell) {
    std::fprintf(stderr, "ZENTHO could not open its window: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<DesktopApp> app = create_app(shell->gui(), std::move(options));
  GuiContext& gui = shell->gui();
  shell->run([&] { app_update(*app, gui); },
             [&] {
               const CapabilityPage* page = app->page();
               return page != nullptr && page->busy;
             });
  // The window leaves the screen as soon as it is asked to close: what
  // follows (the application's end, the hand-over of a copy to a clipboard
  // manager) goes on behind it.
  shell->hide();
  // A computation still running is stopped; its message has nowhere to go.
  shut_down_app(*app);
  app.reset();
  shell.reset();
  // The stopped workers end within moments; the process's static objects
  // and libraries are torn down only after them. One that does not end in
  // time is left to the end of the process without any teardown.
  if (!wait_for_detached_threads(std::chrono::seconds(10))) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}

}  // namespace desktop
