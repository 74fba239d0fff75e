// TShortcutReader: one link object for a series of reads, each read giving
// exactly what GetShortcutInfo gives for the same file.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "shell/ShellRoutines.h"
#include "shell_fixtures.h"
#include "support/helpers.h"

using namespace shelltest;
using testsupport::TempDir;

namespace {

struct Props {
  std::wstring target, arguments, working_dir;
  WORD hot_key = 0;
};

bool WriteLink(const std::wstring& file, const Props& p) {
  ui::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()))))
    return false;
  link->SetPath(p.target.c_str());
  link->SetArguments(p.arguments.c_str());
  link->SetWorkingDirectory(p.working_dir.c_str());
  link->SetHotkey(p.hot_key);
  ui::ComPtr<IPersistFile> persist;
  if (FAILED(link.As(&persist))) return false;
  return SUCCEEDED(persist->Save(file.c_str(), TRUE));
}

void ExpectSame(const TShortcutInfo& got, const TShortcutInfo& want) {
  EXPECT_EQ(got.Target, want.Target) << ui::ToUtf8(got.Target);
  EXPECT_EQ(got.Arguments, want.Arguments);
  EXPECT_EQ(got.WorkingDir, want.WorkingDir);
  EXPECT_EQ(got.HotKey, want.HotKey);
  EXPECT_EQ(got.ShowCmd, want.ShowCmd);
}

// The target as the link object gives it when asked with a find-data record.
std::wstring TargetWithFindData(const std::wstring& file) {
  ui::ComPtr<IShellLinkW> link;
  CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()));
  ui::ComPtr<IPersistFile> persist;
  if (!link || FAILED(link.As(&persist)) || FAILED(persist->Load(file.c_str(), STGM_READ))) return L"<unloadable>";
  wchar_t path[MAX_PATH] = {};
  WIN32_FIND_DATAW data{};
  if (FAILED(link->GetPath(path, MAX_PATH, &data, SLGP_UNCPRIORITY))) return L"<no path>";
  return path;
}

}  // namespace

// Full links, bare links, unreadable files and a target outside the ANSI code
// page, in an order where every kind follows every other: nothing of one file
// may show in the next one's values.
TEST(ShortcutReader, EveryReadEqualsTheSingleReader) {
  TempDir dir(L"reader");
  std::wstring tool = dir.MakeFile(L"tool.exe", "MZ");
  std::wstring plain = dir.MakeFile(L"plain.txt");
  std::wstring unicode = dir.MakeFile(L"\u0416\u0443\u043a \u4e2d.txt");
  std::wstring work = dir.MakeDir(L"Work Dir");
  std::wstring full = dir / L"full.lnk", bare = dir / L"bare.lnk", wide = dir / L"wide.lnk";
  ASSERT_TRUE(WriteLink(full, {tool, L"  -a \"b c\"  ", work, 0x0641}));
  ASSERT_TRUE(WriteLink(bare, {plain}));
  ASSERT_TRUE(WriteLink(wide, {unicode, L"-u", L"", 0x0270}));
  std::string good_bytes;
  {
    HANDLE h = CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    good_bytes.resize(GetFileSize(h, nullptr));
    DWORD got = 0;
    ReadFile(h, good_bytes.data(), static_cast<DWORD>(good_bytes.size()), &got, nullptr);
    CloseHandle(h);
    ASSERT_GT(got, 0x50u);
  }
  std::wstring truncated = dir.MakeFile(L"short.lnk", good_bytes.substr(0, 30));
  std::wstring half = dir.MakeFile(L"half.lnk", good_bytes.substr(0, good_bytes.size() / 2));
  std::wstring junk = dir.MakeFile(L"junk.lnk", "not a shortcut at all, just text");
  std::wstring empty = dir.MakeFile(L"empty.lnk", "");
  std::wstring folder = dir.MakeDir(L"folder.lnk");
  std::wstring missing = dir / L"missing.lnk";

  const std::vector<std::wstring> order = {full,  bare, full,  truncated, full, half,  wide, junk, full,
                                           empty, wide, folder, bare,     full, missing, full, L"", wide,
                                           bare,  full};
  TShortcutReader reader;
  for (size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "read " << i << ": " << ui::ToUtf8(order[i]));
    ExpectSame(reader.Read(order[i]), GetShortcutInfo(order[i]));
  }

  // And the values themselves, so that equal is also right.
  TShortcutInfo info = reader.Read(full);
  EXPECT_TRUE(SameAsciiCase(info.Target, tool)) << ui::ToUtf8(info.Target);
  EXPECT_EQ(info.Arguments, L"-a \"b c\"");
  EXPECT_TRUE(SameAsciiCase(info.WorkingDir, work));
  EXPECT_EQ(info.HotKey, 0x0641);
  info = reader.Read(junk);
  EXPECT_EQ(info.Target, L"");
  EXPECT_EQ(info.Arguments, L"");
  EXPECT_EQ(info.WorkingDir, L"");
  EXPECT_EQ(info.HotKey, 0);
  EXPECT_EQ(info.ShowCmd, 0);
  info = reader.Read(wide);
  EXPECT_TRUE(SameAsciiCase(info.Target, unicode)) << "read exactly: " << ui::ToUtf8(info.Target);
  EXPECT_EQ(info.Arguments, L"-u");
  EXPECT_EQ(info.WorkingDir, L"");
  EXPECT_EQ(info.HotKey, 0x0270);
}

