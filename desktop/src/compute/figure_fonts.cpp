// The figure font database: a fontconfig configuration of the program's own
// DejaVu faces and nothing else, made current before the first render so
// that the SVG rasteriser's text layout reads no system configuration, font
// directory or cache, and writes no cache.
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <span>
#include <string>

#include "desktop/compute/rasterize.h"
#include "desktop/data/embedded.h"

#if !defined(__linux__)
#error "the figure fonts are loaded from memory files (memfd_create), which this system lacks"
#endif

namespace desktop {

namespace {

// Generic families and the family of last resort. Appending "DejaVu Sans"
// weakly to every pattern makes it the face for any family not listed here
// (the rasteriser's own default family included).
constexpr const char* kFontRules = R"(<?xml version="1.0"?>
<fontconfig>
  <alias binding="same"><family>serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <match target="pattern">
    <edit name="family" mode="append_last" binding="weak"><string>DejaVu Sans</string></edit>
  </match>
</fontconfig>
)";

struct EmbeddedFace {
  Face face;
  const char* name;
};
// The figures' style sheet sets the note line and the marker texts in a
// semi-bold monospace: without the bold monospace face they would come out
// in the regular one, whose underscore (0.6 units thick) the window's
// downscaled figure loses.
constexpr std::array<EmbeddedFace, 4> kFigureFaces = {{{Face::Sans, "DejaVuSans.ttf"},
                                                       {Face::Bold, "DejaVuSans-Bold.ttf"},
                                                       {Face::Mono, "DejaVuSansMono.ttf"},
                                                       {Face::MonoBold, "DejaVuSansMono-Bold.ttf"}}};

// An anonymous in-memory file holding the bytes, sealed against change; its
// descriptor stays open for the life of the process, since fontconfig,
// FreeType and HarfBuzz open faces by the file's /proc path whenever they
// need them. -1 on failure.
int memory_file(const char* name, std::span<const unsigned char> bytes) {
  int fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return fd;
}

bool build() {
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return false;
  bool ok = FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontRules), FcTrue) == FcTrue;
  // The system set is built from the configuration's font directories, of
  // which there are none.
  ok = ok && FcConfigBuildFonts(config) == FcTrue;
  std::array<int, kFigureFaces.size()> fds{};
  fds.fill(-1);
  for (size_t i = 0; ok && i < kFigureFaces.size(); ++i) {
    fds[i] = memory_file(kFigureFaces[i].name, embedded_font(kFigureFaces[i].face));
    if (fds[i] < 0) {
      ok = false;
      break;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fds[i]);
    ok = FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())) == FcTrue;
  }
  FcFontSet* app = ok ? FcConfigGetFonts(config, FcSetApplication) : nullptr;
  ok = ok && app != nullptr && app->nfont == static_cast<int>(kFigureFaces.size());
  ok = ok && FcConfigSetCurrent(config) == FcTrue;
  if (!ok) {
    for (int fd : fds)
      if (fd >= 0) close(fd);
    FcConfigDestroy(config);
    return false;
  }
  // The current configuration keeps its own reference; ours, like the
  // descriptors, is kept for the life of the process.
  return true;
}

}  // namespace

bool figure_font_db() {
  static std::atomic<bool> ready{false};
  static std::mutex building;
  if (ready.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> lock(building);
  if (ready.load(std::memory_order_relaxed)) return true;
  if (!build()) return false;
  ready.store(true, std::memory_order_release);
  return true;
}

}  // namespace desktop
