// Whole runs across processes under Wine: the real Quendal.exe attaches through the Running
// Object Table to the real cad-standin.exe, which writes the files and the trace.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/win/win_test_support.h"

namespace quendal {
namespace {

using nlohmann::json;
using testing::TempFolder;

std::wstring BinFolder() {
  wchar_t name[MAX_PATH];
  std::wstring path(name, GetModuleFileNameW(nullptr, name, MAX_PATH));
  return path.substr(0, path.find_last_of(L'\\'));
}

// A started process; waited for and closed at the end.
class Process {
 public:
  Process(std::wstring commandLine, HANDLE stdOut = nullptr) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (stdOut) {
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdOutput = stdOut;
      si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
      si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    }
    ok_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, stdOut != nullptr, 0, nullptr, nullptr, &si,
                         &info_);
  }
  ~Process() {
    if (!ok_) return;
    if (WaitForSingleObject(info_.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(info_.hProcess, 99);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  bool ok() const { return ok_; }
  DWORD id() const { return info_.dwProcessId; }
  // The exit status, or nothing when it has not ended within the time.
  std::optional<DWORD> Wait(DWORD ms) {
    if (WaitForSingleObject(info_.hProcess, ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION info_{};
  bool ok_ = false;
};

std::wstring Quote(const std::wstring& s) { return L"\"" + s + L"\""; }

// cad-standin.exe serving a scenario until the test is done with it.
class Standin {
 public:
  Standin(const TempFolder& temp, const json& scenario) : stopName_(L"QuendalE2EStop" + std::to_wstring(GetCurrentProcessId())) {
    temp.Write("scenario.json", scenario.dump());
    tracePath_ = temp.Text("trace.jsonl");
    stop_ = CreateEventW(nullptr, TRUE, FALSE, stopName_.c_str());
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    CreatePipe(&read, &write, &sa, 0);
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    process_ = std::make_unique<Process>(Quote(BinFolder() + L"\\cad-standin.exe") + L" " +
                                             Quote(Widen(temp.Text("scenario.json"))) + L" --trace " +
                                             Quote(Widen(tracePath_)) + L" --stop-event " + stopName_,
                                         write);
    CloseHandle(write);
    std::string out;
    char buffer[64];
    DWORD n = 0;
    while (out.find('\n') == std::string::npos && ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0) {
      out.append(buffer, n);
    }
    CloseHandle(read);
    ready_ = out.rfind("ready", 0) == 0;
  }
  ~Standin() { Stop(); }
  bool ready() const { return ready_; }
  // Ends the host and returns the trace it wrote.
  std::vector<json> Stop() {
    if (process_) {
      SetEvent(stop_);
      process_.reset();
      CloseHandle(stop_);
    }
    std::vector<json> lines;
    std::ifstream in(std::filesystem::path(Widen(tracePath_)));
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
  }

 private:
  std::wstring stopName_;
  std::string tracePath_;
  HANDLE stop_ = nullptr;
  std::unique_ptr<Process> process_;
  bool ready_ = false;
};

struct ShownBox {
  std::string caption;
  std::string text;
};

// Finds the message box of process pid (Wine's null display still makes real windows), reads
// it and presses OK.
std::optional<ShownBox> CloseMessageBoxOf(DWORD pid, DWORD ms) {
  struct Search {
    DWORD pid;
    HWND found = nullptr;
  } search{pid};
  for (DWORD waited = 0; waited < ms && !search.found; waited += 50) {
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
    if (!search.found) Sleep(50);
  }
  if (!search.found) return std::nullopt;
  wchar_t caption[256] = L"", text[2048] = L"";
  GetWindowTextW(search.found, caption, 256);
  if (HWND label = GetDlgItem(search.found, 0xFFFF)) GetWindowTextW(label, text, 2048);
  PostMessageW(search.found, WM_COMMAND, IDOK, 0);
  return ShownBox{Narrow(caption), Narrow(text)};
}

// Quendal.exe copied into its own folder, with the settings file beside it.
std::wstring InstallQuendal(const TempFolder& temp, const std::string& settings) {
  const std::wstring exe = Widen(temp.Text("Programm\\Quendal.exe"));
  temp.Write("Programm\\Torvane.ini", settings);
  CopyFileW((BinFolder() + L"\\Quendal.exe").c_str(), exe.c_str(), FALSE);
  return exe;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(std::filesystem::path(Widen(path)), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The dispatch calls of a trace as "object member kind args", the folder replaced by <T>.
std::vector<std::string> Calls(const std::vector<json>& trace, const std::string& folder) {
  std::string escaped = json(folder).dump();
  escaped = escaped.substr(1, escaped.size() - 2);
  std::vector<std::string> calls;
  for (const json& e : trace) {
    if (!e.contains("n")) continue;
    std::string line = e["object"].get<std::string>() + " " + e["member"].dump() + " " +
                       e["kind"].get<std::string>() + " " + e["args"].dump() + " " + e["error"].dump();
    if (e["member"] == 46) line = "status";
    for (size_t at; (at = line.find(escaped)) != std::string::npos;) line.replace(at, escaped.size(), "<T>");
    calls.push_back(line);
  }
  return calls;
}

constexpr char kTypicalSettings[] =
    "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\nAuto=1\r\n[JPG]\r\nName=%{Dateiname}_%{Projekt}\r\n"
    "Endung=.jpg\r\n";

json TypicalScenario(const std::string& document) {
  return {{"documents",
           {{{"fullName", document},
             {"type", 1},
             {"propertySets", {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", "P-17"}}}}}}}}}},
          {"active", 0},
          {"faults", json::array()}};
}

TEST(WineE2E, TypicalRunWritesPictureAndStepAndPostsStatus) {
  TempFolder temp;
  temp.Write("Konstruktion\\Halter.par", "ISO-10303-21;");
  const std::string document = temp.Text("Konstruktion\\Halter.par");
  Standin host(temp, TypicalScenario(document));
  ASSERT_TRUE(host.ready());
  temp.Write("Konstruktion\\Bilder\\Halter_par_P-17.jpg", "old picture");

  Process quendal(Quote(InstallQuendal(temp, kTypicalSettings)));
  ASSERT_TRUE(quendal.ok());
  const std::optional<DWORD> status = quendal.Wait(60000);
  if (!status) CloseMessageBoxOf(quendal.id(), 100);
  ASSERT_EQ(status, std::optional<DWORD>(0));
  const std::vector<json> trace = host.Stop();

  const std::string picture = ReadAll(temp.Text("Konstruktion\\Bilder\\Halter_par_P-17.jpg"));
  ASSERT_GE(picture.size(), 3u);
  EXPECT_EQ(picture.substr(0, 3), "\xFF\xD8\xFF") << "the old file was replaced by a JPEG";
  EXPECT_EQ(ReadAll(temp.Text("Konstruktion\\Bilder\\Halter_par_P-17.stp")).rfind("ISO-10303-21;", 0), 0u);

  const std::string t = temp.Text();
  const std::vector<std::string> calls = Calls(trace, t);
  // The status text carries the clock: its frame is checked here, the call in the list below.
  std::string status_text;
  for (const json& e : trace) {
    if (e.contains("n") && e["member"] == 46) status_text = e["args"][0]["value"];
  }
  EXPECT_EQ(status_text.rfind("Ausdruck gespeichert: ", 0), 0u) << status_text;
  EXPECT_NE(status_text.find(" - "), std::string::npos) << status_text;
  ASSERT_NE(status_text.find("\r\n"), std::string::npos) << status_text;
  EXPECT_EQ(status_text.substr(status_text.find("\r\n")), "\r\n" + t + "\\Konstruktion\\Bilder\\Halter_par_P-17.jpg");

  const std::string doc = R"(<T>\\Konstruktion\\Halter.par)";
  const std::vector<std::string> expected = {
      R"(application 63 get [] 0)",
      R"(application 59 put [{"type":"bool","value":true}] 0)",
      R"(application 2 get [] 0)",
      R"(document 52 get [] 0)",
      R"(document 9 get [] 0)",
      R"(application 21 get [] 0)",
      R"(documents 6 call [{"byref":true,"type":"bstr","value":")" + doc + R"("}] 0)",
      R"(document 52 get [] 0)",
      R"(document 23 get [] 0)",
      R"(document 70 get [] 0)",
      R"(document 18 get [] 0)",
      R"(propertySets 1 get [] 0)",
      R"(propertySets 0 get [{"type":"i2","value":1}] 0)",
      R"(propertySet 1 get [] 0)",
      R"(propertySet 0 get [{"type":"i2","value":1}] 0)",
      R"(property 1 get [] 0)",
      R"(property 2 get [] 0)",
      R"(document 70 get [] 0)",
      R"(application 79 call [{"type":"i4","value":40229}] 0)",
      R"(application 79 call [{"type":"i4","value":40270}] 0)",
      R"(document "CoordinateSystems" get [] 0)",
      R"(coordinateSystems 7 put [{"type":"bool","value":false}] 0)",
      R"(document 48 get [] 0)",
      R"(windows 0 get [{"type":"i2","value":1}] 0)",
      R"(window 4 get [] 0)",
      R"(view 37 call [{"type":"bstr","value":"<T>\\Konstruktion\\Bilder\\Halter_par_P-17.jpg"},{"type":"r8","value":8.0},{"type":"r8","value":4.5},{"type":"missing"},{"type":"r8","value":100.0}] 0)",
      R"(document 35 call [{"type":"bstr","value":"<T>\\Konstruktion\\Bilder\\Halter_par_P-17.stp"}] 0)",
      "status",
      R"(document 9 get [] 0)",
      R"(document 9 get [] 0)",
  };
  EXPECT_EQ(calls, expected);
}

TEST(WineE2E, NoHostRunningShowsTheMessageAndWritesNothing) {
  TempFolder temp;
  temp.Write("Konstruktion\\Halter.par", "x");
  Process quendal(Quote(InstallQuendal(temp, kTypicalSettings)));
  ASSERT_TRUE(quendal.ok());
  const std::optional<ShownBox> box = CloseMessageBoxOf(quendal.id(), 30000);
  ASSERT_TRUE(box.has_value()) << "no message box appeared";
  EXPECT_EQ(box->caption, "Mirolt, Hinweis");
  EXPECT_EQ(box->text,
            "SOLID EDGE nicht geöffnet! Starten Sie SOLID EDGE erneut, öffnen Sie eine Datei und Starten Sie das "
            "Makro nochmals!");
  EXPECT_EQ(quendal.Wait(30000), std::optional<DWORD>(1));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Widen(temp.Text("Konstruktion\\Bilder")))));
}

}  // namespace
}  // namespace quendal
