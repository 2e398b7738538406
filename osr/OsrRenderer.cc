/*
 * Copies the browser's page and popup pixels into one texture and draws that texture as a quad
 * filling the view. OnPaint uploads the pixels and takes the view size from the page paint, and
 * Render then draws, so nothing appears before the first page paint. The uploads gather a damage
 * box that Render uses up, which lets it repaint only the changed area when the drawable keeps its
 * frame. Popup texels are written over the page's own, so one quad shows both. Spin changes and
 * popup removal force a full redraw.
 */
#include "OsrRenderer.h"

#include <algorithm>

#include "OpenGL/gl.h"

namespace client {

namespace {

// Texture coordinates then positions: row 0 of the page shows at the top.
struct Vertex {
  // The field order and tight packing must match GL_T2F_V3F with stride 0, which Render uses to
  // read the array.
  float tu, tv;
  float x, y, z;
};
// The corners run anticlockwise from the bottom left in clip coordinates, so with identity
// matrices the quad fills the viewport.
const Vertex kVertices[] = {
    {0.0f, 1.0f, -1.0f, -1.0f, 0.0f},
    {1.0f, 1.0f, 1.0f, -1.0f, 0.0f},
    {1.0f, 0.0f, 1.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, -1.0f, 1.0f, 0.0f},
};

// Modulate, as a float parameter.
constexpr float kTextureEnvModulate = 8448.0f;
constexpr GLbitfield kAllAttributes = 0xFFFFF;

// Takes one byte of the colour as 0 to 1: for 0xFF336699 and shift 16 the byte is 0x33, or 51,
// which gives 0.2.
float Channel(cef_color_t color, int shift) {
  return static_cast<float>((color >> shift) & 0xFF) / 255.0f;
}

// Where a box of `size` starting at `start` fits in `room`: never below 0.
int Clamp(int start, int size, int room) {
  // With room 800, a box of 200 at 700 would end at 900 and moves to 600; a box of 900 is larger
  // than the room and starts at 0.
  int placed = std::max(start, 0);
  if (placed + size > room) placed = std::max(room - size, 0);
  return placed;
}

}  // namespace

OsrRenderer::OsrRenderer(const OsrRendererSettings& settings)
    : settings_(settings),
      initialized_(false),
      texture_id_(0),
      view_width_(0),
      view_height_(0),
      spin_x_(0),
      spin_y_(0) {}

OsrRenderer::~OsrRenderer() { Cleanup(); }

void OsrRenderer::Cleanup() {
  if (texture_id_ != 0) glDeleteTextures(1, &texture_id_);
  // Zero marks the texture as gone, so the destructor's call after an explicit Cleanup deletes
  // nothing.
  texture_id_ = 0;
}

void OsrRenderer::Initialize() {
  if (initialized_) return;
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  if (IsTransparent()) {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    glClearColor(Channel(settings_.background_color, 16), Channel(settings_.background_color, 8),
                 Channel(settings_.background_color, 0), 1.0f);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glGenTextures(1, &texture_id_);
  glBindTexture(GL_TEXTURE_2D, texture_id_);
  // Only mipmap level 0 is ever uploaded. The default minifying filter expects the other levels
  // too, and the texture would not be drawn with it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, kTextureEnvModulate);
  initialized_ = true;
}

void OsrRenderer::AddDamage(const CefRect& rect) {
  // An empty rectangle would still stretch the box towards its position.
  if (rect.width <= 0 || rect.height <= 0) return;
  if (damage_.IsEmpty()) {
    damage_ = rect;
    return;
  }
  // The result is the smallest box around both: (0, 0, 10, 10) and (20, 5, 10, 10) give (0, 0, 30,
  // 15). Unchanged pixels in between are merely drawn again.
  const int left = std::min(damage_.x, rect.x);
  const int top = std::min(damage_.y, rect.y);
  const int right = std::max(damage_.x + damage_.width, rect.x + rect.width);
  const int bottom = std::max(damage_.y + damage_.height, rect.y + rect.height);
  damage_ = CefRect(left, top, right - left, bottom - top);
}

bool OsrRenderer::CanRedrawDamageOnly() const {
  // A turned page no longer maps page pixels to the same window pixels, and an outline from the
  // last frame has to be erased wherever it was.
  if (redraw_all_ || damage_.IsEmpty() || spin_x_ != 0 || spin_y_ != 0 ||
      settings_.show_update_rect) {
    return false;
  }
  // A double-buffered drawable's back buffer holds no earlier frame.
  GLboolean double_buffered = GL_TRUE;
  // The variable starts as GL_TRUE, so a query that fails leads to a full redraw.
  glGetBooleanv(GL_DOUBLEBUFFER, &double_buffered);
  return double_buffered == GL_FALSE;
}

void OsrRenderer::Render() {
  if (view_width_ == 0 || view_height_ == 0) return;
  // Outside the changed area the frame already shows what would be drawn:
  // the same gradient under the same texels.
  const bool damage_only = CanRedrawDamageOnly();
  if (damage_only) {
    glEnable(GL_SCISSOR_TEST);
    // OpenGL counts rows from the bottom, the page from the top: in a view 600 high, damage at y
    // 100 with height 50 starts at 450. The scissor also limits glClear below, so the rest of the
    // old frame survives.
    glScissor(damage_.x, view_height_ - damage_.y - damage_.height, damage_.width,
              damage_.height);
  }
  // Reset only after the decision and the scissor box have used the values; uploads from here on
  // belong to the next frame.
  damage_ = CefRect();
  redraw_all_ = false;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(0, 0, view_width_, view_height_);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();

  // Red along the bottom, blue along the top; an opaque page that is not
  // turned covers it whole, so it is drawn only where it shows.
  if (IsTransparent() || spin_x_ != 0 || spin_y_ != 0) DrawBackground();

  // The projection matrix is still current, so the turn applies there. The background is already
  // drawn and stays still behind the page.
  if (spin_x_ != 0) glRotatef(-spin_x_, 1.0f, 0.0f, 0.0f);
  if (spin_y_ != 0) glRotatef(-spin_y_, 0.0f, 1.0f, 0.0f);

  if (IsTransparent()) {
    // The source factor of one treats the page's colours as already multiplied by their alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
  }
  // Texturing is on for the page quad alone; the gradient and the outline are plain colours.
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_id_);
  glInterleavedArrays(GL_T2F_V3F, 0, kVertices);
  glDrawArrays(GL_QUADS, 0, 4);
  glDisable(GL_TEXTURE_2D);
  if (IsTransparent()) glDisable(GL_BLEND);

  if (settings_.show_update_rect && !update_rect_.IsEmpty()) DrawUpdateRect();
  // Left on, the scissor would clip the next full redraw to this frame's box.
  if (damage_only) glDisable(GL_SCISSOR_TEST);
}

void OsrRenderer::DrawBackground() const {
  // The saved state includes the current colour. Without the restore, the modulating texture
  // environment would tint the page with the last colour set here.
  glPushAttrib(kAllAttributes);
  glBegin(GL_QUADS);
  glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
  glVertex2f(-1.0f, -1.0f);
  glVertex2f(1.0f, -1.0f);
  glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
  glVertex2f(1.0f, 1.0f);
  glVertex2f(-1.0f, 1.0f);
  glEnd();
  glPopAttrib();
}

void OsrRenderer::DrawUpdateRect() const {
  const int left = update_rect_.x;
  const int right = update_rect_.x + update_rect_.width;
  const int top = update_rect_.y;
  const int bottom = update_rect_.y + update_rect_.height;
  glPushAttrib(kAllAttributes);
  glMatrixMode(GL_PROJECTION);
  // Attributes do not include the matrices, so the projection is saved separately. Replacing it
  // also takes the page's turn off the outline.
  glPushMatrix();
  glLoadIdentity();
  // The bottom is the view height and the top is 0, so y grows downwards and page pixels can be
  // used as vertices.
  glOrtho(0, view_width_, view_height_, 0, 0, 1);
  glLineWidth(1);
  glColor3f(1.0f, 0.0f, 0.0f);
  glBegin(GL_LINE_STRIP);
  glVertex2i(left + 1, top);
  glVertex2i(right, top);
  glVertex2i(right, bottom - 1);
  glVertex2i(left + 1, bottom - 1);
  glVertex2i(left + 1, top);
  glEnd();
  glPopMatrix();
  glPopAttrib();
}

void OsrRenderer::OnPopupShow(CefRefPtr<CefBrowser> /*browser*/, bool show) {
  // Showing needs no work here, because the position arrives through OnPopupSize.
  if (!show) ClearPopupRects();
}

void OsrRenderer::OnPopupSize(CefRefPtr<CefBrowser> /*browser*/, const CefRect& rect) {
  if (rect.width <= 0 || rect.height <= 0) return;
  // The requested rectangle is kept beside the fitted one, which is moved to fit the view size of
  // the last page paint.
  original_popup_rect_ = rect;
  popup_rect_ = GetPopupRectInWebView(original_popup_rect_);
}

CefRect OsrRenderer::GetPopupRectInWebView(const CefRect& original_rect) const {
  CefRect rc(original_rect);
  rc.x = Clamp(rc.x, rc.width, view_width_);
  rc.y = Clamp(rc.y, rc.height, view_height_);
  return rc;
}

void OsrRenderer::ClearPopupRects() {
  popup_rect_ = CefRect();
  original_popup_rect_ = CefRect();
  redraw_all_ = true;
}

void OsrRenderer::SetSpin(float spinX, float spinY) {
  spin_x_ = spinX;
  spin_y_ = spinY;
  redraw_all_ = true;
}

void OsrRenderer::IncrementSpin(float spinDX, float spinDY) {
  // Subtracted here and negated again in Render, so a positive step increases the angle passed to
  // glRotatef.
  spin_x_ -= spinDX;
  spin_y_ -= spinDY;
  redraw_all_ = true;
}

void OsrRenderer::OnPaint(CefRefPtr<CefBrowser> /*browser*/,
                          CefRenderHandler::PaintElementType type,
                          const std::vector<CefRect>& dirtyRects, const void* buffer, int width,
                          int height) {
  if (!initialized_) Initialize();
  if (IsTransparent()) glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_id_);
  if (type == PET_VIEW) {
    UploadPage(dirtyRects, buffer, width, height);
  } else if (type == PET_POPUP) {
    UploadPopup(buffer, width, height);
  }
  glDisable(GL_TEXTURE_2D);
  if (IsTransparent()) glDisable(GL_BLEND);
}

