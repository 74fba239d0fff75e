// The error log against Wine's real file system: what a reported error
// writes, the start over at the size limit, and the places passed over.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/helpers.h"
#include "ui/Application.h"
#include "ui/ErrorLog.h"
#include "ui/Errors.h"
#include "ui/Strings.h"

using namespace testsupport;

namespace {

std::string ReadBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(file, buf, sizeof buf, &got, nullptr) && got) bytes.append(buf, got);
  CloseHandle(file);
  return bytes;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Reported errors reach the log through the application object, as in the
// program.
class ErrorLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application().OnReport = [this](const std::wstring& text) { log_.Append(text); };
  }
  void TearDown() override { ui::Application().OnReport = nullptr; }
  void Report(const std::wstring& text) { ui::Application().HandleException(ui::Error(text)); }

  TempDir dir_{L"pwlog"};
  ui::TErrorLog log_;
  ErrorCapture errors_;
};

const std::regex kLine(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)\r\n)");

TEST_F(ErrorLogTest, EachReportedErrorAppendsOneLineAndNothingIsWrittenBefore) {
  const std::wstring path = dir_ / L"app.log";
  log_ = ui::TErrorLog({path});
  EXPECT_EQ(log_.Path(), path);
  EXPECT_FALSE(Exists(path)) << "no file until the first error";

  Report(L"Failed to create key Pathwick");
  ASSERT_EQ(errors_.Messages().size(), 1u) << "still shown";
  std::string bytes = ReadBytes(path);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(bytes, m, kLine)) << bytes;
  EXPECT_EQ(m[1], "Failed to create key Pathwick");

  // Not ASCII, and a text of two lines: still one line, in UTF-8.
  Report(L"Invalid data type for 'ShowIcons'\n\nAlso \u00e9\u4e2d");
  std::string all = ReadBytes(path);
  ASSERT_EQ(all.compare(0, bytes.size(), bytes), 0) << "appended, the first line kept";
  std::string second = all.substr(bytes.size());
  ASSERT_TRUE(std::regex_match(second, m, kLine)) << second;
  EXPECT_EQ(m[1], "Invalid data type for 'ShowIcons'  Also \xc3\xa9\xe4\xb8\xad");

  // Reported without the box (the end of the session): logged all the same.
  ui::Application().HandleException(ui::Error(L"quiet"), false);
  EXPECT_EQ(errors_.Messages().size(), 2u);
  EXPECT_EQ(ReadBytes(path).substr(all.size()).find(" quiet\r\n"), 19u);
}

TEST_F(ErrorLogTest, ALineThatWouldPassOneMegabyteStartsTheFileOver) {
  const std::wstring path = dir_ / L"app.log";
  log_ = ui::TErrorLog({path});
  const std::string line = ui::TErrorLog::FormatLine(SYSTEMTIME{2026, 1, 0, 2, 3, 4, 5, 0}, L"x");
  ASSERT_EQ(line, "2026-01-02 03:04:05 x\r\n");
  struct Case {
    uint64_t size_before;
    bool starts_over;
  } cases[] = {
      {ui::TErrorLog::MaxBytes - line.size(), false},  // exactly full afterwards
      {ui::TErrorLog::MaxBytes - line.size() + 1, true},
      {ui::TErrorLog::MaxBytes, true},
      {ui::TErrorLog::MaxBytes + 4096, true},  // grown by someone else
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size_before);
    dir_.MakeFile(L"app.log", std::string(c.size_before, 'o'));
    ASSERT_TRUE(log_.Append(L"x"));
    std::string bytes = ReadBytes(path);
    if (c.starts_over) {
      EXPECT_TRUE(std::regex_match(bytes, kLine)) << bytes.size();
    } else {
      EXPECT_EQ(bytes.size(), ui::TErrorLog::MaxBytes);
      EXPECT_EQ(bytes.substr(0, c.size_before), std::string(c.size_before, 'o'));
    }
  }
}

// The first place cannot take the file; the line goes to the next one, and
// the log stays there.
TEST_F(ErrorLogTest, APlaceThatTakesNoFileIsPassedOver) {
  const std::wstring blocker = dir_.MakeFile(L"not-a-folder.txt", "x");
  const std::wstring folder = dir_.MakeDir(L"already-a-folder.log");
  struct Case {
    const char* what;
    std::wstring place;
  } cases[] = {
      {"a folder that cannot be made (a file is in the way)", blocker + L"\\sub\\app.log"},
      {"a folder in the file's place", folder},
      {"a device, not a disk file", L"\\\\.\\NUL"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring fallback = dir_ / (L"user\\" + std::to_wstring(++n) + L"\\app.log");
    log_ = ui::TErrorLog({c.place, fallback});
    if (c.place != L"\\\\.\\NUL") {
      EXPECT_EQ(log_.Path(), fallback) << "the About page shows the place it will be";
    }
    Report(L"first");
    Report(L"second");
    std::string bytes = ReadBytes(fallback);
    EXPECT_NE(bytes.find(" first\r\n"), std::string::npos) << "the missing folder of the fall-back is made";
    EXPECT_NE(bytes.find(" second\r\n"), std::string::npos);
    EXPECT_EQ(log_.Path(), fallback);
  }
  EXPECT_EQ(ReadBytes(blocker), "x");
  EXPECT_FALSE(Exists(blocker + L"\\sub"));
}

// An earlier run logged to the second place; the first is writable now. The
// place About shows is the one that grows.
TEST_F(ErrorLogTest, TheLogOfAnEarlierRunIsTheOneShownAndWritten) {
  const std::wstring beside_exe = dir_ / L"exe\\app.log";
  dir_.MakeDir(L"exe");
  dir_.MakeDir(L"appdata");
  const std::wstring earlier = dir_.MakeFile(L"appdata\\app.log", "2026-01-01 00:00:00 old\r\n");
  log_ = ui::TErrorLog({beside_exe, earlier});
  ASSERT_EQ(log_.Path(), earlier);
  Report(L"new");
  EXPECT_NE(ReadBytes(earlier).find(" new\r\n"), std::string::npos);
  EXPECT_FALSE(Exists(beside_exe));
  EXPECT_EQ(log_.Path(), earlier);
}

TEST_F(ErrorLogTest, NoPlaceTakesItAndTheReportIsStillShown) {
  const std::wstring blocker = dir_.MakeFile(L"f", "x");
  log_ = ui::TErrorLog({blocker + L"\\a\\app.log", blocker + L"\\b\\app.log"});
  Report(L"lost");
  EXPECT_EQ(errors_.Messages(), std::vector<std::wstring>{L"lost"});
  EXPECT_FALSE(log_.Append(L"lost"));
  ui::TErrorLog none;
  EXPECT_EQ(none.Path(), L"");
  EXPECT_FALSE(none.Append(L"x"));
}

}  // namespace
