// A shortcut's chain of targets, followed before the shell is handed the
// shortcut: one that comes back to itself, one that goes on too long, one
// that cannot be read, one whose target is not there. Each is refused with
// its own reason, read straight from the check and through the shell calls
// that the menus make (a loop handed to the shell would overflow the stack
// of this very test).
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "shell/DeviceNames.h"
#include "shell/ShellRoutines.h"
#include "shell_fixtures.h"
#include "support/helpers.h"
#include "shell/unix_files.h"
#include "ui/Errors.h"
#include "ui/Strings.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteShortcut;
using namespace unixfiles;

namespace {

// Shortcut files of a test: the chains and the broken ones.
struct ChainFixture {
  TempDir dir{L"chain"};
  UnixEntries unix_entries;  // goes before the folder
  std::wstring target = dir.MakeFile(L"chain target.txt", "text");

  // link0 -> link1 -> ... -> link(n-1) -> target: n shortcut files.
  std::wstring Chain(const std::wstring& stem, int n) {
    std::wstring next = target;
    for (int i = n - 1; i >= 0; --i) {
      std::wstring link = dir / (stem + std::to_wstring(i) + L".lnk");
      if (!WriteShortcut(link, next)) return {};
      next = link;
    }
    return next;
  }
};

}  // namespace

