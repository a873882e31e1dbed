// Starts the real cad-standin with a scenario in a private runtime folder, and reads its trace.
// POSIX only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/runtime_folder.h"
#include "support/scenarios.h"
#include "support/temp_files.h"

namespace quendal::testing {

namespace fs = std::filesystem;

// Runs cad-standin SCENARIO --trace TRACE with XDG_RUNTIME_DIR pointing at runtimeFolder.
class StandinProcess {
 public:
  // Returns when the host prints the line "ready", when its stdout closes, or after 20 seconds.
  // None of these throws, so a test has to check ready() before relying on the host.
  StandinProcess(const fs::path& workFolder, const nlohmann::json& scenario, const std::string& extraArg = {})
      : runtime_(workFolder / "runtime"),
        scenario_(workFolder / "scenario.json"),
        trace_(workFolder / "trace.jsonl") {
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    WriteFile(scenario_, scenario.dump(2));
    int pipeFds[2];
    // Without a pipe nothing is forked: pid_ stays -1, ready() stays false and Stop() returns -1.
    if (::pipe(pipeFds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(pipeFds[1], STDOUT_FILENO);
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
      ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
      std::vector<std::string> args = {STANDIN_BIN, scenario_.string(), "--trace", trace_.string()};
      if (!extraArg.empty()) args.push_back(extraArg);
      // argv holds pointers into the strings of args, so it is filled only after the last
      // push_back there; a later one could reallocate args and leave them dangling.
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    // Wait for "ready" (bounded).
    std::string line;
    char c;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    while (std::chrono::steady_clock::now() < deadline) {
      // The read does not block, so the deadline is checked even while the host is silent. A
      // result of 0 means every write end is closed, as when execv failed and the child left with
      // 127.
      const ssize_t n = ::read(pipeFds[0], &c, 1);
      if (n == 1) {
        if (c == '\n') {
          if (line == "ready") {
            ready_ = true;
            break;
          }
          // Any other line is dropped, so output before "ready" does no harm.
          line.clear();
        } else {
          line += c;
        }
      } else if (n == 0) {
        break;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    ::close(pipeFds[0]);
  }

  ~StandinProcess() { Stop(); }
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;

  bool ready() const { return ready_; }
  const fs::path& runtimeFolder() const { return runtime_; }
  const fs::path& tracePath() const { return trace_; }

  // Ends the host (SIGTERM) and waits for it; returns its exit status (or -1).
  int Stop() {
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Makes a second Stop(), such as the destructor's, return the stored status instead of
    // signalling a process id that may since belong to another process.
    pid_ = -1;
    // An exit with status 3 gives 3; an end by a signal, SIGTERM included, gives -1.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

  std::vector<nlohmann::json> Trace() const {
    std::vector<nlohmann::json> events;
    std::ifstream in(trace_);
    std::string line;
    while (std::getline(in, line)) {
      // A line that is not valid JSON does not throw but is kept as a discarded value, which
      // is_object() in Calls() filters out.
      if (!line.empty()) events.push_back(nlohmann::json::parse(line, nullptr, false));
    }
    return events;
  }

  // The dispatch calls of the trace (lines with "n").
  std::vector<nlohmann::json> Calls() const {
    std::vector<nlohmann::json> calls;
    for (auto& e : Trace()) {
      if (e.is_object() && e.contains("n")) calls.push_back(e);
    }
    return calls;
  }

 private:
  fs::path runtime_, scenario_, trace_;
  pid_t pid_ = -1;
  int status_ = -1;
  bool ready_ = false;
};

}  // namespace quendal::testing
