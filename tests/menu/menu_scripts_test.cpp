// Captions in other scripts, through the real menu loop on a fixture folder
// of files named in Greek, Cyrillic, Japanese and Arabic: each is painted
// with glyphs of a face that has its characters (not the boxes of the
// options face or of the menu face), in rows as tall as a Latin caption's;
// a caption no installed face has glyphs for is painted in boxes, in a row
// of the same height.
#include "menu_fixture.h"

#include <map>

#include "menu/CaptionFonts.h"
#include "ui/Theme.h"

using namespace menutest;

namespace {

// A 32-bit memory surface.
class Surface {
 public:
  Surface(int w, int h) : w_(w), h_(h) {
    ui::WindowDC screen(nullptr);
    dc_.reset(CreateCompatibleDC(screen.get()));
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bmp_.reset(CreateDIBSection(dc_.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    old_ = SelectObject(dc_.get(), bmp_.get());
  }
  ~Surface() { SelectObject(dc_.get(), old_); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  HDC dc() const { return dc_.get(); }
  int Width() const { return w_; }
  int Height() const { return h_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_.get(), x, y); }

 private:
  int w_, h_;
  ui::UniqueMemDC dc_;
  ui::UniqueBitmap bmp_;
  HGDIOBJ old_;
};

ui::UniqueFont FontOf(const std::wstring& face, int height) {
  return ui::UniqueFont(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
}

std::wstring MenuFace() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return L"";
  return metrics.lfMenuFont.lfFaceName;
}

// The system's menu face at height.
ui::UniqueFont MenuFontOf(int height) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return {};
  metrics.lfMenuFont.lfHeight = height;
  metrics.lfMenuFont.lfWidth = 0;
  return ui::UniqueFont(CreateFontIndirectW(&metrics.lfMenuFont));
}

std::wstring Lacking(HFONT font, const std::wstring& text) {
  ui::WindowDC screen(nullptr);
  ui::UniqueMemDC dc(CreateCompatibleDC(screen.get()));
  ui::SelectScope selected(dc.get(), font);
  return captionfonts::MissingCharacters(dc.get(), text);
}

// Whether the caption area of a painted row (right of the icon column)
// differs from the runs of text written there, each in its font, on the menu
// colour, as the painter writes an unselected caption.
using Runs = std::vector<std::pair<HFONT, std::wstring>>;
bool CaptionDiffersFrom(const Surface& row, const Runs& runs, int x, int y);
bool CaptionDiffersFrom(const Surface& row, HFONT font, const std::wstring& text, int x, int y) {
  return CaptionDiffersFrom(row, Runs{{font, text}}, x, y);
}
bool CaptionDiffersFrom(const Surface& row, const Runs& runs, int x, int y) {
  const ui::MenuColours colours = ui::MenuColoursFor(ui::CurrentColourScheme());
  Surface written(row.Width(), row.Height());
  ui::UniqueBrush brush(CreateSolidBrush(colours.menu));
  RECT all{0, 0, row.Width(), row.Height()};
  FillRect(written.dc(), &all, brush.get());
  SetTextColor(written.dc(), colours.text);
  SetBkColor(written.dc(), colours.menu);
  SetBkMode(written.dc(), OPAQUE);
  int at = x;
  for (const auto& [font, text] : runs) {
    ui::SelectScope selected(written.dc(), font);
    TextOutW(written.dc(), at, y, text.c_str(), static_cast<int>(text.size()));
    SIZE size{};
    GetTextExtentPoint32W(written.dc(), text.c_str(), static_cast<int>(text.size()), &size);
    at += size.cx;
  }
  for (int j = 0; j < row.Height(); ++j)
    for (int i = x; i < row.Width(); ++i)
      if (row.At(i, j) != written.At(i, j)) return true;
  return false;
}

struct Case {
  const wchar_t* face;  // the options face
  const wchar_t* name;  // a file of the fixture folder, as the menu shows it
};

}  // namespace

class MenuScripts : public MenuEngineTest {
 protected:
  // One item of the open submenu as the menu loop had it painted: its
  // rectangle and its pixels, unselected.
  struct Row {
    RECT rect{};
    std::unique_ptr<Surface> pixels;
  };

