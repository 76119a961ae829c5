#include "saver_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "picture/sharp_scaler.h"
#include "system/visible_text.h"

namespace pc {

namespace {

// The largest picture drawn, however large the window: memory is bounded by
// the picture, never by the size a window reports. A larger window gets it
// in its middle, on black.
constexpr int LargestWidth = 5120;
constexpr int LargestHeight = 3840;

// A request on the window refused (it was destroyed): noted, not Xlib's
// report and end.
bool refused = false;

int OnXError(Display * /*display*/, XErrorEvent * /*error*/) {
  refused = true;
  return 0;
}

[[noreturn]] int OnDisplayLost(Display * /*display*/) {
  std::fputs("landform: the X display went away\n", stderr);
  std::_Exit(1);
}

// Where a mask of 8 bits lies in a 32-bit pixel; -1 for any other mask.
int ByteShift(unsigned long mask) {
  const int shift = std::countr_zero(mask);
  return mask != 0 && (mask >> static_cast<unsigned>(shift)) == 0xFFU && shift % 8 == 0 ? shift
                                                                                        : -1;
}

}  // namespace

struct SaverScreen::Drawing {
  Display *display = nullptr;
  Window window = 0;
  Visual *visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  XImage *image = nullptr;
  std::vector<std::uint32_t> pixels;
  SharpScaler scaler;
  PixelLayout layout;
  WindowColours colours{};
  int windowWidth = 0;
  int windowHeight = 0;
  int left = 0;  // where the scaler's block lies in the window
  int top = 0;
  bool all = true;  // everything to be drawn again
  std::span<const std::uint8_t> video;
  std::span<const Rgb6> dac;

  ~Drawing() {
    if (image != nullptr) {
      image->data = nullptr;  // the pixels are ours
      XDestroyImage(image);
    }
    if (gc != nullptr) {
      XFreeGC(display, gc);
    }
    if (display != nullptr) {
      XCloseDisplay(display);
    }
  }

  // The window's size now; a new block of pixels when it changed.
  void Resize(int width, int height) {
    if (width == windowWidth && height == windowHeight && image != nullptr) {
      return;
    }
    windowWidth = width;
    windowHeight = height;
    const int drawnWidth = std::clamp(width, 1, LargestWidth);
    const int drawnHeight = std::clamp(height, 1, LargestHeight);
    left = std::max(0, (width - drawnWidth) / 2);
    top = std::max(0, (height - drawnHeight) / 2);
    scaler.Resize(drawnWidth, drawnHeight);
    if (image != nullptr) {
      image->data = nullptr;
      XDestroyImage(image);
    }
    pixels.assign(static_cast<std::size_t>(drawnWidth) * static_cast<std::size_t>(drawnHeight), 0);
    image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                         reinterpret_cast<char *>(pixels.data()), static_cast<unsigned>(drawnWidth),
                         static_cast<unsigned>(drawnHeight), 32, drawnWidth * 4);
    if (image != nullptr) {
      image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    }
    all = true;
  }

  [[nodiscard]] PixelTarget Target() {
    return PixelTarget{pixels.data(), scaler.Width(), scaler.Width(), scaler.Height(), layout};
  }

  void Put(const Area &area) const {
    if (image == nullptr || area.Empty()) {
      return;
    }
    XPutImage(display, window, gc, image, area.Left, area.Top, left + area.Left, top + area.Top,
              static_cast<unsigned>(area.Right - area.Left),
              static_cast<unsigned>(area.Bottom - area.Top));
  }

  void DrawAll() {
    if (video.empty() || image == nullptr) {
      return;
    }
    colours = InLayout(PackDac(dac.first<DacEntries>()), layout);
    XSetForeground(display, gc, 0);
    XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(windowWidth),
                   static_cast<unsigned>(windowHeight));
    scaler.DrawBars(Target());
    scaler.Draw(video.data(), colours, scaler.Picture(), Target());
    Put(Area{0, 0, scaler.Width(), scaler.Height()});
    all = false;
  }

  // The rows of a frame that changed, each as the window pixels it reaches.
  void DrawRows(std::span<const RowSpan> rows) {
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
      const RowSpan span = rows[static_cast<std::size_t>(y)];
      if (span.Empty()) {
        continue;
      }
      const Area reached = scaler.Reached(Area{span.Left, y, span.Right, y + 1});
      scaler.Draw(video.data(), colours, reached, Target());
      Put(reached);
    }
  }
};

