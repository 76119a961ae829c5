// The one file that sees libchafa (and with it all of glib).
#include "chafa_painter.h"

#include <chafa.h>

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

}  // namespace

struct ChafaPainter::Library {
  ChafaTermInfo *Info = nullptr;

  ~Library() {
    if (Info != nullptr) {
      chafa_term_info_unref(Info);
    }
  }
};

ChafaPainter::ChafaPainter(char **environment) : library_(std::make_unique<Library>()) {
  // Chafa starts and ends a pool of threads for every canvas it draws; on
  // this thread alone no other thread can take the terminal's signals.
  chafa_set_n_threads(1);
  ChafaTermDb *database = chafa_term_db_get_default();
  library_->Info = chafa_term_db_detect(database, environment);
  ChafaTermInfo *info = library_->Info;
  graphics_.Kitty = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1);
  graphics_.Iterm2 = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE);
  graphics_.Sixels = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS);
}

ChafaPainter::~ChafaPainter() = default;

void ChafaPainter::PaintImage(PictureKind kind, const std::uint8_t *rgb, int width, int height,
                              int columns, int rows, int cellWidth, int cellHeight,
                              std::string &out) {
  ChafaCanvasConfig *config = chafa_canvas_config_new();
  chafa_canvas_config_set_pixel_mode(config, PixelMode(kind));
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_geometry(config, columns, rows);
  chafa_canvas_config_set_cell_geometry(config, cellWidth, cellHeight);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  ChafaCanvas *canvas = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb, width, height, width * 3);
  GString *image = chafa_canvas_print(canvas, library_->Info);
  if (kind == PictureKind::Kitty) {
    out += KittyDeleteImages;
  }
  out.append(image->str, image->len);
  g_string_free(image, TRUE);
  chafa_canvas_unref(canvas);
}

}  // namespace pc
