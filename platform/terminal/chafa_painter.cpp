// The one file that sees libchafa (and with it all of glib).
#include "chafa_painter.h"

#include <chafa.h>

#include <cstring>
#include <string_view>

namespace pc {

namespace {

bool Contains(const char *text, std::string_view part) {
  return text != nullptr && std::string_view(text).find(part) != std::string_view::npos;
}

bool StartsWith(const char *text, std::string_view start) {
  return text != nullptr && std::string_view(text).substr(0, start.size()) == start;
}

bool Equals(const char *text, std::string_view other) {
  return text != nullptr && std::string_view(text) == other;
}

ChafaCanvasMode CanvasMode(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::Direct:
      return CHAFA_CANVAS_MODE_TRUECOLOR;
    case ColourDepth::Indexed256:
      return CHAFA_CANVAS_MODE_INDEXED_240;  // leaves out the user-set 16
    case ColourDepth::Indexed16:
      return CHAFA_CANVAS_MODE_INDEXED_16;
    case ColourDepth::Indexed8:
      break;
  }
  return CHAFA_CANVAS_MODE_INDEXED_8;
}

ChafaPixelMode PixelMode(PictureKind kind) {
  switch (kind) {
    case PictureKind::Sixels:
      return CHAFA_PIXEL_MODE_SIXELS;
    case PictureKind::Kitty:
      return CHAFA_PIXEL_MODE_KITTY;
    case PictureKind::Iterm2:
      return CHAFA_PIXEL_MODE_ITERM2;
    case PictureKind::Symbols:
      break;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

std::uint8_t Red(std::int32_t packed) { return static_cast<std::uint8_t>(packed >> 16); }
std::uint8_t Green(std::int32_t packed) { return static_cast<std::uint8_t>(packed >> 8); }
std::uint8_t Blue(std::int32_t packed) { return static_cast<std::uint8_t>(packed); }
std::uint8_t Pen(std::int32_t index) { return static_cast<std::uint8_t>(index); }

// Kitty keeps every image it was sent; drop the last frame's before the next.
constexpr std::string_view KittyDeleteImages = "\x1b_Ga=d,d=A\x1b\\";

}  // namespace

PictureChoice ChoosePicture(const TerminalFeatures &features, const char *term,
                            const char *colorTerm, const char *tmux) {
  PictureChoice choice;
  const bool multiplexer =
      (tmux != nullptr && *tmux != '\0') || StartsWith(term, "tmux") || StartsWith(term, "screen");
  if (!multiplexer) {
    if (features.Kitty) {
      choice.Kind = PictureKind::Kitty;
    } else if (features.Iterm2) {
      choice.Kind = PictureKind::Iterm2;
    } else if (features.Sixels) {
      choice.Kind = PictureKind::Sixels;
    }
  }
  const bool modern = Contains(term, "tmux") || Contains(term, "screen") ||
                      Contains(term, "xterm-256color") || Equals(colorTerm, "truecolor") ||
                      Equals(colorTerm, "24bit");
  if (features.Direct) {
    choice.Depth = ColourDepth::Direct;
  } else if (modern) {
    choice.Depth = ColourDepth::Direct;
    choice.Supplemented = true;
  } else if (features.Indexed256) {
    choice.Depth = ColourDepth::Indexed256;
  } else if (features.Indexed16) {
    choice.Depth = ColourDepth::Indexed16;
  } else {
    choice.Depth = ColourDepth::Indexed8;
  }
  return choice;
}

struct ChafaPainter::Library {
  ChafaTermInfo *Info = nullptr;
  ChafaSymbolMap *Symbols = nullptr;
  ChafaCanvasConfig *CellConfig = nullptr;

  ~Library() {
    if (CellConfig != nullptr) {
      chafa_canvas_config_unref(CellConfig);
    }
    if (Symbols != nullptr) {
      chafa_symbol_map_unref(Symbols);
    }
    if (Info != nullptr) {
      chafa_term_info_unref(Info);
    }
  }
};

ChafaPainter::ChafaPainter(char **environment) : library_(std::make_unique<Library>()) {
  // Chafa starts and ends a pool of threads for every canvas it draws; a
  // frame's few changed cells are drawn faster on this thread alone, and no
  // other thread can then take the terminal's signals.
  chafa_set_n_threads(1);
  ChafaTermDb *database = chafa_term_db_get_default();
  library_->Info = chafa_term_db_detect(database, environment);
  ChafaTermInfo *info = library_->Info;

  TerminalFeatures features;
  features.Kitty = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1);
  features.Iterm2 = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE);
  features.Sixels = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS);
  features.Direct = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT);
  features.Indexed256 = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256);
  features.Indexed16 = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16);

  const auto variable = [environment](const char *name) -> const char * {
    const std::size_t length = std::strlen(name);
    for (char **entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
      if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
        return *entry + length + 1;
      }
    }
    return nullptr;
  };
  choice_ = ChoosePicture(features, variable("TERM"), variable("COLORTERM"), variable("TMUX"));
  // Fills in what the database lacks for this terminal, direct colour
  // included; only the sequences of the chosen depth are ever written.
  ChafaTermInfo *fallback = chafa_term_db_get_fallback_info(database);
  chafa_term_info_supplement(info, fallback);
  chafa_term_info_unref(fallback);

  library_->Symbols = chafa_symbol_map_new();
  // VHALF is the pair of upper and lower half blocks.
  chafa_symbol_map_add_by_tags(library_->Symbols, CHAFA_SYMBOL_TAG_VHALF);
  ChafaCanvasConfig *config = chafa_canvas_config_new();
  chafa_canvas_config_set_symbol_map(config, library_->Symbols);
  chafa_canvas_config_set_canvas_mode(config, CanvasMode(choice_.Depth));
  // Each cell from its own pixels only, so that an unchanged part of the
  // picture gives the same cells frame after frame.
  chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_AVERAGE);
  chafa_canvas_config_set_color_space(config, CHAFA_COLOR_SPACE_RGB);
  library_->CellConfig = config;
}