SaverScreen::SaverScreen(const ScreenOptions &options)
    : fast_(options.Fast), drawing_(std::make_unique<Drawing>()) {}

SaverScreen::~SaverScreen() = default;

bool SaverScreen::Open(unsigned long window, std::string &reason) {
  Drawing &d = *drawing_;
  d.display = XOpenDisplay(nullptr);
  if (d.display == nullptr) {
    reason = "cannot open the X display";
    return false;
  }
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnDisplayLost);
  d.window = window != 0 ? window : DefaultRootWindow(d.display);
  XWindowAttributes attributes{};
  refused = false;
  if (XGetWindowAttributes(d.display, d.window, &attributes) == 0 || refused) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    reason = std::string("there is no window ") + id + " on the display";
    return false;
  }
  d.visual = attributes.visual;
  d.depth = attributes.depth;
  d.layout = PixelLayout{ByteShift(d.visual->red_mask), ByteShift(d.visual->green_mask),
                         ByteShift(d.visual->blue_mask)};
  if (d.visual->c_class != TrueColor || (d.depth != 24 && d.depth != 32) || d.layout.RedShift < 0 ||
      d.layout.GreenShift < 0 || d.layout.BlueShift < 0) {
    reason = "the window to draw into is not of 24-bit colour";
    return false;
  }
  // Its size and exposures only: the keyboard and the pointer stay the
  // screensaver's, and selecting these takes nothing from another client.
  XSelectInput(d.display, d.window, ExposureMask | StructureNotifyMask);
  d.gc = XCreateGC(d.display, d.window, 0, nullptr);
  d.Resize(attributes.width, attributes.height);
  if (d.image == nullptr || d.image->bits_per_pixel != 32) {
    reason = "the display keeps no 32-bit pixels for the window";
    return false;
  }
  XSync(d.display, False);
  if (refused) {
    reason = "the display refused the window to draw into";
    return false;
  }
  return true;
}

FramePace SaverScreen::Pace() const {
  return FramePace{fast_ ? FramePace::Kind::Fast : FramePace::Kind::Paced};
}

void SaverScreen::Present(const Frame &frame) {
  Drawing &d = *drawing_;
  TakeEvents();
  if (frame.Mode != GraphicsMode) {
    return;  // the notice has no place in a screensaver
  }
  d.video = frame.Video;
  d.dac = frame.Dac;
  if (frame.ModeSet || frame.PaletteChanged) {
    d.all = true;
  }
  if (d.all) {
    d.DrawAll();
  } else {
    d.DrawRows(frame.Rows);
  }
  XFlush(d.display);
}

void SaverScreen::TakeEvents() {
  Drawing &d = *drawing_;
  while (XPending(d.display) > 0) {
    XEvent event;
    XNextEvent(d.display, &event);
    switch (event.type) {
      case Expose:
        d.all = true;
        break;
      case ConfigureNotify:
        d.Resize(event.xconfigure.width, event.xconfigure.height);
        break;
      case DestroyNotify:
        refused = true;
        break;
      default:
        break;
    }
  }
  // The window is gone: the screensaver is done with it, and the run ends.
  if (refused) {
    Close(0);
    Exit(0);
  }
  if (d.all) {
    d.DrawAll();
    XFlush(d.display);
  }
}

void SaverScreen::TakeInput() { TakeEvents(); }

void SaverScreen::WaitForInput() {
  WaitForInputUntil(std::chrono::steady_clock::time_point::max());
}

bool SaverScreen::WaitForInputUntil(std::chrono::steady_clock::time_point deadline) {
  TakeEvents();
  const auto now = std::chrono::steady_clock::now();
  if (now >= deadline) {
    return true;
  }
  int timeout = -1;
  if (deadline != std::chrono::steady_clock::time_point::max()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    timeout = static_cast<int>(std::min<long long>(left, 1 << 30));
  }
  // Only the display or a signal (SIGINT as Ctrl-Break) ends it early.
  pollfd watched{ConnectionNumber(drawing_->display), POLLIN, 0};
  static_cast<void>(poll(&watched, 1, timeout));
  TakeEvents();
  return std::chrono::steady_clock::now() >= deadline;
}

void SaverScreen::Close(int /*code*/) {
  if (drawing_->display != nullptr) {
    XFlush(drawing_->display);
  }
}

void SaverScreen::WriteStandardOutput(const char *text, std::size_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
}

void SaverScreen::Exit(int code) {
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace pc