// The readers ask the target without a find-data record; the path is the one
// the link object gives with it.
TEST(ShortcutReader, TargetIsTheOneGivenWithFindData) {
  TempDir dir(L"readerpath");
  std::wstring target = dir.MakeFile(L"some file.dat");
  std::wstring link = dir / L"t.lnk";
  ASSERT_TRUE(WriteLink(link, {target}));
  std::wstring with_data = TargetWithFindData(link);
  EXPECT_TRUE(SameAsciiCase(with_data, target)) << ui::ToUtf8(with_data);
  TShortcutReader reader;
  EXPECT_EQ(reader.Read(link).Target, with_data);
  EXPECT_EQ(GetShortcutTarget(link), with_data);
}

// The target alone, in a row of reads with one object: the path Read gives
// and the link's own identifier list (the target's, as the shell names it);
// nothing for a file that holds no shortcut, and nothing of the file before
// shows through.
TEST(ShortcutReader, ReadTargetGivesThePathAndTheLinksList) {
  TempDir dir(L"readertarget");
  const std::wstring file = dir.MakeFile(L"a file.txt"), folder = dir.MakeDir(L"a folder");
  const std::wstring to_file = dir / L"to file.lnk", to_folder = dir / L"to folder.lnk";
  ASSERT_TRUE(WriteLink(to_file, {file}));
  ASSERT_TRUE(WriteLink(to_folder, {folder}));
  const std::wstring junk = dir.MakeFile(L"junk.lnk", "not a shortcut");
  TShortcutReader reader;
  const struct {
    std::wstring link, target;
  } cases[] = {{to_file, file}, {junk, L""}, {to_folder, folder}, {to_file, file}, {dir / L"gone.lnk", L""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ui::ToUtf8(c.link));
    TShortcutReader::TTarget target = reader.ReadTarget(c.link);
    EXPECT_TRUE(SameAsciiCase(target.Path, c.target)) << ui::ToUtf8(target.Path);
    if (c.target.empty()) {
      EXPECT_FALSE(target.List);
      continue;
    }
    EXPECT_EQ(target.Path, reader.Read(c.link).Target);
    ASSERT_TRUE(target.List);
    wchar_t path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDListW(target.List.get(), path));
    EXPECT_TRUE(SameAsciiCase(path, c.target)) << ui::ToUtf8(path);
  }
}

// A reader initialises COM for its lifetime only: on a thread without COM the
// multithreaded apartment can be entered once the reader has gone.
TEST(ShortcutReader, LeavesCOMOfTheThreadAsItFoundIt) {
  TempDir dir(L"readercom");
  std::wstring target = dir.MakeFile(L"t.txt");
  std::wstring link = dir / L"t.lnk";
  ASSERT_TRUE(WriteLink(link, {target}));
  HRESULT after = E_FAIL;
  std::wstring read;
  std::thread([&] {
    {
      TShortcutReader reader;
      read = reader.Read(link).Target;
      reader.Read(dir / L"missing.lnk");
      reader.Read(link);
    }
    after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(after)) CoUninitialize();
  }).join();
  EXPECT_EQ(after, S_OK) << "the reader left COM initialised";
  EXPECT_TRUE(SameAsciiCase(read, target)) << "a reader works on a thread of its own";
}
