// The version the build configures, as the built Pathwick.exe carries it in
// its version resource and as its About page shows it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "settings/AboutInfo.h"
#include "support/helpers.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

// A missing entry comes back as "<missing>", so the caller's comparison fails with readable text
// instead of reading through a null pointer. The result is a copy and does not depend on the
// block.
std::wstring ResourceString(const std::vector<BYTE>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT chars = 0;
  std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &chars) || !value) return L"<missing>";
  return static_cast<const wchar_t*>(value);
}

// Travels through the LPARAM of EnumChildWindows: the prefix goes in, the matching texts come out
// in enumeration order.
struct LabelSearch {
  std::wstring prefix;
  std::vector<std::wstring> found;
};
BOOL CALLBACK CollectTitle(HWND child, LPARAM lp) {
  auto* search = reinterpret_cast<LabelSearch*>(lp);
  std::wstring text = WindowText(child);
  // Searching backwards from position 0 can match only at the start, so this is a "begins with"
  // test.
  if (text.rfind(search->prefix, 0) == 0) search->found.push_back(text);
  return TRUE;
}

TEST(VersionTest, ResourceAboutPageAndBuildAgree) {
  const std::wstring exe = PathwickExe();
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, block.data()));

  // The configured version, "major.minor[.patch[.tweak]]", its missing parts 0.
  const std::wstring configured = about::Version;
  unsigned parts[4] = {0, 0, 0, 0};
  // swscanf stops at the first part it cannot read and leaves the rest at 0: "1.2" converts two
  // fields and gives 1, 2, 0, 0.
  ASSERT_GE(swscanf(configured.c_str(), L"%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]), 2)
      << ui::ToUtf8(configured);

  // Will point into block, which must stay alive and unchanged while fixed is read.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT bytes = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &bytes));
  ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD ms = MAKELONG(parts[1], parts[0]), ls = MAKELONG(parts[3], parts[2]);
  EXPECT_EQ(fixed->dwFileVersionMS, ms);
  EXPECT_EQ(fixed->dwFileVersionLS, ls);
  EXPECT_EQ(fixed->dwProductVersionMS, ms);
  EXPECT_EQ(fixed->dwProductVersionLS, ls);

  const std::wstring product = ResourceString(block, L"ProductVersion");
  EXPECT_EQ(product, configured);
  EXPECT_EQ(ResourceString(block, L"FileVersion"), std::to_wstring(parts[0]) + L"." + std::to_wstring(parts[1]) + L"." +
                                                       std::to_wstring(parts[2]) + L"." + std::to_wstring(parts[3]));
  EXPECT_EQ(ResourceString(block, L"FileDescription"), L"Pathwick " + product);
  EXPECT_EQ(ResourceString(block, L"ProductName"), L"Pathwick");
  EXPECT_EQ(std::wstring(about::Title), L"Pathwick " + product);

  // The About page of the running program shows that title.
  ChildProcess app(exe, L"/settings");
  HWND form = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (form = app.FindWindowOfClass(L"PathwickForm", true)) != nullptr; }, 15000));
  LabelSearch search{L"Pathwick ", {}};
  EnumChildWindows(form, CollectTitle, reinterpret_cast<LPARAM>(&search));
  // Comparing the whole list also fails on a second label with this prefix.
  EXPECT_EQ(search.found, std::vector<std::wstring>{L"Pathwick " + product});
}

}  // namespace
