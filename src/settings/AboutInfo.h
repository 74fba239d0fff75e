#pragma once
// The About page's texts and addresses: settings of the build, kept here in
// one place. Each can be replaced at build time by defining the macro of the
// same name (as a wide string literal, e.g. -DPW_ABOUT_HOMEPAGE=L\"...\").
//
// Also the rule that turns a contact label's caption into what the shell is
// asked to open, and the hooks the About page opens it and the links folder
// through.

#include <functional>
#include <string>

// The program's version, from the build (project's VERSION in CMakeLists.txt),
// as a plain string literal ("1.0"): the version resource shows the same.
#ifndef PW_VERSION
#error "PW_VERSION is set by the build"
#endif
#ifndef PW_ABOUT_TITLE
#define PW_ABOUT_TITLE L"Pathwick " PW_VERSION
#endif
#ifndef PW_ABOUT_NOTICE
#define PW_ABOUT_NOTICE L"Copyright \u00A9 Varkel. Pathwick is freeware."
#endif
#ifndef PW_ABOUT_MAKER_TEXT
#define PW_ABOUT_MAKER_TEXT L"Varkel makes small, free tools for the Windows desktop."
#endif
#ifndef PW_ABOUT_PROGRAM_MAIL
#define PW_ABOUT_PROGRAM_MAIL L"pathwick@varkel.example"
#endif
#ifndef PW_ABOUT_MAKER_MAIL_INTRO
#define PW_ABOUT_MAKER_MAIL_INTRO L"Questions about other Varkel software can be send to:"
#endif
#ifndef PW_ABOUT_MAKER_MAIL
#define PW_ABOUT_MAKER_MAIL L"info@varkel.example"
#endif
#ifndef PW_ABOUT_HOMEPAGE
#define PW_ABOUT_HOMEPAGE L"www.varkel.example"
#endif

namespace about {

inline constexpr const wchar_t* Version = L"" PW_VERSION;
inline constexpr const wchar_t* Title = PW_ABOUT_TITLE;
inline constexpr const wchar_t* Notice = PW_ABOUT_NOTICE;
inline constexpr const wchar_t* MakerText = PW_ABOUT_MAKER_TEXT;
inline constexpr const wchar_t* ProgramMail = PW_ABOUT_PROGRAM_MAIL;
inline constexpr const wchar_t* MakerMailIntro = PW_ABOUT_MAKER_MAIL_INTRO;
inline constexpr const wchar_t* MakerMail = PW_ABOUT_MAKER_MAIL;
inline constexpr const wchar_t* Homepage = PW_ABOUT_HOMEPAGE;

// What a contact label's caption opens: "mailto:" + caption when it holds an
// "@", the caption itself when its lower-case form holds "www", else nothing
// (the empty string).
std::wstring ContactTarget(const std::wstring& caption);

// Opens a contact target. By default the shell's "open" verb (no parameters,
// working folder ".", SW_SHOWNORMAL, owned by the application window), whose
// result is not examined; tests replace it to see the target instead.
using ContactOpener = std::function<void(const std::wstring& target)>;
ContactOpener& OpenContact();

// Opens a folder in a window of the shell's (its "open" verb, owned by the
// application window, without the shell's own error boxes): ERROR_SUCCESS,
// or why it could not. Tests replace it to see the folder instead.
using FolderOpener = std::function<unsigned long(const std::wstring& folder)>;
FolderOpener& OpenFolder();

}  // namespace about