// Every way a chain may fail, with the reason the user reads, straight from
// the check: the name is the shortcut's (its file name less ".lnk"), or, for
// a target that is not there, the target's path.
TEST(ShortcutRefusal, NamesTheReasonOfEveryBrokenShortcut) {
  ChainFixture f;
  TempDir& dir = f.dir;
  const std::wstring self = dir / L"Self.lnk";
  ASSERT_TRUE(WriteShortcut(self, self));
  const std::wstring loop_a = dir / L"Ping.lnk";
  const std::wstring loop_b = dir / L"Pong.lnk";
  ASSERT_TRUE(WriteShortcut(loop_b, loop_a));  // Pong -> Ping, a shortcut not yet there
  ASSERT_TRUE(WriteShortcut(loop_a, loop_b));  // Ping -> Pong -> Ping
  // A loop the chosen shortcut leads into without being part of it.
  const std::wstring into_loop = dir / L"Into.lnk";
  ASSERT_TRUE(WriteShortcut(into_loop, loop_a));
  const std::wstring longest = f.Chain(L"fine", kMaxShortcutSteps);
  const std::wstring too_long = f.Chain(L"long", kMaxShortcutSteps + 1);
  ASSERT_FALSE(longest.empty());
  ASSERT_FALSE(too_long.empty());
  const std::wstring good = dir / L"Good.lnk";
  ASSERT_TRUE(WriteShortcut(good, f.target));
  std::string good_bytes = ReadFileBytes(good);
  ASSERT_GT(good_bytes.size(), 0x50u);
  std::string random;
  for (int i = 0; i < 700; ++i) random.push_back(static_cast<char>((i * 7919 + 13) % 251));
  const std::wstring drive_target = L"Q:\\nothing\\x.exe";
  const std::wstring server_target = L"\\\\nosuchhost\\share\\x.exe";
  ASSERT_TRUE(WriteShortcut(dir / L"Drive.lnk", drive_target));
  ASSERT_TRUE(WriteShortcut(dir / L"Server.lnk", server_target));
  ASSERT_TRUE(WriteShortcut(dir / L"Gone.lnk", dir / L"gone.txt"));
  ASSERT_TRUE(WriteShortcut(dir / L"To broken.lnk", dir / L"Random.lnk"));
  ASSERT_TRUE(WriteShortcut(dir / L"Folder.lnk", dir.Path()));
  // A shortcut to a shortcut named like a device (only the verbatim path
  // form makes such a file): reading it would open the device.
  ASSERT_TRUE(CopyFileW(good.c_str(), (L"\\\\?\\" + (dir / L"COM1.lnk")).c_str(), FALSE));
  ASSERT_TRUE(WriteShortcut(dir / L"To device.lnk", dir / L"COM1.lnk"));
  // The name as the link holds it (Wine keeps the device itself, "\\.\COM1").
  const std::wstring held = GetShortcutTarget(dir / L"To device.lnk");
  const std::wstring device_target = held.substr(held.find_last_of(L"\\/:") + 1);
  ASSERT_EQ(ui::AsciiUpper(device_target.substr(0, 4)), L"COM1") << ui::ToUtf8(held);
  ASSERT_TRUE(f.unix_entries.Fifo(dir / L"Fifo.lnk"));
  ASSERT_TRUE(f.unix_entries.DeviceLink(dir / L"Device.lnk", L"/dev/zero"));
  struct Case {
    const char* what;
    std::wstring link, reason;
  } cases[] = {
      {"a target that is itself", self, ShortcutPointsToItself(L"Self")},
      {"two shortcuts pointing at each other", loop_a, ShortcutPointsToItself(L"Ping")},
      {"the other of the two", loop_b, ShortcutPointsToItself(L"Pong")},
      {"a chain that runs into a loop", into_loop, ShortcutPointsToItself(L"Into")},
      {"one shortcut more than followed", too_long, ShortcutChainTooLong(L"long0")},
      {"empty", dir.MakeFile(L"Empty.lnk", ""), ShortcutNotValid(L"Empty")},
      {"random bytes", dir.MakeFile(L"Random.lnk", random), ShortcutNotValid(L"Random")},
      {"truncated header", dir.MakeFile(L"Short.lnk", good_bytes.substr(0, 30)), ShortcutNotValid(L"Short")},
      {"truncated after the header", dir.MakeFile(L"Cut.lnk", good_bytes.substr(0, 0x4C)), ShortcutNotValid(L"Cut")},
      {"a shortcut leading to a broken one", dir / L"To broken.lnk", ShortcutNotValid(L"Random")},
      {"a FIFO", dir / L"Fifo.lnk", ShortcutNotValid(L"Fifo")},
      {"a symbolic link to a device", dir / L"Device.lnk", ShortcutNotValid(L"Device")},
      {"a target on a missing drive", dir / L"Drive.lnk", ShortcutTargetMissing(drive_target)},
      {"a target on a server not there", dir / L"Server.lnk", ShortcutTargetMissing(server_target)},
      {"a target gone", dir / L"Gone.lnk", ShortcutTargetMissing(dir / L"gone.txt")},
      {"a shortcut to a device-named shortcut", dir / L"To device.lnk", DeviceNameOpenRefusal(L"item", device_target)},
      {"the longest chain followed", longest, L""},
      {"a good shortcut", good, L""},
      {"a shortcut to a folder", dir / L"Folder.lnk", L""},
      {"a folder named like a shortcut: no shortcut", dir.MakeDir(L"Folder named.lnk"), L""},
      {"a shortcut file gone: the shell tells", dir / L"missing.lnk", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DWORD start = GetTickCount();
    EXPECT_EQ(ShortcutRefusal(c.link), c.reason);
    EXPECT_LT(GetTickCount() - start, 2000u) << "the check does not hold the thread";
  }
  EXPECT_EQ(ShortcutPointsToItself(L"Self"), L"The shortcut \"Self\" points to itself.");
  EXPECT_EQ(ShortcutChainTooLong(L"Self"), L"The shortcut \"Self\" leads through too many shortcuts.");
  EXPECT_EQ(ShortcutNotValid(L"x"), L"The shortcut \"x\" is not valid.");
  EXPECT_EQ(ShortcutTargetMissing(L"Q:\\nothing\\x.exe"),
            L"The item \"Q:\\nothing\\x.exe\" that this shortcut refers to is not available.");
}

// The same shortcuts chosen through the shell calls of the menus (a folder
// item's default action, and a path as the Links submenu opens one): one
// message each, with the reason, and no box of the shell's. Before, a loop
// overflowed the stack inside the shell, and every broken shortcut said "No
// associated application".
TEST(ShortcutRefusal, TheMenusShellCallsReportItOnce) {
  ChainFixture f;
  TempDir& dir = f.dir;
  const std::wstring self = dir / L"Self.lnk";
  ASSERT_TRUE(WriteShortcut(self, self));
  ASSERT_TRUE(WriteShortcut(dir / L"Pong.lnk", dir / L"Ping.lnk"));
  ASSERT_TRUE(WriteShortcut(dir / L"Ping.lnk", dir / L"Pong.lnk"));
  ASSERT_TRUE(WriteShortcut(dir / L"Drive.lnk", L"Q:\\nothing\\x.exe"));
  ASSERT_TRUE(WriteShortcut(dir / L"Server.lnk", L"\\\\nosuchhost\\share\\x.exe"));
  ASSERT_TRUE(f.unix_entries.Fifo(dir / L"Fifo.lnk"));
  std::string random;
  for (int i = 0; i < 700; ++i) random.push_back(static_cast<char>((i * 31 + 7) % 253));
  struct Case {
    std::wstring link, reason;
  } cases[] = {
      {self, ShortcutPointsToItself(L"Self")},
      {dir / L"Ping.lnk", ShortcutPointsToItself(L"Ping")},
      {f.Chain(L"long", kMaxShortcutSteps + 1), ShortcutChainTooLong(L"long0")},
      {dir.MakeFile(L"Empty.lnk", ""), ShortcutNotValid(L"Empty")},
      {dir.MakeFile(L"Random.lnk", random), ShortcutNotValid(L"Random")},
      {dir / L"Fifo.lnk", ShortcutNotValid(L"Fifo")},
      {dir / L"Drive.lnk", ShortcutTargetMissing(L"Q:\\nothing\\x.exe")},
      {dir / L"Server.lnk", ShortcutTargetMissing(L"\\\\nosuchhost\\share\\x.exe")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::ToUtf8(c.link));
    {
      testsupport::ErrorCapture errors;
      OpenPath(nullptr, c.link);
      EXPECT_EQ(errors.Messages(), std::vector<std::wstring>{c.reason}) << "through a path";
    }
    UniquePidl absolute = testsupport::ParseAbsolute(c.link);
    if (!absolute) continue;  // the shell cannot parse it (the FIFO): no folder lists it as an item
    testsupport::ErrorCapture errors;
    InvokeDefaultAction(nullptr, absolute.get(), dir.Path());
    EXPECT_EQ(errors.Messages(), std::vector<std::wstring>{c.reason}) << "through an item";
  }
}

// A chain of the longest length followed still opens its target.
TEST(ShortcutRefusal, TheLongestChainFollowedOpensItsTarget) {
  ChainFixture f;
  const std::wstring first = f.Chain(L"step", kMaxShortcutSteps);
  ASSERT_FALSE(first.empty());
  struct Cleanup {
    ~Cleanup() { EXPECT_TRUE(testsupport::CloseWindowsTitled(L"chain target.txt")); }
  } cleanup;
  testsupport::ErrorCapture errors;
  OpenPath(nullptr, first);
  EXPECT_TRUE(testsupport::WaitFor([] { return !testsupport::WindowsTitled(L"chain target.txt").empty(); }, 10000));
  EXPECT_TRUE(errors.Messages().empty());
}

// An Internet shortcut is no shell link: one with an address (in the ANSI or
// the UTF-16 form, the key in any case) is handed to the shell; one without
// an address, with an empty one, too large to be one, or that cannot be read
// says why.
TEST(ShortcutRefusal, AnInternetShortcutNeedsAnAddressItCanRead) {
  TempDir dir{L"urls"};
  const std::string utf16_text = "[InternetShortcut]\r\nUrl=https://example.invalid/\r\n";
  std::string utf16 = "\xFF\xFE";
  for (char c : utf16_text) utf16 += std::string{c, '\0'};
  const struct {
    const wchar_t* name;
    std::string bytes;
    std::wstring refusal;
  } cases[] = {
      {L"ansi.url", "[InternetShortcut]\r\nURL=https://example.invalid/\r\n", L""},
      {L"wide.url", utf16, L""},
      {L"last line.url", "[InternetShortcut]\nIconIndex=0\nURL=file:///C:/x.txt", L""},
      {L"no address.url", "[InternetShortcut]\r\nIconIndex=0\r\n", InternetShortcutWithoutAddress(L"no address")},
      {L"empty address.url", "[InternetShortcut]\r\nURL=  \r\n", InternetShortcutWithoutAddress(L"empty address")},
      {L"empty.url", "", InternetShortcutWithoutAddress(L"empty")},
      {L"huge.url", std::string(100000, 'x'),
       InternetShortcutUnreadable(L"huge", L"it is not a text file of an Internet shortcut.")},
  };
  for (const auto& c : cases) {
    const std::wstring file = dir.MakeFile(c.name, c.bytes);
    EXPECT_EQ(ShortcutRefusal(file), c.refusal) << ui::ToUtf8(c.name);
  }
  // Held open by an opener that shares nothing: the system's reason.
  const std::wstring held = dir.MakeFile(L"held.url", "[InternetShortcut]\r\nURL=https://example.invalid/\r\n");
  {
    ui::UniqueFile holder(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    EXPECT_EQ(ShortcutRefusal(held),
              InternetShortcutUnreadable(L"held", ui::SysErrorMessage(ERROR_SHARING_VIOLATION) + L"."));
  }
  EXPECT_EQ(ShortcutRefusal(held), L"") << "readable again once let go";
  EXPECT_EQ(ShortcutRefusal(dir / L"gone.url"), L"") << "a file gone is the shell's to report";
}
