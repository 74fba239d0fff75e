// The links watcher on the links folder beside the executable: a change
// anywhere in the tree below it (a link in a subfolder, a subfolder made or
// renamed, at any depth) raises OnChange, as a change of a link at the top
// does, and the folders watched follow the tree. (A watched folder removed
// stays delete-pending under Wine while its own notification is open, so
// only its contents' going is seen, as for the links folder itself.)
#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "links/LinksWatcher.h"
#include "links/links_fixture.h"
#include "support/helpers.h"

using namespace linkstest;
using namespace testsupport;

namespace {

bool WriteLinkBytes(const std::wstring& file) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, "x", 1, &written, nullptr) && written == 1;
  CloseHandle(h);
  return ok;
}

TEST(LinksWatcher, WatchesTheWholeTreeBelowTheLinksFolder) {
  EmptyLinksFolder();
  const std::wstring links = GetLinksDir();
  auto path = [&](const wchar_t* relative) { return links + L"\\" + relative; };
  const struct {
    const char* name;
    std::function<bool()> change;
    std::vector<std::wstring> watched;  // the subfolders watched afterwards
  } cases[] = {
      {"a subfolder made", [&] { return CreateDirectoryW(path(L"Sub").c_str(), nullptr) != FALSE; }, {L"Sub"}},
      {"a link made in it", [&] { return WriteLinkBytes(path(L"Sub\\a.lnk")); }, {L"Sub"}},
      {"a folder made two levels down",
       [&] { return CreateDirectoryW(path(L"Sub\\Deeper").c_str(), nullptr) != FALSE; },
       {L"Sub", L"Sub\\Deeper"}},
      {"a link made there", [&] { return WriteLinkBytes(path(L"Sub\\Deeper\\b.lnk")); }, {L"Sub", L"Sub\\Deeper"}},
      {"that link renamed",
       [&] { return MoveFileW(path(L"Sub\\Deeper\\b.lnk").c_str(), path(L"Sub\\Deeper\\c.lnk").c_str()) != FALSE; },
       {L"Sub", L"Sub\\Deeper"}},
      {"that link deleted",
       [&] { return DeleteFileW(path(L"Sub\\Deeper\\c.lnk").c_str()) != FALSE; },
       {L"Sub", L"Sub\\Deeper"}},
      {"the subfolder renamed",
       [&] { return MoveFileW(path(L"Sub").c_str(), path(L"Renamed").c_str()) != FALSE; },
       {L"Renamed", L"Renamed\\Deeper"}},
      {"a link at the top", [&] { return WriteLinkBytes(path(L"top.lnk")); }, {L"Renamed", L"Renamed\\Deeper"}},
      {"a link in the renamed folder's folder",
       [&] { return WriteLinkBytes(path(L"Renamed\\Deeper\\d.lnk")); },
       {L"Renamed", L"Renamed\\Deeper"}},
  };
  TLinksWatcher watcher;
  int changes = 0;
  watcher.OnChange = [&] { ++changes; };
  watcher.StartLinksWatcher();
  ASSERT_NE(watcher.LinksWatcher(), nullptr);
  EXPECT_TRUE(watcher.WatchedSubfolders().empty()) << "no subfolder yet";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = changes;
    ASSERT_TRUE(c.change());
    EXPECT_TRUE(WaitFor([&] { return changes > before; })) << "the change is reported";
    std::vector<std::wstring> watched;
    for (const std::wstring& relative : c.watched) watched.push_back(path(relative.c_str()));
    EXPECT_EQ(watcher.WatchedSubfolders(), watched);
    // Whatever else the one change raised has been reported before the next.
    PumpMessages(50);
  }
  EXPECT_TRUE(watcher.StopLinksWatcher());
  EmptyLinksFolder();
}

}  // namespace