  // Opens the tray menu, then the fixture folder's submenu, and keeps each
  // of its items' rows once painted unselected; closes the menu once every
  // caption of wanted has one.
  std::map<std::wstring, Row> OpenAndRead(TFolderItem* folder, const std::vector<std::wstring>& wanted) {
    std::map<std::wstring, Row> rows;
    host_->Window->SetMessageHandler(WM_DRAWITEM, [&](ui::TMessage& m) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
      E().DrawMenuItem(dis);
      ui::TMenuItem* item = host_->M->Items()->Find(static_cast<WORD>(dis->itemID));
      if (item && item->Parent() == folder && !(dis->itemState & ODS_SELECTED)) {
        const RECT& r = dis->rcItem;
        Row& row = rows[item->Caption()];
        row.rect = r;
        row.pixels = std::make_unique<Surface>(r.right - r.left, r.bottom - r.top);
        BitBlt(row.pixels->dc(), 0, 0, r.right - r.left, r.bottom - r.top, dis->hDC, r.left, r.top, SRCCOPY);
      }
      m.Result = TRUE;
    });
    // Keys reach the menu only between the steps, from the menu loop.
    testsupport::TimerScript script({[&] {
                                       testsupport::SendMenuKey(VK_DOWN);  // the folder
                                       return true;
                                     },
                                     [&] {
                                       testsupport::SendMenuKey(VK_RIGHT);  // its submenu
                                       return true;
                                     },
                                     [&] {
                                       testsupport::WaitFor([&] {
                                         for (const std::wstring& name : wanted)
                                           if (!rows.count(name)) return false;
                                         return true;
                                       });
                                       EndMenu();
                                       return true;
                                     }});
    SetCursorPos(1010, 750);
    SetForegroundWindow(host_->Handle());
    host_->M->Popup(40, 40, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, host_->Handle());
    testsupport::WaitFor([&] { return script.Done() && !testsupport::FindOpenPopupMenu(); });
    return rows;
  }
};

