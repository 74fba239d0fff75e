#pragma once
// Fonts, canvases, icons and bitmaps.
//
// A TCanvas draws on a device context it does not own (a window's, a menu
// item's) or on a memory DC that a TBitmap owns. Its font, pen and brush are
// objects of its own, selected into the DC when drawing needs them and taken
// out again when the canvas goes.

#include <windows.h>

#include <string>

#include "ui/Handles.h"

namespace ui {

// Colours as Windows COLORREFs; system colours through SysColor.
inline COLORREF SysColor(int index) { return GetSysColor(index); }

class TCanvas;

class TFont {
 public:
  TFont();
  const std::wstring& Name() const { return name_; }
  void SetName(const std::wstring& name);
  // Size in points; 0 lets the font mapper choose its default height.
  int Size() const;
  void SetSize(int points);
  // Height in pixels as CreateFont takes it: negative for the character
  // height, positive for the cell height, 0 for the default.
  int Height() const { return height_; }
  void SetHeight(int height);
  bool Bold() const { return bold_; }
  void SetBold(bool bold);
  bool Underline() const { return underline_; }
  void SetUnderline(bool underline);
  COLORREF Color = RGB(0, 0, 0);

  HFONT Handle() const;  // made on demand, owned by the font

 private:
  friend class TCanvas;
  // A changed font gets a new handle; the canvas that has the old one
  // selected gives it back first, so no font is deleted while selected.
  void Changed();
  TCanvas* canvas_ = nullptr;
  std::wstring name_ = L"MS Sans Serif";
  int height_ = -11;
  bool bold_ = false;
  bool underline_ = false;
  mutable UniqueFont handle_;
};

class TCanvas {
 public:
  TCanvas() { Font.canvas_ = this; }
  explicit TCanvas(HDC dc) : dc_(dc) { Font.canvas_ = this; }
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  HDC Handle() const { return dc_; }
  void SetHandle(HDC dc);

  TFont Font;
  COLORREF BrushColor = RGB(255, 255, 255);
  COLORREF PenColor = RGB(0, 0, 0);

  void FillRect(const RECT& r);
  // Outline in the pen colour, filled with the brush colour.
  void Rectangle(int left, int top, int right, int bottom);
  // Text at (x, y) in the font, opaque on the brush colour.
  void TextOut(int x, int y, const std::wstring& text);
  SIZE TextExtent(const std::wstring& text);
  int TextWidth(const std::wstring& text) { return TextExtent(text).cx; }
  int TextHeight(const std::wstring& text) { return TextExtent(text).cy; }
  void Draw(int x, int y, HBITMAP bitmap);
  void DrawIcon(int x, int y, HICON icon);  // DrawIcon: the system's icon size
  void StretchDraw(const RECT& dest, HDC source, int src_width, int src_height);

 private:
  friend class TFont;
  void SelectFont();
  void Restore();
  HDC dc_ = nullptr;
  HGDIOBJ old_font_ = nullptr;
  HFONT selected_font_ = nullptr;
};

class TIcon {
 public:
  TIcon() = default;
  // Takes a copy of the icon; the caller keeps its own handle.
  void Assign(HICON icon);
  // Takes ownership of the icon.
  void Adopt(HICON icon) { handle_.reset(icon); }
  HICON Handle() const { return handle_.get(); }
  bool Empty() const { return !handle_; }
  int Width() const;
  int Height() const;

 private:
  UniqueIcon handle_;
};

// A device-dependent bitmap with a memory DC of its own.
class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int width, int height) { SetSize(width, height); }
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  HBITMAP Handle() const { return bitmap_.get(); }
  // A canvas on the bitmap (selected into the bitmap's memory DC).
  TCanvas& Canvas();

 private:
  int width_ = 0, height_ = 0;
  UniqueBitmap bitmap_;
  UniqueMemDC dc_;
  HGDIOBJ old_bitmap_ = nullptr;
  TCanvas canvas_;
};

}  // namespace ui
