// Finding a prefix by the order of a walk (TFolderChildren::PrefixRuns): on
// a real folder walked in either order, the runs hold every name that starts
// with the prefix, and in the locale's order those alike only in the sort's
// weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "shell/FolderWalk.h"
#include "shell/ShellRoutines.h"
#include "shell_fixtures.h"
#include "support/helpers.h"

using namespace shelltest;
using testsupport::TempDir;

namespace {

struct RunsCase {
  NameOrder order;
  std::wstring prefix;
  std::set<std::wstring> in_runs;  // the names the runs hold
};

std::set<std::wstring> NamesInRuns(IShellFolder* folder, const TFolderChildren& walk, const std::wstring& prefix,
                                   size_t& runs_count) {
  std::vector<TFolderChildren::TRun> runs;
  EXPECT_TRUE(walk.PrefixRuns(false, prefix, runs)) << ui::ToUtf8(prefix);
  runs_count = runs.size();
  std::set<std::wstring> names;
  size_t last_end = 0;
  for (const TFolderChildren::TRun& run : runs) {
    EXPECT_LE(last_end, run.Begin) << ui::ToUtf8(prefix) << ": runs in the group's order, apart";
    EXPECT_LT(run.Begin, run.End) << ui::ToUtf8(prefix);
    EXPECT_LE(run.End, walk.FileCount()) << ui::ToUtf8(prefix);
    for (size_t i = run.Begin; i < run.End && i < walk.FileCount(); ++i)
      names.insert(walk.NameOf(folder, walk.File(i)));
    last_end = run.End;
  }
  return names;
}

TEST(PrefixRuns, HoldTheNamesAPrefixStartsInEitherOrder) {
  TempDir dir(L"pw runs");
  for (const wchar_t* name : {L"a1", L"a2", L"a9", L"a10", L"a19", L"a20", L"a90", L"a100", L"a900", L"b", L"co-op",
                              L"coop", L"coat", L"e1", L"E2", L"\u00e91"})
    dir.MakeFile(name);
  UniquePidl absolute = ParseAbsolute(dir.Path());
  ASSERT_TRUE(absolute);
  ui::ComPtr<IShellFolder> folder = BindFolder(absolute.get());
  ASSERT_TRUE(folder);
  const std::vector<RunsCase> cases = {
      {NameOrder::Locale, L"a1", {L"a1", L"a10", L"a100", L"a19"}},
      {NameOrder::Locale, L"A9", {L"a9", L"a90", L"a900"}},
      {NameOrder::Locale, L"co", {L"co-op", L"coat", L"coop"}},
      {NameOrder::Locale, L"coo", {L"co-op", L"coop"}},       // the hyphen weighs nothing in the sort
      {NameOrder::Locale, L"e", {L"e1", L"E2", L"\u00e91"}},  // nor the accent, first
      {NameOrder::Locale, L"x", {}},
      {NameOrder::Locale, L"b", {L"b"}},
      // The numbers that go on from the prefix's, a run for each length.
      {NameOrder::Logical, L"a1", {L"a1", L"a10", L"a19", L"a100"}},
      {NameOrder::Logical, L"a9", {L"a9", L"a90", L"a900"}},
      {NameOrder::Logical, L"a2", {L"a2", L"a20"}},
      {NameOrder::Logical, L"CO", {L"co-op", L"coat", L"coop"}},
      {NameOrder::Logical, L"coo", {L"coop"}},
      {NameOrder::Logical, L"x", {}},
  };
  for (const NameOrder order : {NameOrder::Locale, NameOrder::Logical}) {
    TFolderChildren walk;
    ASSERT_EQ(walk.Walk(folder.Get(), absolute.get(), 0, true, order), S_OK);
    ASSERT_TRUE(walk.HasSortText());
    for (const RunsCase& c : cases) {
      if (c.order != order) continue;
      size_t runs = 0;
      EXPECT_EQ(NamesInRuns(folder.Get(), walk, c.prefix, runs), c.in_runs)
          << ui::ToUtf8(c.prefix) << (order == NameOrder::Logical ? " (logical)" : " (locale)");
    }
    // Without its sort text a list cannot tell.
    walk.DropKeys();
    std::vector<TFolderChildren::TRun> runs;
    EXPECT_FALSE(walk.PrefixRuns(false, L"a", runs));
  }
}

}  // namespace
