// The program folder the build lays out: exactly the files the program needs, and a program
// file that carries its icons, version and manifest and needs no runtime DLL beside it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "ResidentTestKit.h"

namespace {

std::wstring dist() { return restest::buildPath(NW_DIST_DIR); }

// Returns the plain files only; subfolders, "." and ".." are skipped. A folder that cannot be read
// gives an empty set, which then fails the comparison.
std::set<std::wstring> filesIn(const std::wstring& folder) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(fd.cFileName);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return names;
}

TEST(ProgramFolder, HoldsExactlyTheProgramsFiles) {
  const std::set<std::wstring> expected = {L"Nudgewell.exe", L"Perchlight.dll", L"Nudgewell.mdb", L"chimes.wav"};
  EXPECT_EQ(filesIn(dist()), expected);
}

// The DLLs a PE file imports, read from its import directory.
std::vector<std::string> importsOf(const std::wstring& path, WORD* machine, WORD* subsystem) {
  std::vector<char> b;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    b.resize(GetFileSize(f, nullptr));
    DWORD n = 0;
    if (!ReadFile(f, b.data(), static_cast<DWORD>(b.size()), &n, nullptr)) b.clear();
    CloseHandle(f);
  }
  std::vector<std::string> dlls;
  // A file that could not be read ends up here with an empty list and both outputs untouched; the
  // caller's zeros and its check for an empty list turn that into a failure.
  if (b.size() < sizeof(IMAGE_DOS_HEADER)) return dlls;
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(b.data());
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(b.data() + dos->e_lfanew);
  *machine = nt->FileHeader.Machine;
  *subsystem = nt->OptionalHeader.Subsystem;
  auto sections = IMAGE_FIRST_SECTION(nt);
  // The headers give addresses as they are in memory, while b holds the file as it is on disk.
  // With a section at address 0x3000 whose data starts at file offset 0x1800, address 0x3010 maps
  // to 0x1810.
  auto offsetOf = [&](DWORD rva) -> size_t {
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      const auto& s = sections[i];
      // Either size can be the larger one: data on disk is padded to the file alignment, and a
      // section in memory can have a zero-filled tail.
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData))
        return rva - s.VirtualAddress + s.PointerToRawData;
    }
    return 0;
  };
  DWORD importRva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  if (!importRva) return dlls;
  // The import table has no count; a descriptor whose Name is zero ends it.
  for (auto d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(b.data() + offsetOf(importRva)); d->Name; ++d) {
    std::string name(b.data() + offsetOf(d->Name));
    // DLL names ignore case, and the test searches for lower-case text. The parameter is unsigned
    // char because tolower is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    dlls.push_back(name);
  }
  return dlls;
}

// Looks for the runtime libraries of GCC and MinGW by part of the name, so a name with a suffix
// such as libgcc_s_dw2-1.dll is caught as well.
TEST(ProgramFolder, DeliverablesNeedNoRuntimeDll) {
  for (const wchar_t* file : {L"Nudgewell.exe", L"Perchlight.dll"}) {
    WORD machine = 0, subsystem = 0;
    std::vector<std::string> dlls = importsOf(dist() + L"\\" + file, &machine, &subsystem);
    EXPECT_EQ(machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_FALSE(dlls.empty());
    for (const std::string& d : dlls) {
      EXPECT_EQ(d.find("libgcc"), std::string::npos) << d;
      EXPECT_EQ(d.find("libstdc++"), std::string::npos) << d;
      EXPECT_EQ(d.find("libwinpthread"), std::string::npos) << d;
    }
    if (std::wstring(file) == L"Nudgewell.exe") {
      EXPECT_EQ(subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    }
  }
}

// Hands the first name back through out. For a numbered resource the pointer is the number itself,
// so it stays usable after the enumeration.
BOOL CALLBACK firstIcon(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out) {
  *reinterpret_cast<LPWSTR*>(out) = name;
  return FALSE;  // the first one is the file's icon
}

TEST(ProgramFolder, ProgramCarriesRingsFirstThenNotepadVersionAndManifest) {
  // Loaded as data only: none of the program's code runs, and its resources can still be read.
  HMODULE exe = LoadLibraryExW((dist() + L"\\Nudgewell.exe").c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(exe, nullptr);
  LPWSTR first = nullptr;
  EnumResourceNamesW(exe, RT_GROUP_ICON, firstIcon, reinterpret_cast<LONG_PTR>(&first));
  // IS_INTRESOURCE comes first because a named resource would give a pointer to text, not a
  // number.
  EXPECT_TRUE(first && IS_INTRESOURCE(first) && reinterpret_cast<ULONG_PTR>(first) == 1) << "the file's icon is not icon 1";
  EXPECT_NE(FindResourceW(exe, MAKEINTRESOURCEW(2), RT_GROUP_ICON), nullptr) << "no notepad icon";
  // The rings come in the sizes the shell and the notification area draw.
  for (int size : {16, 32}) {
    HICON icon = static_cast<HICON>(LoadImageW(exe, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
    EXPECT_NE(icon, nullptr) << size;
    if (!icon) continue;
    ICONINFO ii{};
    // GetIconInfo makes copies of the bitmaps that the caller has to delete, apart from the icon
    // itself.
    GetIconInfo(icon, &ii);
    BITMAP bm{};
    // A monochrome icon has no colour bitmap. Its mask is twice as high but equally wide, so the
    // width can be checked on either.
    GetObjectW(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, size);
    if (ii.hbmColor) DeleteObject(ii.hbmColor);
    if (ii.hbmMask) DeleteObject(ii.hbmMask);
    DestroyIcon(icon);
  }
  EXPECT_NE(FindResourceW(exe, MAKEINTRESOURCEW(1), RT_VERSION), nullptr) << "no version resource";
  EXPECT_NE(FindResourceW(exe, MAKEINTRESOURCEW(1), RT_MANIFEST), nullptr) << "no manifest";
  FreeLibrary(exe);
}

}  // namespace