void OsrRenderer::UploadPage(const std::vector<CefRect>& dirtyRects, const void* buffer,
                             int width, int height) {
  // The old size is kept to tell whether the texture's storage still fits the page.
  const int old_width = view_width_;
  const int old_height = view_height_;
  view_width_ = width;
  view_height_ = height;
  if (settings_.show_update_rect && !dirtyRects.empty()) update_rect_ = dirtyRects[0];
  // Rows in the buffer are a full page wide even when only part of each is copied.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, view_width_);
  const bool whole = old_width != view_width_ || old_height != view_height_ ||
                     (dirtyRects.size() == 1 &&
                      dirtyRects[0] == CefRect(0, 0, view_width_, view_height_));
  // A new size needs new storage, which glTexImage2D allocates. The size starts at 0, so the first
  // page paint with a real size comes this way too.
  if (whole) {
    redraw_all_ = true;
    // Earlier partial uploads leave their skips set, and this upload must start at the first
    // pixel.
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, view_width_, view_height_, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, buffer);
    return;
  }
  for (const CefRect& rect : dirtyRects) {
    // A rectangle outside the page would read past the buffer.
    if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 ||
        rect.x + rect.width > view_width_ || rect.y + rect.height > view_height_) {
      continue;
    }
    // The skips move the start of reading to the rectangle: at (10, 20) in a page 800 wide, that
    // is 20 * 800 + 10 = 16010 pixels into the buffer.
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, rect.x);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, rect.y);
    glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x, rect.y, rect.width, rect.height, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, buffer);
    AddDamage(rect);
  }
}

void OsrRenderer::UploadPopup(const void* buffer, int width, int height) {
  if (popup_rect_.width <= 0 || popup_rect_.height <= 0) return;
  int skip_pixels = 0;
  int x = popup_rect_.x;
  int skip_rows = 0;
  int y = popup_rect_.y;
  // Cuts off what would pass the view's edge: a popup 200 wide at x 700 in a view of 800 uploads
  // 100 columns.
  int w = std::min(width, view_width_ - x);
  int h = std::min(height, view_height_ - y);
  // The page may have shrunk since the popup was placed: nothing fits.
  if (w <= 0 || h <= 0) return;
  // The row length stays the popup's full width, so each clipped row still starts at the right
  // pixel.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, skip_pixels);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, skip_rows);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, buffer);
  AddDamage(CefRect(x, y, w, h));
}

}  // namespace client
