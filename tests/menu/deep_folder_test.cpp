// Folders deep in the file system, opened level by level through the real
// engine and the real shell: every level shows its entries while the shell
// can list it, and a folder the shell cannot list (its path too long for the
// shell's MAX_PATH buffers, or gone) shows "Not available" with the system's
// reason, never "Empty...".
#include <functional>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "ui/Errors.h"

using namespace menutest;

namespace {

// The long form of a path, which the file system takes at any length.
std::wstring Long(const std::wstring& path) { return L"\\\\?\\" + path; }

// A chain of levels under a fixture folder, each holding the next level and
// one file, made and removed through long-form paths.
class DeepTree {
 public:
  DeepTree(const std::wstring& root, const std::vector<std::wstring>& names) : names_(names) {
    std::wstring path = root;
    for (size_t i = 0; i < names_.size(); ++i) {
      path += L"\\" + names_[i];
      paths_.push_back(path);
      ok_ = ok_ && CreateDirectoryW(Long(path).c_str(), nullptr);
      ui::UniqueFile file(CreateFileW(Long(path + L"\\" + FileName(static_cast<int>(i) + 1)).c_str(), GENERIC_WRITE, 0,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      ok_ = ok_ && static_cast<bool>(file);
    }
  }
  ~DeepTree() {
    for (size_t i = paths_.size(); i-- > 0;) {
      DeleteFileW(Long(paths_[i] + L"\\" + FileName(static_cast<int>(i) + 1)).c_str());
      RemoveDirectoryW(Long(paths_[i]).c_str());
    }
  }
  DeepTree(const DeepTree&) = delete;
  DeepTree& operator=(const DeepTree&) = delete;

  bool Made() const { return ok_; }
  static std::wstring FileName(int level) { return Numbered(L"entry", level, L".txt"); }
  const std::wstring& Name(int level) const { return names_[level - 1]; }
  const std::wstring& Path(int level) const { return paths_[level - 1]; }
  int Levels() const { return static_cast<int>(paths_.size()); }

 private:
  std::vector<std::wstring> names_, paths_;
  bool ok_ = true;
};

// Where the shell's reach ends: below kListed characters a folder's path is
// listed by the shell; from MAX_PATH - 1 on the shell holds it cut and
// cannot; in between it may or may not.
constexpr size_t kListed = MAX_PATH - 12;

}  // namespace

class DeepFolder : public MenuEngineTest {
 protected:
  void SetUp() override {
    MenuEngineTest::SetUp();
    // A read on a loaded machine fills within the opening all the same.
    E().FolderReads().WaitMs = 20000;
  }
  // The item's submenu, filled as its opening fills it.
  std::vector<std::wstring> Open(ui::TMenuItem* item) {
    E().InitMenuPopup(item->Handle());
    return Captions(item);
  }
};

// Levels opened one after another from a fixture folder: each level within
// the shell's reach shows its subfolder and its file, down to 40 levels; the
// first level past it (a path the shell holds cut at MAX_PATH - 1
// characters) shows "Not available" with the system's text for a name too
// long, and never "Empty...".
TEST_F(DeepFolder, EachLevelShowsItsEntriesAndALevelBeyondTheShellsReachSaysWhy) {
  testsupport::TempDir root(L"pw deep");
  const size_t base = root.Path().size();
  // A second level whose path is length characters long.
  auto second_at = [&](size_t length) {
    const size_t first = 20;
    return std::vector<std::wstring>{std::wstring(first, L'a'), std::wstring(length - base - first - 2, L'b')};
  };
  std::vector<std::wstring> short_names, long_names;
  for (int i = 1; i <= 40; ++i) {
    short_names.push_back(Numbered(L"d", i));
    long_names.push_back(Numbered(L"a folder name of some length ", i));
  }
  enum class End { AllShown, NotAvailable, Either };
  const struct {
    const char* name;
    std::vector<std::wstring> names;
    End end;
  } cases[] = {
      {"short names, 40 levels", short_names, End::AllShown},
      {"long names, 40 levels", long_names, End::NotAvailable},
      {"a level just under MAX_PATH", second_at(MAX_PATH - 4), End::Either},
      {"a level past MAX_PATH", second_at(MAX_PATH + 40), End::NotAvailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeepTree tree(root.Path(), c.names);
    ASSERT_TRUE(tree.Made());
    TShellObjectItem* top = AddFolder(root.Path());
    ASSERT_EQ(Open(top), (std::vector<std::wstring>{tree.Name(1)}));
    ui::TMenuItem* item = top->Item(0);
    int level = 1;
    bool refused = false;
    for (; level <= tree.Levels(); ++level) {
      SCOPED_TRACE(level);
      const size_t length = tree.Path(level).size();
      const std::vector<std::wstring> shown = Open(item);
      ASSERT_NE(shown, std::vector<std::wstring>{L"Empty..."}) << "a folder with entries is never empty";
      refused = shown == std::vector<std::wstring>{L"Not available"};
      if (length >= MAX_PATH - 1) ASSERT_TRUE(refused) << length;
      if (length < kListed) ASSERT_FALSE(refused) << length;
      if (refused) break;
      std::vector<std::wstring> expected = {DeepTree::FileName(level)};
      if (level < tree.Levels()) expected.insert(expected.begin(), tree.Name(level + 1));
      ASSERT_EQ(shown, expected) << ui::ToUtf8(tree.Path(level));
      item = item->Item(0);
    }
    if (c.end == End::AllShown) {
      EXPECT_FALSE(refused);
      EXPECT_EQ(level, tree.Levels() + 1) << "every level showed its entries";
      EXPECT_GT(tree.Path(tree.Levels()).size(), 200u);
    }
    if (c.end == End::NotAvailable) EXPECT_TRUE(refused);
    if (refused) {
      EXPECT_GE(tree.Path(level).size(), kListed);
      EXPECT_EQ(GroupOf(item->Item(0)), ui::SysErrorMessage(ERROR_FILENAME_EXCED_RANGE));
      EXPECT_FALSE(item->Item(0)->Enabled());
      // The item's list names the folder by its whole path, past any cut.
      EXPECT_EQ(FileSystemPathOf(dynamic_cast<TShellObjectItem*>(item)->ItemIdList.get()), tree.Path(level));
    }
    host_->M->Items()->Delete(top->MenuIndex());
  }
}

namespace {

using testsupport::MakeUnixLink;
using testsupport::RemoveUnixLink;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// A folder holding a link to itself, opened level after level: each level
// shows the link and the file, until the system cannot resolve the path (too
// many links in a row) or the path is too long for the shell; that level
// shows "Not available" with the system's reason, never "Empty...".
TEST_F(DeepFolder, AFolderLinkLoopShowsItsEntriesLevelAfterLevelThenSaysWhy) {
  const struct {
    const char* name;
    const wchar_t* link;
  } cases[] = {
      {"a short link name: 40 links in a row", L"self"},
      {"a long link name: the path grows past MAX_PATH", L"a link back to this very folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir loop(L"pw loop");
    loop.MakeFile(L"a.txt");
    if (!MakeUnixLink(loop.Path(), c.link, L".")) GTEST_SKIP() << "no Unix symbolic link can be made here";
    TShellObjectItem* top = AddFolder(loop.Path());
    const std::vector<std::wstring> entries = {c.link, L"a.txt"};
    ASSERT_EQ(Open(top), entries);
    ui::TMenuItem* item = top->Item(0);
    std::wstring path = loop.Path() + L"\\" + c.link;
    int level = 1;
    std::vector<std::wstring> shown;
    for (; level <= 60; ++level, path += std::wstring(L"\\") + c.link) {
      SCOPED_TRACE(level);
      shown = Open(item);
      ASSERT_NE(shown, std::vector<std::wstring>{L"Empty..."}) << "a folder with entries is never empty";
      if (shown == std::vector<std::wstring>{L"Not available"}) break;
      ASSERT_EQ(shown, entries) << path.size();
      item = item->Item(0);
    }
    ASSERT_EQ(shown, std::vector<std::wstring>{L"Not available"});
    const std::wstring hint = GroupOf(item->Item(0));
    if (path.size() >= kListed) {
      EXPECT_EQ(hint, ui::SysErrorMessage(ERROR_FILENAME_EXCED_RANGE)) << path.size();
    } else {
      // Linux follows 40 links in a row at most.
      EXPECT_EQ(level, 40);
      EXPECT_EQ(hint, ui::SysErrorMessage(ERROR_CANT_RESOLVE_FILENAME));
    }
    EXPECT_GE(level, 8);
    host_->M->Items()->Delete(top->MenuIndex());
    EXPECT_TRUE(RemoveUnixLink(loop.Path(), c.link));
    EXPECT_TRUE(Exists(loop / L"a.txt")) << "the link goes, not what it points at";
  }
}

// A folder gone since its item bound it: "Not available" with the system's
// reason, not "Empty...".
TEST_F(DeepFolder, AFolderGoneSinceItsItemWasMadeIsNotAvailable) {
  testsupport::TempDir root(L"pw deep gone");
  const std::wstring gone = root.MakeDir(L"Gone");
  root.MakeFile(L"Gone\\a.txt");
  TShellObjectItem* top = AddFolder(root.Path());
  ASSERT_EQ(Open(top), (std::vector<std::wstring>{L"Gone"}));
  ASSERT_TRUE(DeleteFileW((gone + L"\\a.txt").c_str()));
  ASSERT_TRUE(RemoveDirectoryW(gone.c_str()));
  ui::TMenuItem* item = top->Item(0);
  EXPECT_EQ(Open(item), std::vector<std::wstring>{L"Not available"});
  EXPECT_EQ(GroupOf(item->Item(0)), ui::SysErrorMessage(ERROR_PATH_NOT_FOUND));
}