ChafaPainter::~ChafaPainter() = default;

void ChafaPainter::PaintCells(const std::uint8_t *rgb, int columns, int rows, Cell *cells) {
  chafa_canvas_config_set_geometry(library_->CellConfig, columns, rows);
  ChafaCanvas *canvas = chafa_canvas_new(library_->CellConfig);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb, columns * 8, rows * 8,
                               columns * 8 * 3);
  const bool direct = choice_.Depth == ColourDepth::Direct;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      Cell &cell = cells[row * columns + column];
      cell.Symbol = static_cast<char32_t>(chafa_canvas_get_char_at(canvas, column, row));
      gint foreground = 0;
      gint background = 0;
      if (direct) {
        chafa_canvas_get_colors_at(canvas, column, row, &foreground, &background);
      } else {
        chafa_canvas_get_raw_colors_at(canvas, column, row, &foreground, &background);
      }
      cell.Foreground = foreground;
      cell.Background = background;
    }
  }
  chafa_canvas_unref(canvas);
}

void ChafaPainter::PaintImage(const std::uint8_t *rgb, int width, int height, int columns, int rows,
                              int cellWidth, int cellHeight, std::string &out) {
  ChafaCanvasConfig *config = chafa_canvas_config_new();
  chafa_canvas_config_set_pixel_mode(config, PixelMode(choice_.Kind));
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_geometry(config, columns, rows);
  chafa_canvas_config_set_cell_geometry(config, cellWidth, cellHeight);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  ChafaCanvas *canvas = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb, width, height, width * 3);
  GString *image = chafa_canvas_print(canvas, library_->Info);
  if (choice_.Kind == PictureKind::Kitty) {
    out += KittyDeleteImages;
  }
  out.append(image->str, image->len);
  g_string_free(image, TRUE);
  chafa_canvas_unref(canvas);
}

