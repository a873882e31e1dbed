// Reads profile values through the Windows profile service and prints them, so that a POSIX
// test can hold our own reader against the real thing under Wine.
//
// Input (the file named by the one argument), one query a line, fields split by tabs, every
// text field as hex-coded UTF-8 ("-" for the empty text):
//   S <file> <section> <key> <default>      GetPrivateProfileStringA and ...W, buffer of 255
//   I <file> <section> <key> <default int>  GetPrivateProfileIntA
//   C                                       the ANSI code page in use
// Section, key and default go to the A functions in the ANSI code page. Output, one line a query:
//   S <A count> <A bytes> <A bytes as UTF-8> <W count> <W text as UTF-16LE bytes>
//   I <result as signed 32-bit decimal>
//   C <code page>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/hex.h"

namespace {

using quendal::testing::FromHex;
using quendal::testing::ToHex;

std::wstring Widen(const std::string& text, UINT codePage) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& text, UINT codePage) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::string ToAnsi(const std::string& utf8) { return Narrow(Widen(utf8, CP_UTF8), CP_ACP); }

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

bool Answer(const std::vector<std::string>& f) {
  if (f[0] == "C" && f.size() == 1) {
    std::printf("C\t%u\n", GetACP());
    return true;
  }
  if (f.size() != 5) return false;
  std::wstring file = Widen(FromHex(f[1]), CP_UTF8);
  std::string section = FromHex(f[2]), key = FromHex(f[3]);
  if (f[0] == "S") {
    std::string def = FromHex(f[4]);
    char a[255];
    DWORD an = GetPrivateProfileStringA(ToAnsi(section).c_str(), ToAnsi(key).c_str(), ToAnsi(def).c_str(), a,
                                        255, Narrow(file, CP_ACP).c_str());
    std::string abytes(a, an);
    wchar_t w[255];
    DWORD wn = GetPrivateProfileStringW(Widen(section, CP_UTF8).c_str(), Widen(key, CP_UTF8).c_str(),
                                        Widen(def, CP_UTF8).c_str(), w, 255, file.c_str());
    std::printf("S\t%lu\t%s\t%s\t%lu\t%s\n", static_cast<unsigned long>(an), ToHex(abytes).c_str(),
                ToHex(Narrow(Widen(abytes, CP_ACP), CP_UTF8)).c_str(), static_cast<unsigned long>(wn),
                ToHex(std::string(reinterpret_cast<const char*>(w), wn * sizeof(wchar_t))).c_str());
    return true;
  }
  if (f[0] == "I") {
    UINT n = GetPrivateProfileIntA(ToAnsi(section).c_str(), ToAnsi(key).c_str(), std::atoi(f[4].c_str()),
                                   Narrow(file, CP_ACP).c_str());
    std::printf("I\t%d\n", static_cast<int>(n));
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: profile_probe QUERY-FILE\n");
    return 2;
  }
  FILE* in = std::fopen(argv[1], "rb");
  if (!in) {
    std::fprintf(stderr, "profile_probe: cannot open %s\n", argv[1]);
    return 2;
  }
  // Plain LF line ends, as the POSIX side reads them.
  _setmode(_fileno(stdout), _O_BINARY);
  std::string line;
  for (int c = std::fgetc(in);; c = std::fgetc(in)) {
    if (c != EOF && c != '\n') {
      if (c != '\r') line.push_back(static_cast<char>(c));
      continue;
    }
    if (!line.empty() && !Answer(SplitTabs(line))) {
      std::fprintf(stderr, "profile_probe: bad query line: %s\n", line.c_str());
      return 2;
    }
    line.clear();
    if (c == EOF) break;
  }
  std::fclose(in);
  std::fflush(stdout);
  return 0;
}
