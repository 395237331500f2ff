/*
 * Decodes a PNG held in memory with gdk-pixbuf's loader and copies the picture into tightly packed
 * RGBA rows.
 */
#include "desktop/shell/context/icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>

namespace qm::desktop::shell {

namespace {

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Loader = std::unique_ptr<GdkPixbufLoader, Unref>;
using Pixbuf = std::unique_ptr<GdkPixbuf, Unref>;

// Takes over the error and frees it, so the caller must not use it again; null gives the fixed
// text.
std::string take_message(GError* error) {
  std::string message = error != nullptr ? error->message : "the picture does not decode";
  if (error != nullptr) g_error_free(error);
  return message;
}

WindowIcon pixels_of(GdkPixbuf* picture) {
  // The result is a new pixbuf with four channels even where the PNG had no alpha, which the four
  // bytes a pixel below rely on; FALSE makes no colour transparent.
  Pixbuf rgba(gdk_pixbuf_add_alpha(picture, FALSE, 0, 0, 0));
  WindowIcon icon{gdk_pixbuf_get_width(rgba.get()), gdk_pixbuf_get_height(rgba.get()), {}};
  const auto row = static_cast<std::size_t>(icon.width) * 4;
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba.get()));
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
  icon.rgba.reserve(row * static_cast<std::size_t>(icon.height));
  for (int y = 0; y < icon.height; ++y) {
    // Source rows start stride bytes apart, which may exceed the row's own bytes; only width * 4
    // are copied, 128 for a width of 32.
    const auto* start = pixels + static_cast<std::size_t>(y) * stride;
    icon.rgba.insert(icon.rgba.end(), start, start + row);
  }
  return icon;
}

}  // namespace

std::expected<WindowIcon, std::string> decode_window_icon(std::string_view png) {
  GError* error = nullptr;
  Loader loader(gdk_pixbuf_loader_new_with_type("png", &error));
  if (!loader) return std::unexpected(take_message(error));
  const bool written =
      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.data()), png.size(), &error) != FALSE;
  if (!written) {
    // The loader must be closed before its last reference goes; no error is asked for, so the
    // write's own is kept.
    gdk_pixbuf_loader_close(loader.get(), nullptr);
    return std::unexpected(take_message(error));
  }
  if (gdk_pixbuf_loader_close(loader.get(), &error) == FALSE) return std::unexpected(take_message(error));
  // Borrowed from the loader, so the pixels are copied while it is alive.
  GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (picture == nullptr) return std::unexpected(take_message(nullptr));
  return pixels_of(picture);
}

}  // namespace qm::desktop::shell