void ChafaPainter::MoveTo(std::string &out, int column, int row) const {
  gchar sequence[CHAFA_TERM_SEQ_LENGTH_MAX];
  gchar *end = chafa_term_info_emit_cursor_to_pos(
      library_->Info, sequence, static_cast<guint>(column), static_cast<guint>(row));
  out.append(sequence, static_cast<std::size_t>(end - sequence));
}

void ChafaPainter::Colours(std::string &out, std::int32_t foreground,
                           std::int32_t background) const {
  gchar sequence[CHAFA_TERM_SEQ_LENGTH_MAX];
  ChafaTermInfo *info = library_->Info;
  gchar *end = sequence;
  switch (choice_.Depth) {
    case ColourDepth::Direct:
      end = chafa_term_info_emit_set_color_fgbg_direct(
          info, sequence, Red(foreground), Green(foreground), Blue(foreground), Red(background),
          Green(background), Blue(background));
      break;
    case ColourDepth::Indexed256:
      end =
          chafa_term_info_emit_set_color_fgbg_256(info, sequence, Pen(foreground), Pen(background));
      break;
    case ColourDepth::Indexed16:
      end =
          chafa_term_info_emit_set_color_fgbg_16(info, sequence, Pen(foreground), Pen(background));
      break;
    case ColourDepth::Indexed8:
      end = chafa_term_info_emit_set_color_fgbg_8(info, sequence, Pen(foreground), Pen(background));
      break;
  }
  out.append(sequence, static_cast<std::size_t>(end - sequence));
}

void ChafaPainter::Foreground(std::string &out, std::int32_t colour) const {
  gchar sequence[CHAFA_TERM_SEQ_LENGTH_MAX];
  ChafaTermInfo *info = library_->Info;
  gchar *end = sequence;
  switch (choice_.Depth) {
    case ColourDepth::Direct:
      end = chafa_term_info_emit_set_color_fg_direct(info, sequence, Red(colour), Green(colour),
                                                     Blue(colour));
      break;
    case ColourDepth::Indexed256:
      end = chafa_term_info_emit_set_color_fg_256(info, sequence, Pen(colour));
      break;
    case ColourDepth::Indexed16:
      end = chafa_term_info_emit_set_color_fg_16(info, sequence, Pen(colour));
      break;
    case ColourDepth::Indexed8:
      end = chafa_term_info_emit_set_color_fg_8(info, sequence, Pen(colour));
      break;
  }
  out.append(sequence, static_cast<std::size_t>(end - sequence));
}

void ChafaPainter::Background(std::string &out, std::int32_t colour) const {
  gchar sequence[CHAFA_TERM_SEQ_LENGTH_MAX];
  ChafaTermInfo *info = library_->Info;
  gchar *end = sequence;
  switch (choice_.Depth) {
    case ColourDepth::Direct:
      end = chafa_term_info_emit_set_color_bg_direct(info, sequence, Red(colour), Green(colour),
                                                     Blue(colour));
      break;
    case ColourDepth::Indexed256:
      end = chafa_term_info_emit_set_color_bg_256(info, sequence, Pen(colour));
      break;
    case ColourDepth::Indexed16:
      end = chafa_term_info_emit_set_color_bg_16(info, sequence, Pen(colour));
      break;
    case ColourDepth::Indexed8:
      end = chafa_term_info_emit_set_color_bg_8(info, sequence, Pen(colour));
      break;
  }
  out.append(sequence, static_cast<std::size_t>(end - sequence));
}

void ChafaPainter::ResetAttributes(std::string &out) const {
  gchar sequence[CHAFA_TERM_SEQ_LENGTH_MAX];
  gchar *end = chafa_term_info_emit_reset_attributes(library_->Info, sequence);
  out.append(sequence, static_cast<std::size_t>(end - sequence));
}

}  // namespace pc
