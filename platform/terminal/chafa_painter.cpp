// The one file that sees libchafa (and with it all of glib); the library is
// loaded at run time, so only its declarations are taken from chafa.h.
#include "chafa_painter.h"

#include <chafa.h>
#include <dlfcn.h>

#include <string_view>

namespace pc {

namespace {

ChafaPixelMode PixelMode(PictureKind kind) {
  switch (kind) {
    case PictureKind::Sixels:
      return CHAFA_PIXEL_MODE_SIXELS;
    case PictureKind::Kitty:
      return CHAFA_PIXEL_MODE_KITTY;
    case PictureKind::Iterm2:
      return CHAFA_PIXEL_MODE_ITERM2;
    case PictureKind::Cells:
      break;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

// Kitty keeps every image it was sent; drop the last frame's before the next.
constexpr std::string_view KittyDeleteImages = "\x1b_Ga=d,d=A\x1b\\";

// The library's file, by its soname.
constexpr const char *LibraryName = "libchafa.so.0";

}  // namespace

// The functions used, as the loaded library has them.
struct ChafaPainter::Library {
  void *Handle = nullptr;
  ChafaTermInfo *Info = nullptr;

  decltype(&chafa_set_n_threads) SetThreads = nullptr;
  decltype(&chafa_term_db_get_default) DefaultDatabase = nullptr;
  decltype(&chafa_term_db_get_fallback_info) FallbackInfo = nullptr;
  decltype(&chafa_term_info_unref) UnrefInfo = nullptr;
  decltype(&chafa_canvas_config_new) NewConfig = nullptr;
  decltype(&chafa_canvas_config_unref) UnrefConfig = nullptr;
  decltype(&chafa_canvas_config_set_pixel_mode) SetPixelMode = nullptr;
  decltype(&chafa_canvas_config_set_canvas_mode) SetCanvasMode = nullptr;
  decltype(&chafa_canvas_config_set_geometry) SetGeometry = nullptr;
  decltype(&chafa_canvas_config_set_cell_geometry) SetCellGeometry = nullptr;
  decltype(&chafa_canvas_config_set_dither_mode) SetDitherMode = nullptr;
  decltype(&chafa_canvas_new) NewCanvas = nullptr;
  decltype(&chafa_canvas_unref) UnrefCanvas = nullptr;
  decltype(&chafa_canvas_draw_all_pixels) DrawAllPixels = nullptr;
  decltype(&chafa_canvas_print) Print = nullptr;
  decltype(&g_string_free) FreeString = nullptr;

  ~Library() {
    if (Info != nullptr) {
      UnrefInfo(Info);
    }
    // The library stays loaded: glib keeps state of its own until the end.
  }

  template <typename Function>
  bool Find(Function &function, const char *name) {
    function = reinterpret_cast<Function>(dlsym(Handle, name));
    return function != nullptr;
  }

  bool FindAll() {
    return Find(SetThreads, "chafa_set_n_threads") &&
           Find(DefaultDatabase, "chafa_term_db_get_default") &&
           Find(FallbackInfo, "chafa_term_db_get_fallback_info") &&
           Find(UnrefInfo, "chafa_term_info_unref") && Find(NewConfig, "chafa_canvas_config_new") &&
           Find(UnrefConfig, "chafa_canvas_config_unref") &&
           Find(SetPixelMode, "chafa_canvas_config_set_pixel_mode") &&
           Find(SetCanvasMode, "chafa_canvas_config_set_canvas_mode") &&
           Find(SetGeometry, "chafa_canvas_config_set_geometry") &&
           Find(SetCellGeometry, "chafa_canvas_config_set_cell_geometry") &&
           Find(SetDitherMode, "chafa_canvas_config_set_dither_mode") &&
           Find(NewCanvas, "chafa_canvas_new") && Find(UnrefCanvas, "chafa_canvas_unref") &&
           Find(DrawAllPixels, "chafa_canvas_draw_all_pixels") &&
           Find(Print, "chafa_canvas_print") && Find(FreeString, "g_string_free");
  }
};

std::unique_ptr<ChafaPainter> ChafaPainter::Open(std::string &reason) {
  auto library = std::make_unique<Library>();
  library->Handle = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library->Handle == nullptr) {
    const char *error = dlerror();
    reason = std::string("cannot load ") + LibraryName + (error != nullptr ? ": " : "") +
             (error != nullptr ? error : "");
    return nullptr;
  }
  if (!library->FindAll()) {
    reason = std::string(LibraryName) + " lacks what the picture needs";
    return nullptr;
  }
  // Chafa starts and ends a pool of threads for every canvas it draws; on
  // this thread alone no other thread can take the terminal's signals.
  library->SetThreads(1);
  // The sequences of every protocol: the choice of which is made already.
  library->Info = library->FallbackInfo(library->DefaultDatabase());
  return std::unique_ptr<ChafaPainter>(new ChafaPainter(std::move(library)));
}

ChafaPainter::ChafaPainter(std::unique_ptr<Library> library) : library_(std::move(library)) {}

ChafaPainter::~ChafaPainter() = default;

void ChafaPainter::PaintImage(PictureKind kind, const std::uint8_t *rgb, int width, int height,
                              int columns, int rows, int cellWidth, int cellHeight,
                              std::string &out) {
  Library &chafa = *library_;
  ChafaCanvasConfig *config = chafa.NewConfig();
  chafa.SetPixelMode(config, PixelMode(kind));
  chafa.SetCanvasMode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa.SetGeometry(config, columns, rows);
  chafa.SetCellGeometry(config, cellWidth, cellHeight);
  chafa.SetDitherMode(config, CHAFA_DITHER_MODE_NONE);
  ChafaCanvas *canvas = chafa.NewCanvas(config);
  chafa.UnrefConfig(config);
  chafa.DrawAllPixels(canvas, CHAFA_PIXEL_RGB8, rgb, width, height, width * 3);
  GString *image = chafa.Print(canvas, chafa.Info);
  if (kind == PictureKind::Kitty) {
    out += KittyDeleteImages;
  }
  out.append(image->str, image->len);
  chafa.FreeString(image, TRUE);
  chafa.UnrefCanvas(canvas);
}

}  // namespace pc
