// Whole runs across processes under Wine: a copy of the real Quendal.exe in a folder of its own,
// the real cad-standin.exe serving a scenario through the Running Object Table, and the message
// boxes Quendal shows, read and closed (Wine's null display still makes real windows).
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/win/win_test_support.h"

namespace quendal::testing {

// The folder of the running test program; the programs under test sit beside it in bin/.
inline std::wstring BinFolder() {
  wchar_t name[MAX_PATH];
  std::wstring path(name, GetModuleFileNameW(nullptr, name, MAX_PATH));
  return path.substr(0, path.find_last_of(L'\\'));
}

inline std::wstring Quote(const std::wstring& s) { return L"\"" + s + L"\""; }

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A started process; on destruction waited for a while, then ended.
class Process {
 public:
  explicit Process(std::wstring commandLine, HANDLE stdOut = nullptr) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (stdOut) {
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdOutput = stdOut;
      si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
      si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    }
    ok_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, stdOut != nullptr, 0, nullptr,
                         nullptr, &si, &info_);
    if (!ok_) startError_ = GetLastError();
  }
  ~Process() {
    if (!ok_) return;
    if (WaitForSingleObject(info_.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(info_.hProcess, 99);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool ok() const { return ok_; }
  DWORD startError() const { return startError_; }
  DWORD id() const { return info_.dwProcessId; }
  HANDLE handle() const { return info_.hProcess; }
  // The exit status, or nothing when it has not ended within the time.
  std::optional<DWORD> Wait(DWORD ms) {
    if (WaitForSingleObject(info_.hProcess, ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }
  void Kill() {
    TerminateProcess(info_.hProcess, 99);
    WaitForSingleObject(info_.hProcess, INFINITE);
  }

 private:
  PROCESS_INFORMATION info_{};
  bool ok_ = false;
  DWORD startError_ = 0;
};

// The typical run's settings and scenario: the folder "%{Dateipfad}\Bilder", the name
// "%{Dateiname}_%{Projekt}", one saved part whose property set holds Projekt; no faults yet.
inline constexpr char kTypicalSettings[] =
    "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\nAuto=1\r\n[JPG]\r\nName=%{Dateiname}_%{Projekt}\r\n"
    "Endung=.jpg\r\n";

inline nlohmann::json TypicalScenario(const std::string& document, const std::string& itemKind = "method") {
  return {{"itemKind", itemKind},
          {"documents",
           {{{"fullName", document},
             {"type", 1},
             {"propertySets",
              {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", "P-17"}}}}}}}}}},
          {"active", 0},
          {"faults", nlohmann::json::array()}};
}

// cad-standin.exe serving a scenario until the test is done with it (or until a fault ends it).
class Standin {
 public:
  Standin(const TempFolder& temp, const nlohmann::json& scenario) {
    static unsigned runs = 0;
    stopName_ = L"QuendalE2EStop" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++runs);
    temp.Write("scenario.json", scenario.dump());
    tracePath_ = fs::path(Widen(temp.Text("trace.jsonl")));
    stop_ = CreateEventW(nullptr, TRUE, FALSE, stopName_.c_str());
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    CreatePipe(&read, &write, &sa, 0);
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    process_ = std::make_unique<Process>(Quote(BinFolder() + L"\\cad-standin.exe") + L" " +
                                             Quote(Widen(temp.Text("scenario.json"))) + L" --trace " +
                                             Quote(tracePath_.wstring()) + L" --stop-event " + stopName_,
                                         write);
    CloseHandle(write);
    std::string out;
    char buffer[64];
    DWORD n = 0;
    while (out.find('\n') == std::string::npos && ::ReadFile(read, buffer, sizeof buffer, &n, nullptr) &&
           n > 0) {
      out.append(buffer, n);
    }
    CloseHandle(read);
    ready_ = out.rfind("ready", 0) == 0;
  }
  ~Standin() { Stop(); }
  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  bool ready() const { return ready_; }
  DWORD id() const { return process_ ? process_->id() : 0; }
  // Ends the host (if it still runs) and returns the trace it wrote.
  std::vector<nlohmann::json> Stop() {
    if (process_) {
      SetEvent(stop_);
      process_.reset();
      CloseHandle(stop_);
    }
    std::vector<nlohmann::json> lines;
    std::ifstream in(tracePath_);
    // A host that died may have left a last line unfinished.
    for (std::string line; std::getline(in, line);) {
      nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
      if (!event.is_discarded()) lines.push_back(std::move(event));
    }
    return lines;
  }

 private:
  std::wstring stopName_;
  fs::path tracePath_;
  HANDLE stop_ = nullptr;
  std::unique_ptr<Process> process_;
  bool ready_ = false;
};

// The references a client still held when the host ended: the trace's last line.
inline int Unreleased(const std::vector<nlohmann::json>& trace) {
  if (trace.empty() || trace.back().value("event", "") != "disconnect") return -1;
  return trace.back().value("unreleased", -1);
}

struct ShownBox {
  std::string caption;
  std::string text;
};

// The message box process pid shows now, if any.
inline HWND FindMessageBox(DWORD pid) {
  struct Search {
    DWORD pid;
    HWND found = nullptr;
  } search{pid};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        wchar_t cls[16];
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        // A box still being set up has no caption yet.
        if (owner == s->pid && GetClassNameW(w, cls, 16) && std::wstring(cls) == L"#32770" &&
            GetWindowTextLengthW(w) > 0 && GetDlgItem(w, 0xFFFF)) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Reads a message box and presses OK.
inline ShownBox CloseMessageBox(HWND box) {
  wchar_t caption[256] = L"", text[2048] = L"";
  GetWindowTextW(box, caption, 256);
  if (HWND label = GetDlgItem(box, 0xFFFF)) GetWindowTextW(label, text, 2048);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return ShownBox{Narrow(caption), Narrow(text)};
}

// Quendal.exe copied into temp\Programm, with the settings file beside it.
inline std::wstring InstallQuendal(const TempFolder& temp, const std::string& settings) {
  const std::wstring exe = Widen(temp.Text("Programm\\Quendal.exe"));
  temp.Write("Programm\\Torvane.ini", settings);
  CopyFileW((BinFolder() + L"\\Quendal.exe").c_str(), exe.c_str(), FALSE);
  return exe;
}

struct QuendalRun {
  std::optional<DWORD> status;  // nothing when it had to be killed or never started
  std::vector<ShownBox> boxes;  // every message box it showed, in order, each closed with OK
  DWORD startError = 0;         // the last CreateProcess error when Quendal.exe never started
};

// Runs an installed Quendal.exe to its end, closing each message box it shows; killed after
// timeoutMs without an end.
inline QuendalRun RunQuendal(const std::wstring& exe, DWORD timeoutMs) {
  QuendalRun run;
  // A loaded Wine server now and then refuses a new process for a moment; a start that failed
  // ran nothing of Quendal, so it is tried again a few times before the run counts as not started.
  std::unique_ptr<Process> started;
  for (int attempt = 0; attempt < 5; ++attempt) {
    started = std::make_unique<Process>(Quote(exe));
    if (started->ok()) break;
    run.startError = started->startError();
    Sleep(200);
  }
  if (!started->ok()) return run;
  run.startError = 0;
  Process& quendal = *started;
  const DWORD start = GetTickCount();
  while (true) {
    if (std::optional<DWORD> status = quendal.Wait(50)) {
      run.status = status;
      break;
    }
    // The box goes once its thread takes the posted OK; until then it must not count twice.
    if (HWND box = FindMessageBox(quendal.id())) {
      run.boxes.push_back(CloseMessageBox(box));
      while (IsWindow(box) && !quendal.Wait(20) && GetTickCount() - start < timeoutMs) {
      }
    }
    if (GetTickCount() - start >= timeoutMs) {
      quendal.Kill();
      break;
    }
  }
  return run;
}

}  // namespace quendal::testing
