/*
 * Wraps GDI drawing so that fonts are created late and selected objects are put back before they
 * are deleted. A canvas and its font point at each other: drawing text pulls the font's handle
 * into the DC, and changing the font makes the canvas let go of it first. TBitmap lends its canvas
 * a memory DC, which SetSize takes away and the next Canvas call makes again.
 */
#include "ui/Graphics.h"

#include "ui/Window.h"

namespace ui {

TFont::TFont() = default;

void TFont::Changed() {
  if (canvas_) canvas_->Restore();
  handle_.reset();
}

void TFont::SetName(const std::wstring& name) {
  if (name == name_) return;
  name_ = name;
  Changed();
}

// Inverse of SetSize: -11 at 96 DPI gives 8 points. A positive cell height has no point size here
// and gives 0, like the default height.
int TFont::Size() const {
  int dpi = TWinControl::Scale(96);
  return height_ < 0 ? MulDiv(-height_, 72, dpi) : 0;
}

// 8 points at 96 DPI is 10.67 pixels, stored as -11.
void TFont::SetSize(int points) {
  // Points to a character height in pixels at the system DPI.
  int height = points == 0 ? 0 : -MulDiv(points, TWinControl::Scale(96), 72);
  SetHeight(height);
}

void TFont::SetHeight(int height) {
  if (height == height_) return;
  height_ = height;
  Changed();
}

void TFont::SetBold(bool bold) {
  if (bold == bold_) return;
  bold_ = bold;
  Changed();
}

void TFont::SetUnderline(bool underline) {
  if (underline == underline_) return;
  underline_ = underline;
  Changed();
}

// The handle is good only until the next property change; callers must not delete it or keep it.
HFONT TFont::Handle() const {
  if (!handle_) {
    handle_.reset(CreateFontW(height_, 0, 0, 0, bold_ ? FW_BOLD : FW_NORMAL, FALSE, underline_, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                              name_.c_str()));
  }
  return handle_.get();
}

TCanvas::~TCanvas() { Restore(); }

void TCanvas::SetHandle(HDC dc) {
  // Must come before dc_ changes, since the old font belongs to the old DC.
  Restore();
  dc_ = dc;
}

void TCanvas::Restore() {
  if (dc_ && old_font_) SelectObject(dc_, old_font_);
  old_font_ = nullptr;
  // Forgetting the handle matters: Windows may reuse its value for a new font, and SelectFont
  // would then skip selecting it.
  selected_font_ = nullptr;
}

void TCanvas::SelectFont() {
  HFONT font = Font.Handle();
  if (font == selected_font_) return;
  HGDIOBJ old = SelectObject(dc_, font);
  // Only the DC's original font is remembered; later ones are the canvas's own and may be deleted.
  if (!old_font_) old_font_ = old;
  selected_font_ = font;
}

void TCanvas::FillRect(const RECT& r) {
  UniqueBrush brush(CreateSolidBrush(BrushColor));
  ::FillRect(dc_, &r, brush.get());
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  UniqueBrush brush(CreateSolidBrush(BrushColor));
  UniquePen pen(CreatePen(PS_SOLID, 1, PenColor));
  // Declared after the brush and pen, so these scopes end first and deselect both before they are
  // deleted.
  SelectScope b(dc_, brush.get());
  SelectScope p(dc_, pen.get());
  ::Rectangle(dc_, left, top, right, bottom);
}

void TCanvas::TextOut(int x, int y, const std::wstring& text) {
  SelectFont();
  // Colours are plain fields that give no notice of a change, so they are set on each call.
  SetTextColor(dc_, Font.Color);
  SetBkColor(dc_, BrushColor);
  SetBkMode(dc_, OPAQUE);
  ::TextOutW(dc_, x, y, text.c_str(), static_cast<int>(text.size()));
}

SIZE TCanvas::TextExtent(const std::wstring& text) {
  SelectFont();
  SIZE size{};
  GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

void TCanvas::Draw(int x, int y, HBITMAP bitmap) {
  if (!bitmap) return;
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  UniqueMemDC mem(CreateCompatibleDC(dc_));
  // A bitmap can be selected into only one DC at a time, so the caller's must be free.
  SelectScope s(mem.get(), bitmap);
  BitBlt(dc_, x, y, info.bmWidth, info.bmHeight, mem.get(), 0, 0, SRCCOPY);
}

void TCanvas::DrawIcon(int x, int y, HICON icon) {
  if (icon) ::DrawIcon(dc_, x, y, icon);
}

void TCanvas::StretchDraw(const RECT& dest, HDC source, int src_width, int src_height) {
  // Dropped rows and columns are discarded, not blended, when shrinking.
  SetStretchBltMode(dc_, COLORONCOLOR);
  StretchBlt(dc_, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, source, 0, 0, src_width,
             src_height, SRCCOPY);
}

void TIcon::Assign(HICON icon) { handle_.reset(icon ? CopyIcon(icon) : nullptr); }

int TIcon::Width() const {
  ICONINFO info{};
  if (!handle_ || !GetIconInfo(handle_.get(), &info)) return 0;
  BITMAP bm{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
  // GetIconInfo hands out new bitmaps that the caller must delete.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return bm.bmWidth;
}

int TIcon::Height() const {
  ICONINFO info{};
  if (!handle_ || !GetIconInfo(handle_.get(), &info)) return 0;
  BITMAP bm{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
  bool color = info.hbmColor != nullptr;
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  // A monochrome icon has only a mask, with two images stacked: a mask 64 high means an icon 32
  // high.
  return color ? bm.bmHeight : bm.bmHeight / 2;
}

void TBitmap::SetSize(int width, int height) {
  // Teardown runs inside out: font out of the DC, bitmap out of the DC, DC deleted, bitmap
  // replaced. The old picture is lost, and Canvas must be called again before drawing.
  canvas_.SetHandle(nullptr);
  if (dc_ && old_bitmap_) SelectObject(dc_.get(), old_bitmap_);
  old_bitmap_ = nullptr;
  dc_.reset();
  width_ = width, height_ = height;
  WindowDC screen(nullptr);
  // Made from the screen DC because a new memory DC holds a monochrome bitmap and would yield
  // another.
  bitmap_.reset(CreateCompatibleBitmap(screen.get(), width, height));
}

TCanvas& TBitmap::Canvas() {
  if (!dc_) {
    WindowDC screen(nullptr);
    dc_.reset(CreateCompatibleDC(screen.get()));
    old_bitmap_ = SelectObject(dc_.get(), bitmap_.get());
    canvas_.SetHandle(dc_.get());
  }
  return canvas_;
}

}  // namespace ui
