// cad-standin on Windows: the stand-in host's model served as COM objects through the Running
// Object Table, under the class id that "SolidEdge.Application" maps to in this prefix.
//   cad-standin.exe --register
//   cad-standin.exe SCENARIO.json [--trace TRACE.jsonl] [--once] [--stop-event NAME]
// It prints "ready" when it accepts calls and runs until the named event is set, Ctrl+C, or, with
// --once, the client has released every object it held.
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "host/com_scoped.h"
#include "platform/wide_text_win.h"
#include "standin/object_model.h"
#include "standin/scenario.h"
#include "standin/trace.h"
#include "standin/win/com_face_win.h"
#include "standin/win/registration_win.h"

namespace quendal::standin {
namespace {

HANDLE g_stop = nullptr;
bool g_once = false;
bool g_hadClient = false;
DWORD g_mainThread = 0;

void OnLiveObjects(std::size_t live) {
  if (live > 0) g_hadClient = true;
  if (g_once && g_hadClient && live == 0) PostThreadMessageW(g_mainThread, WM_QUIT, 0, 0);
}

BOOL WINAPI OnConsoleControl(DWORD) {
  SetEvent(g_stop);
  return TRUE;
}

std::wstring ExecutableFolder() {
  wchar_t name[32768];
  const DWORD n = GetModuleFileNameW(nullptr, name, 32768);
  std::wstring path(name, n);
  return path.substr(0, path.find_last_of(L"\\/"));
}

int Usage() {
  std::fprintf(stderr,
               "usage: cad-standin --register\n"
               "       cad-standin SCENARIO.json [--trace TRACE.jsonl] [--once] [--stop-event NAME]\n");
  return 2;
}

int Serve(const std::string& scenarioPath, const std::optional<std::string>& tracePath,
          const std::wstring& stopEvent) {
  Scenario scenario;
  std::string error;
  if (!LoadScenario(scenarioPath, scenario, error)) {
    std::fprintf(stderr, "cad-standin: %s\n", error.c_str());
    return 2;
  }
  std::ofstream traceFile;
  std::unique_ptr<TraceWriter> trace;
  if (tracePath) {
    traceFile.open(std::filesystem::path(Widen(*tracePath)), std::ios::binary | std::ios::trunc);
    if (!traceFile) {
      std::fprintf(stderr, "cad-standin: cannot write the trace %s\n", tracePath->c_str());
      return 2;
    }
    trace = std::make_unique<TraceWriter>(traceFile);
  }

  g_stop = CreateEventW(nullptr, TRUE, FALSE, stopEvent.empty() ? nullptr : stopEvent.c_str());
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  g_mainThread = GetCurrentThreadId();
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the thread's queue, for WM_QUIT

  const host::ScopedComInitializer com;
  if (!com.Succeeded()) {
    std::fprintf(stderr, "cad-standin: CoInitializeEx failed: 0x%08lX\n",
                 static_cast<unsigned long>(com.hr()));
    return 1;
  }
  int status = 0;
  {
    // Members reached by name get numbers unlike the POSIX face's, so that no client can rely on one.
    ObjectModel model(std::move(scenario), trace.get(), &std::cerr, contract::kComByNameBase);
    // Registered for the apartment; revoked before the model goes.
    IMessageFilter* filter = NewBusyFilter(model);
    IMessageFilter* previous = nullptr;
    CoRegisterMessageFilter(filter, &previous);
    if (previous) previous->Release();
    IUnknown* running = NewRunningObject(model, OnLiveObjects);
    HRESULT hr;
    DWORD cookie = 0;
    hr = RegisterActiveObject(running, kStandinClsid, ACTIVEOBJECT_STRONG, &cookie);
    if (FAILED(hr)) {
      std::fprintf(stderr, "cad-standin: RegisterActiveObject failed: 0x%08lX\n",
                   static_cast<unsigned long>(hr));
      status = 1;
    } else {
      std::printf("ready\n");
      std::fflush(stdout);
      for (bool runningLoop = true; runningLoop;) {
        const DWORD woke = MsgWaitForMultipleObjects(1, &g_stop, FALSE, INFINITE, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) break;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
          if (msg.message == WM_QUIT) {
            runningLoop = false;
            break;
          }
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
      }
      RevokeActiveObject(cookie, nullptr);
    }
    // Cuts every client off; the objects they still hold are the model's to count.
    CoDisconnectObject(running, 0);
    running->Release();
    model.Disconnect();
    CoRegisterMessageFilter(nullptr, nullptr);
    filter->Release();
  }
  return status;
}

int Main(int argc, wchar_t** argv) {
  std::optional<std::string> scenario, trace;
  std::wstring stopEvent;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--register") {
      std::string error;
      if (!RegisterStandin(ExecutableFolder() + L"\\cad-standin.tlb", error)) {
        std::fprintf(stderr, "cad-standin: %s\n", error.c_str());
        return 1;
      }
      std::printf("registered\n");
      return 0;
    } else if (arg == L"--once") {
      g_once = true;
    } else if (arg == L"--trace" && i + 1 < argc) {
      trace = Narrow(argv[++i]);
    } else if (arg == L"--stop-event" && i + 1 < argc) {
      stopEvent = argv[++i];
    } else if (!scenario && !arg.starts_with(L"--")) {
      scenario = Narrow(arg);
    } else {
      return Usage();
    }
  }
  if (!scenario) return Usage();
  return Serve(*scenario, trace, stopEvent);
}

}  // namespace
}  // namespace quendal::standin

int wmain(int argc, wchar_t** argv) { return quendal::standin::Main(argc, argv); }
