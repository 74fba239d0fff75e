// Shortcut files through the shell link object, hot key texts and the small
// file helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

#include "shell/MathRoutines.h"
#include "shell/ShellRoutines.h"
#include "shell_fixtures.h"
#include "support/helpers.h"

using namespace shelltest;
using testsupport::ReadFileBytes;
using testsupport::TempDir;

namespace {

// Filled by position in braces, so the member order is part of every call. Trailing members left
// out take the defaults here, which stand for no hot key and a normal window.
struct LinkProps {
  std::wstring target, arguments, working_dir;
  // The low byte is the virtual key and the high byte holds the modifiers: Shift 1, Ctrl 2, Alt 4.
  // 0x0641 is thus 0x41 (A) with 2 + 4, Ctrl and Alt.
  WORD hot_key = 0;
  int show_cmd = SW_SHOWNORMAL;
};

// Writes a shortcut with the shell link object directly.
void WriteLink(const std::wstring& file, const LinkProps& p) {
  ui::ComPtr<IShellLinkW> link;
  // A failed ASSERT returns from this helper alone, which is why it is void. The calling test is
  // marked failed but carries on with its next statement.
  ASSERT_HRESULT_SUCCEEDED(
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf())));
  link->SetPath(p.target.c_str());
  link->SetArguments(p.arguments.c_str());
  link->SetWorkingDirectory(p.working_dir.c_str());
  link->SetHotkey(p.hot_key);
  link->SetShowCmd(p.show_cmd);
  ui::ComPtr<IPersistFile> persist;
  ASSERT_HRESULT_SUCCEEDED(link.As(&persist));
  ASSERT_HRESULT_SUCCEEDED(persist->Save(file.c_str(), TRUE));
}

// The show command field of a shortcut file's header (offset 0x3C).
int ShowCmdWritten(const std::wstring& file) {
  std::string b = ReadFileBytes(file);
  // The field takes four bytes, 0x3C to 0x3F, so a file shorter than 0x40 cannot hold it and gives
  // -1, which is no show command the tests write.
  if (b.size() < 0x40) return -1;
  // Little-endian, low two bytes only: 03 00 gives 3. The casts keep a byte of 0x80 or more from
  // being sign-extended into the result.
  return static_cast<unsigned char>(b[0x3C]) | static_cast<unsigned char>(b[0x3D]) << 8;
}

// What the platform's link object itself reads back for the show command.
int PlatformShowCmd(const std::wstring& file) {
  ui::ComPtr<IShellLinkW> link;
  CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()));
  ui::ComPtr<IPersistFile> persist;
  link.As(&persist);
  persist->Load(file.c_str(), STGM_READ);
  // Stays -1 if GetShowCmd writes nothing, so that a missing value is not taken for a real one.
  int cmd = -1;
  link->GetShowCmd(&cmd);
  return cmd;
}

}  // namespace