TEST_F(MenuScripts, CaptionsAreDrawnWithGlyphsInRowsOfTheLatinHeight) {
  const std::wstring latin = L"Latin names.txt";
  const std::wstring none = L"\uA500\uA501\uA502.txt";  // Vai: no face here has it
  const Case cases[] = {
      {L"MS Sans Serif", L"Ελληνικά έγγραφα.txt"}, {L"MS Sans Serif", L"Русские документы.txt"},
      {L"MS Sans Serif", L"日本語のファイル.txt"}, {L"MS Sans Serif", L"ملفات عربية.txt"},
      {L"Tahoma", L"Ελληνικά έγγραφα.txt"},        {L"Tahoma", L"日本語のファイル.txt"},
  };
  testsupport::TempDir dir(L"pwscripts");
  std::vector<std::wstring> wanted{latin, none};
  dir.MakeFile(latin);
  dir.MakeFile(none);
  for (const Case& c : cases) {
    if (GetFileAttributesW((dir / c.name).c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    dir.MakeFile(c.name);
    wanted.push_back(c.name);
  }
  testsupport::HiddenExtensions shown_extensions(false);

  for (const wchar_t* face : {L"MS Sans Serif", L"Tahoma"}) {
    SCOPED_TRACE(ui::ToUtf8(face));
    host_ = std::make_unique<TestMenuHost>();
    E().Painter().ItemHeight = E().Painter().ComputeItemHeight();
    E().Painter().MaxItems = 30;
    E().CreateOwnerDrawScratch();
    host_->Options.FontName = face;
    host_->MeasuringCanvas().Font.SetName(face);
    TFolderItem* folder = AddFolder(dir.Path());
    E().MakeOwnerDrawn(host_->M->Items());
    const std::map<std::wstring, Row> rows = OpenAndRead(folder, wanted);
    ASSERT_TRUE(rows.count(latin)) << "the Latin caption's row was painted";
    const Row& latin_row = rows.at(latin);
    const int latin_height = latin_row.rect.bottom - latin_row.rect.top;
    const int height = -MulDiv(8, E().Painter().Dpi(), 72);
    ui::UniqueFont options_font = FontOf(face, height), menu_font = MenuFontOf(height);
    const int x = E().Painter().IconColumn + ui::ScaleForDpi(2, E().Painter().Dpi());
    const int y = ui::ScaleForDpi(4, E().Painter().Dpi());

    for (const Case& c : cases) {
      if (std::wstring(c.face) != face) continue;
      SCOPED_TRACE(ui::ToUtf8(c.name));
      auto found = rows.find(c.name);
      ASSERT_NE(found, rows.end()) << "the row was painted";
      const Row& row = found->second;
      EXPECT_EQ(row.rect.bottom - row.rect.top, latin_height);
      const std::wstring lacking = Lacking(options_font.get(), c.name);
      ASSERT_FALSE(lacking.empty()) << "the options face has no glyphs for the script";
      // Not the boxes of the options face, nor of the menu face where it
      // lacks them too.
      EXPECT_TRUE(CaptionDiffersFrom(*row.pixels, options_font.get(), c.name, x, y));
      if (!Lacking(menu_font.get(), c.name).empty())
        EXPECT_TRUE(CaptionDiffersFrom(*row.pixels, menu_font.get(), c.name, x, y)) << "boxes of the menu face";
      // But the glyphs of a face that has them all, at the caption's height.
      ui::WindowDC screen(nullptr);
      ui::UniqueMemDC dc(CreateCompatibleDC(screen.get()));
      const std::wstring chosen = E().Painter().CaptionFonts().FaceFor(dc.get(), face, height, lacking);
      ASSERT_FALSE(chosen.empty()) << "no face was found";
      ui::UniqueFont chosen_font = chosen == MenuFace() ? MenuFontOf(height) : FontOf(chosen, height);
      // Each character in the found face where it has it, else in the
      // options face (a CJK face may lack Latin letters); none in neither.
      const std::wstring name = c.name;
      const std::wstring chosen_lacks = Lacking(chosen_font.get(), name);
      Runs runs;
      for (wchar_t ch : name) {
        HFONT font = chosen_lacks.find(ch) == std::wstring::npos ? chosen_font.get() : options_font.get();
        if (font == options_font.get())
          EXPECT_EQ(lacking.find(ch), std::wstring::npos) << "a character in neither face";
        if (runs.empty() || runs.back().first != font) runs.emplace_back(font, L"");
        runs.back().second += ch;
      }
      EXPECT_FALSE(CaptionDiffersFrom(*row.pixels, runs, x, y)) << "written in " << ui::ToUtf8(chosen);
    }

    // No face has them: the options face's boxes, in a row as tall.
    ASSERT_TRUE(rows.count(none));
    const Row& boxes = rows.at(none);
    EXPECT_EQ(boxes.rect.bottom - boxes.rect.top, latin_height);
    EXPECT_FALSE(Lacking(options_font.get(), none).empty());
    EXPECT_FALSE(CaptionDiffersFrom(*boxes.pixels, options_font.get(), none, x, y)) << "the options face's boxes";

    // The faces were looked for once per script: painting the rows again
    // looks for none.
    const int searches = E().Painter().CaptionFonts().Searches();
    EXPECT_GT(searches, 0);
    EXPECT_EQ(OpenAndRead(folder, wanted).size(), rows.size());
    EXPECT_EQ(E().Painter().CaptionFonts().Searches(), searches);
  }
}
