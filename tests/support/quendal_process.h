// Runs a copy of the real quendal from a folder of its own (with a Torvane.ini beside it), as a
// designer would start it, and captures what it shows and its exit status.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/gcc12_restrict.h"
#include "support/standin_process.h"
#include "support/typical_run.h"

namespace quendal::testing {

struct QuendalRun {
  int status = -1;  // exit status; -1 when killed or not started
  bool timedOut = false;
  std::string messages;  // standard error: the message boxes
  std::string output;    // standard output
};

// Copies the program into folder (with settings as its Torvane.ini unless settings is null) and
// runs it with the given runtime folder and locale; bounded by timeout, and by addressSpace bytes
// of memory when that is not 0.
inline QuendalRun RunQuendal(const fs::path& folder, const std::string* settings, const fs::path& runtime,
                             const std::string& locale = "de_DE.UTF-8",
                             std::chrono::seconds timeout = std::chrono::seconds(60),
                             rlim_t addressSpace = 0) {
  fs::create_directories(folder);
  const fs::path exe = folder / "quendal";
  std::error_code ec;
  fs::copy_file(QUENDAL_BIN, exe, fs::copy_options::overwrite_existing, ec);
  if (settings != nullptr) WriteFile(folder / "Torvane.ini", *settings);

  QuendalRun run;
  const fs::path errPath = folder / ".stderr", outPath = folder / ".stdout";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, STDERR_FILENO);
    ::dup2(out, STDOUT_FILENO);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, STDIN_FILENO);
    ::chdir(folder.c_str());
    if (addressSpace != 0) {
      const rlimit limit{addressSpace, addressSpace};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.string(), "LC_ALL=" + locale,
                                    "PATH=/usr/bin:/bin", "TZ=UTC"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = exe.string();
    char* argv[] = {path.data(), nullptr};
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int wstatus = 0;
  while (true) {
    const pid_t done = ::waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      run.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!run.timedOut && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  run.messages = ReadFile(errPath);
  run.output = ReadFile(outPath);
  fs::remove(errPath, ec);
  fs::remove(outPath, ec);
  return run;
}

// Starts cad-standin with scenario below folder, runs quendal from folder/Programm with settings
// as its Torvane.ini, stops the host, and gives its trace.
inline QuendalRun RunAgainstHost(const fs::path& folder, const nlohmann::json& scenario,
                                 const std::string& settings, std::vector<nlohmann::json>& trace) {
  trace.clear();  // a host that does not start leaves no trace, not the last run's
  StandinProcess host(folder, scenario);
  QuendalRun run;
  if (!host.ready()) return run;
  run = RunQuendal(folder / "Programm", &settings, host.runtimeFolder());
  host.Stop();
  trace = host.Trace();
  return run;
}

// Every file and folder below root but the program's own (Programm/), the host's runtime folder,
// scenario and trace: by its relative path, a file's content, a folder "<folder>".
inline std::map<std::string, std::string> TreeBelow(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    if (rel.rfind("Programm", 0) == 0 || rel.rfind("runtime", 0) == 0 || rel == "scenario.json" ||
        rel == "trace.jsonl")
      continue;
    tree[rel] = e.is_regular_file() ? ReadFile(e.path()) : "<folder>";
  }
  return tree;
}

}  // namespace quendal::testing