TEST(ShortcutReaders, ReadEveryPropertyTrimmed) {
  TempDir dir(L"links");
  std::wstring target = dir.MakeFile(L"tool.exe", "MZ");
  std::wstring work = dir.MakeDir(L"Work Dir");
  std::wstring link = dir / L"full.lnk";
  // The blanks around the arguments are there to be trimmed, while those between -a and the quoted
  // text and inside the quotes must survive. Each property differs from its default, so a reader
  // that returned defaults would be noticed.
  WriteLink(link, {target, L"  -a \"b c\"   ", work, 0x0641, SW_SHOWMAXIMIZED});

  // Paths are compared without regard to ASCII case, so a link object that spells the same path in
  // another case does not fail the test.
  EXPECT_TRUE(SameAsciiCase(GetShortcutTarget(link), target)) << ui::ToUtf8(GetShortcutTarget(link));
  EXPECT_EQ(GetShortcutArguments(link), L"-a \"b c\"");
  EXPECT_TRUE(SameAsciiCase(GetShortcutWorkingDir(link), work));
  EXPECT_EQ(GetShortcutHotKey(link), 0x0641);
  EXPECT_EQ(HotKeyToText(GetShortcutHotKey(link)), L"Ctrl+Alt+A");

  // The show command reaches the file; what comes back is what the platform's
  // link object reads (Windows: 3; Wine 8 does not read the field and says 1).
  EXPECT_EQ(ShowCmdWritten(link), SW_SHOWMAXIMIZED);
  const int platform = PlatformShowCmd(link);
  EXPECT_EQ(GetShortcutShowCmd(link), platform);
  if (!RunningUnderWine()) {
    EXPECT_EQ(platform, SW_SHOWMAXIMIZED);
  }

  // The combined reader must agree with the single ones, field by field, for the same file.
  TShortcutInfo info = GetShortcutInfo(link);
  EXPECT_EQ(info.Target, GetShortcutTarget(link));
  EXPECT_EQ(info.Arguments, GetShortcutArguments(link));
  EXPECT_EQ(info.WorkingDir, GetShortcutWorkingDir(link));
  EXPECT_EQ(info.HotKey, 0x0641);
  EXPECT_EQ(info.ShowCmd, platform);
}

TEST(ShortcutReaders, EmptyPropertiesReadAsEmptyNotBlanks) {
  TempDir dir(L"links");
  std::wstring target = dir.MakeFile(L"plain.txt");
  std::wstring link = dir / L"bare.lnk";
  WriteLink(link, {target, L"", L"", 0, SW_SHOWNORMAL});
  EXPECT_EQ(GetShortcutArguments(link), L"");
  EXPECT_EQ(GetShortcutWorkingDir(link), L"");
  EXPECT_EQ(GetShortcutHotKey(link), 0);
  EXPECT_EQ(GetShortcutShowCmd(link), SW_SHOWNORMAL);
}

// A file that is no shortcut has no properties: the readers give empty text
// and 0 (not the values of an empty link object, whose show command is 1).
TEST(ShortcutReaders, UnreadableFilesGiveEmptyAndZero) {
  TempDir dir(L"badlinks");
  std::wstring good = dir / L"good.lnk";
  // Serves as the source of bytes for the truncated case below. Its properties are all set, so
  // anything salvaged from the cut file would differ from the expected empty values.
  WriteLink(good, {dir.MakeFile(L"t.txt"), L"-x", dir.Path(), 0x0241, SW_SHOWMINNOACTIVE});
  std::string good_bytes = ReadFileBytes(good);
  // Makes sure there is more than the 0x4C-byte header, so that the cut at 30 bytes really falls
  // inside the header of a complete link.
  ASSERT_GT(good_bytes.size(), 0x50u);
  std::string random;
  // A fixed arithmetic sequence, so each run sees the same bytes. It starts 13, 151, 38, which
  // does not match the 0x4C that opens a link header.
  for (int i = 0; i < 700; ++i) random.push_back(static_cast<char>((i * 7919 + 13) % 251));
  struct Case {
    const char* what;
    std::wstring path;
  } cases[] = {
      {"missing", dir / L"missing.lnk"},
      {"missing folder", dir / L"nowhere\\x.lnk"},
      {"empty", dir.MakeFile(L"empty.lnk", "")},
      {"truncated header", dir.MakeFile(L"short.lnk", good_bytes.substr(0, 30))},
      {"random bytes", dir.MakeFile(L"random.lnk", random)},
      {"a folder", dir.MakeDir(L"folder.lnk")},
      {"empty path", L""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An exception out of any reader is recorded as a failure of this case, and the loop goes on
    // to the next one.
    EXPECT_NO_THROW({
      EXPECT_EQ(GetShortcutTarget(c.path), L"");
      EXPECT_EQ(GetShortcutArguments(c.path), L"");
      EXPECT_EQ(GetShortcutWorkingDir(c.path), L"");
      EXPECT_EQ(GetShortcutHotKey(c.path), 0);
      EXPECT_EQ(GetShortcutShowCmd(c.path), 0);
      TShortcutInfo info = GetShortcutInfo(c.path);
      EXPECT_EQ(info.Target, L"");
      EXPECT_EQ(info.HotKey, 0);
      EXPECT_EQ(info.ShowCmd, 0);
    });
  }
}

TEST(CreateShortcut, WritesTargetAndDescriptionOnly) {
  TempDir dir(L"create");
  const std::wstring unicode = L"\u0416\u0443\u043a \u4e2d.txt";
  std::wstring target = dir.MakeFile(unicode);
  // RemoveFileExt drops the folder as well as the extension, so the link lands in the test folder
  // under the target's bare name with .lnk added.
  std::wstring link = dir / (RemoveFileExt(target) + L".lnk");
  CreateShortcut(target, link, L"A description");
  ASSERT_NE(GetFileAttributesW(link.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(SameAsciiCase(GetShortcutTarget(link), target))
      << "a Unicode target round-trips: " << ui::ToUtf8(GetShortcutTarget(link));
  EXPECT_EQ(GetShortcutWorkingDir(link), L"");
  EXPECT_EQ(GetShortcutArguments(link), L"");
  EXPECT_EQ(GetShortcutHotKey(link), 0);

  // The description is read with a link object of the test's own, as the shortcut readers used
  // above return no description.
  ui::ComPtr<IShellLinkW> sl;
  CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(sl.GetAddressOf()));
  ui::ComPtr<IPersistFile> persist;
  sl.As(&persist);
  ASSERT_HRESULT_SUCCEEDED(persist->Load(link.c_str(), STGM_READ));
  wchar_t desc[MAX_PATH] = {};
  sl->GetDescription(desc, MAX_PATH);
  EXPECT_EQ(std::wstring(desc), L"A description");

  // The link file and its target resolve through the shell as well.
  ui::ComPtr<IShellFolder> folder;
  // Both the .lnk file and the file it points to must parse into an identifier list; the folder
  // pointer is reused for the second call.
  EXPECT_TRUE(PathToItemIdList(link, folder));
  EXPECT_TRUE(PathToItemIdList(target, folder));

  // Into a folder that does not exist: nothing written, no error.
  EXPECT_NO_THROW(CreateShortcut(target, dir / L"nowhere\\x.lnk", L""));
  EXPECT_EQ(GetFileAttributesW((dir / L"nowhere\\x.lnk").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Every routine leaves the thread's COM as it found it: on a thread without
// COM, the multithreaded apartment can still be entered afterwards (it could
// not if a single-threaded one were left behind).
TEST(ShortcutRoutines, LeaveCOMOfTheThreadAsTheyFoundIt) {
  TempDir dir(L"com");
  std::wstring target = dir.MakeFile(L"t.txt");
  std::wstring link = dir / L"t.lnk";
  // Failure values to begin with, so a probe that never ran cannot pass for S_OK.
  HRESULT after_create = E_FAIL, after_read = E_FAIL;
  std::wstring read_target;
  // A new thread starts without COM, whatever the test's main thread has set up. The results are
  // checked after the join, when the thread has finished writing them.
  std::thread([&] {
    CreateShortcut(target, link, L"");
    // S_OK means this is the thread's first initialisation. A leftover multithreaded one would
    // give S_FALSE and a leftover single-threaded one RPC_E_CHANGED_MODE, so comparing with S_OK
    // catches both.
    after_create = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Balances the probe itself; without it the readers below would start on a thread that already
    // has COM.
    if (SUCCEEDED(after_create)) CoUninitialize();
    read_target = GetShortcutTarget(link);
    GetShortcutInfo(link);
    GetShortcutHotKey(link);
    after_read = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(after_read)) CoUninitialize();
  }).join();
  EXPECT_EQ(after_create, S_OK) << "CreateShortcut left COM initialised";
  EXPECT_EQ(after_read, S_OK) << "a reader left COM initialised";
  EXPECT_TRUE(SameAsciiCase(read_target, target)) << "the readers work on a thread of their own";
}

// Modifiers are written in the order Shift, Ctrl, Alt: 0x0760 is 1 + 2 + 4 with numpad 0, hence
// "Shift+Ctrl+Alt+0". The bit 0x08 adds no text, so 0x0809 is plain "Tab". Without a nameable key
// the whole text is empty, modifiers included, as 0x0700 shows.
TEST(HotKeyToText, NamesKeysAndModifiers) {
  struct Case {
    WORD key;
    std::wstring text;
  } cases[] = {
      {0x0000, L""},          {0x0641, L"Ctrl+Alt+A"}, {0x0070, L"F1"},       {0x0087, L"F24"},
      {0x0108, L"Shift+BkSp"}, {0x0809, L"Tab"},        {0x020D, L"Ctrl+Enter"}, {0x001B, L"Esc"},
      {0x0020, L"Space"},     {0x0021, L"PgUp"},       {0x0022, L"PgDn"},     {0x0023, L"End"},
      {0x0024, L"Home"},      {0x0025, L"Left"},       {0x0026, L"Up"},       {0x0027, L"Right"},
      {0x0028, L"Down"},      {0x002D, L"Ins"},        {0x042E, L"Alt+Del"},  {0x0030, L"0"},
      {0x0139, L"Shift+9"},   {0x005A, L"Z"},          {0x0760, L"Shift+Ctrl+Alt+0"},
      {0x0069, L"9"},         {0x0700, L""},           {0x0714, L""},  // Caps Lock: a longer name
      {0x0F5B, L""},          // the Windows key: a longer name
  };
  for (auto& c : cases) EXPECT_EQ(HotKeyToText(c.key), c.text) << std::hex << c.key;
}

TEST(HotKeyToText, OtherKeysTakeTheLayoutsOneCharacterName) {
  // VK_OEM_PERIOD and VK_OEM_COMMA have one-character names on every layout
  // that has the keys; a missing name gives the empty text.
  for (WORD vk : {0xBE, 0xBC}) {
    // The character depends on the keyboard layout, so the test takes the plain name as given and
    // checks only its length and how Ctrl is put before it.
    std::wstring plain = HotKeyToText(vk);
    std::wstring with = HotKeyToText(static_cast<WORD>(0x0200 | vk));
    if (plain.empty()) {
      EXPECT_EQ(with, L"");
    } else {
      EXPECT_EQ(plain.size(), 1u);
      EXPECT_EQ(with, L"Ctrl+" + plain);
    }
  }
}

TEST(ShowCmdToText, NamesThreeShowCommands) {
  EXPECT_EQ(ShowCmdToText(1), L"Normal window");
  EXPECT_EQ(ShowCmdToText(3), L"Maximized");
  EXPECT_EQ(ShowCmdToText(7), L"Minimized");
  // The neighbouring minimised commands, 2 and 6, have no text either; 7 alone reads as
  // "Minimized".
  for (int other : {0, 2, 4, 5, 6, 8, -1}) EXPECT_EQ(ShowCmdToText(other), L"") << other;
}

TEST(RemoveFileExt, DropsFolderAndLastExtension) {
  // The folder part ends at the last backslash or at a drive colon, and the extension starts at
  // the last dot after it. So the dot in "dir.d" is left out of account, "C:name.txt" gives
  // "name", and ".profile" is all extension and gives nothing.
  struct Case {
    std::wstring path, name;
  } cases[] = {
      {L"C:\\Links\\Notepad.lnk", L"Notepad"},
      {L"C:\\dl\\archive.tar.gz", L"archive.tar"},
      {L".profile", L""},
      {L"C:\\x\\.profile", L""},
      {L"plain", L"plain"},
      {L"C:name.txt", L"name"},
      {L"C:\\dir.d\\noext", L"noext"},
      {L"C:\\Links\\", L""},
      {L"", L""},
      {L"\u0416\u0443\u043a.lnk", L"\u0416\u0443\u043a"},
  };
  for (auto& c : cases) EXPECT_EQ(RemoveFileExt(c.path), c.name) << ui::ToUtf8(c.path);
}

TEST(AddBackslash, EndsInExactlyOne) {
  EXPECT_EQ(AddBackslash(L"C:\\Links"), L"C:\\Links\\");
  EXPECT_EQ(AddBackslash(L"C:\\Links\\"), L"C:\\Links\\");
  // A bare drive gets its backslash too: "C:" means the current folder of that drive, "C:\" its
  // root.
  EXPECT_EQ(AddBackslash(L"C:"), L"C:\\");
}

TEST(MathRoutines, MaxAndMin) {
  struct Case {
    int32_t a, b, max, min;
  } cases[] = {{-1, 0, 0, -1}, {0, -1, 0, -1}, {5, 5, 5, 5}, {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN}};
  for (auto& c : cases) {
    EXPECT_EQ(Max(c.a, c.b), c.max) << c.a << "," << c.b;
    EXPECT_EQ(Min(c.a, c.b), c.min) << c.a << "," << c.b;
  }
}

TEST(ListFiles, AttributeFlagsChooseWhatIsListed) {
  TempDir dir(L"list");
  dir.MakeFile(L"plain.lnk");
  dir.MakeFile(L"hidden.lnk", "x", FILE_ATTRIBUTE_HIDDEN);
  dir.MakeFile(L"system.lnk", "x", FILE_ATTRIBUTE_SYSTEM);
  dir.MakeFile(L"both.lnk", "x", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  dir.MakeFile(L"readonly.lnk", "x", FILE_ATTRIBUTE_READONLY);
  dir.MakeFile(L"archive.lnk", "x", FILE_ATTRIBUTE_ARCHIVE);
  dir.MakeFile(L".dotted.lnk");
  dir.MakeFile(L"other.txt");
  dir.MakeDir(L"folder.lnk");
  // Read-only and archive files are listed even with their flags off, so those two flags change
  // nothing in the cases below. The dotted file, the other extension and the folder named like a
  // link are expected in no case.
  const std::set<std::wstring> base{L"plain.lnk", L"readonly.lnk", L"archive.lnk"};
  auto with = [&](std::initializer_list<const wchar_t*> more) {
    auto s = base;
    for (auto* m : more) s.insert(m);
    return s;
  };
  struct Case {
    bool ro, hidden, system, archive;
    std::set<std::wstring> expected;
  } cases[] = {
      {false, false, false, false, base},
      {true, false, false, true, base},
      {false, true, false, false, with({L"hidden.lnk"})},
      {false, false, true, false, with({L"system.lnk"})},
      {false, true, true, false, with({L"hidden.lnk", L"system.lnk", L"both.lnk"})},
      {true, true, true, true, with({L"hidden.lnk", L"system.lnk", L"both.lnk"})},
  };
  for (auto& c : cases) {
    // Starts with a leftover entry to show that ListFiles replaces the list and does not append to
    // it.
    std::vector<std::wstring> list{L"stale"};
    ListFiles(dir.Path(), list, L"*.lnk", c.ro, c.hidden, c.system, c.archive);
    // Compared as sets because the order of listing is not part of the check. A set would hide a
    // name listed twice, hence the size check after it.
    EXPECT_EQ(std::set<std::wstring>(list.begin(), list.end()), c.expected)
        << c.ro << c.hidden << c.system << c.archive;
    EXPECT_EQ(list.size(), c.expected.size()) << "each name once";
  }
  std::vector<std::wstring> list{L"stale"};
  ListFiles(dir.Path() + L"\\", list, L"other.*", false, false, false, false);
  EXPECT_EQ(list, std::vector<std::wstring>{L"other.txt"}) << "a folder given with its backslash";
  // The list still holds "other.txt" from the call before, so an empty result shows that a missing
  // folder clears it too.
  ListFiles(dir / L"missing", list, L"*.lnk", true, true, true, true);
  EXPECT_TRUE(list.empty());
}
