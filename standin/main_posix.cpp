// cad-standin: plays the running CAD application for Quendal on a machine that has none.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "standin/object_model.h"
#include "standin/scenario.h"
#include "standin/server_posix.h"
#include "standin/trace.h"

namespace {

using namespace quendal::standin;

// Doubles as the file name of the socket that main creates in the running-objects folder.
constexpr char kProgId[] = "SolidEdge.Application";

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // scenario, trace file or registration refused
constexpr int kExitUsage = 2;
constexpr int kExitHostDied = 3;  // an {"exitAtCall"} fault

constexpr char kUsage[] =
    "usage: cad-standin SCENARIO.json [--trace TRACE.jsonl] [--once] [--drop-silent SECONDS]\n"
    "                   [--drop-idle SECONDS]\n"
    "\n"
    "Plays the running CAD application (SolidEdge.Application) for Quendal: serves its automation\n"
    "calls from the scenario file over a Unix socket in $XDG_RUNTIME_DIR/running-objects (or\n"
    "/tmp/running-objects-UID), and writes the pictures and STEP files it is asked for.\n"
    "\n"
    "  --trace FILE  write every call, look-up, interface query and release as JSON Lines\n"
    "  --once        end when the first client disconnects\n"
    "  --drop-silent SECONDS\n"
    "                drop a client silent for that long in the middle of a message (default 60)\n"
    "  --drop-idle SECONDS\n"
    "                drop a connection that has sent nothing for that long since it opened\n"
    "                (default 300)\n"
    "  --help        show this text\n"
    "\n"
    "Prints \"ready\" when it accepts calls; ends on SIGTERM or SIGINT and removes its socket.\n";

// Write end of the stop pipe, global because a signal handler gets no context argument; -1 until
// InstallStopSignals has made the pipe.
int g_stopWrite = -1;

// Turns a signal into one byte in the pipe whose read end Serve is given. It calls only write,
// which is async-signal-safe, and puts errno back so that the code it interrupted doesn't see a
// changed value. The pipe is non-blocking, so a full one drops the byte instead of hanging the
// handler.
void OnStopSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(g_stopWrite, &byte, 1);
  errno = saved;
}

struct Options {
  std::string scenario;
  std::optional<std::string> trace;
  bool once = false;
  bool help = false;
  std::chrono::milliseconds dropSilent = SocketServer::kSilenceLimit;
  std::chrono::milliseconds dropIdle = SocketServer::kIdleLimit;
};

// A number of seconds for option (more than 0, at most a day) from argv[i + 1].
bool ParseSeconds(int argc, char** argv, int& i, std::chrono::milliseconds& out, std::string& error) {
  const std::string option = argv[i];
  char* end = nullptr;
  const double seconds = i + 1 < argc ? std::strtod(argv[i + 1], &end) : 0;
  // The order matters: with no argument left, end is still null and must not be dereferenced. The
  // negated range check also turns away NaN, which strtod accepts as text.
  if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' || !(seconds > 0 && seconds <= 86400)) {
    error = option + " needs a number of seconds";
    return false;
  }
  // Steps over the value, so that the caller's loop goes on with the argument after it.
  ++i;
  // Fractions of a millisecond are cut off: 2.5 becomes 2500 ms.
  out = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  return true;
}

// Reads the arguments from left to right; a repeated option overwrites the earlier one. --help
// doesn't end the loop, so a bad argument after it is still an error.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--once") {
      options.once = true;
    } else if (arg == "--trace") {
      if (i + 1 >= argc) {
        error = "--trace needs a file name";
        return false;
      }
      options.trace = argv[++i];
    } else if (arg == "--drop-silent") {
      if (!ParseSeconds(argc, argv, i, options.dropSilent, error)) return false;
    } else if (arg == "--drop-idle") {
      if (!ParseSeconds(argc, argv, i, options.dropIdle, error)) return false;
    } else if (arg.rfind("--trace=", 0) == 0) {
      options.trace = arg.substr(8);
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" doesn't get here; it counts as a scenario name.
      error = "unknown option " + arg;
      return false;
    } else if (options.scenario.empty()) {
      options.scenario = arg;
    } else {
      error = "more than one scenario file given (" + options.scenario + ", " + arg + ")";
      return false;
    }
  }
  if (!options.help && options.scenario.empty()) {
    error = "no scenario file given";
    return false;
  }
  // Catches both "--trace=" and an empty argument after --trace.
  if (options.trace && options.trace->empty()) {
    error = "--trace needs a file name";
    return false;
  }
  return true;
}

// Makes the pipe before the handlers, so that no handler can run without a descriptor to write to.
// On success stopRead holds the read end.
bool InstallStopSignals(int& stopRead) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  stopRead = fds[0];
  g_stopWrite = fds[1];
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGTERM, &action, nullptr) != 0 || sigaction(SIGINT, &action, nullptr) != 0) return false;
  // Writing to a connection the peer has closed then fails with EPIPE instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::cerr << "cad-standin: " << error << "\n\n" << kUsage;
    return kExitUsage;
  }
  if (options.help) {
    std::cout << kUsage << std::flush;
    return kExitOk;
  }

  Scenario scenario;
  // Loaded before the trace file is opened, since opening truncates it: a refused scenario leaves
  // an earlier trace intact.
  if (!LoadScenario(options.scenario, scenario, error)) {
    std::cerr << "cad-standin: " << error << '\n';
    return kExitFailure;
  }

  // Declared before the writer and the model, so it is destroyed after both.
  std::ofstream traceFile;
  std::unique_ptr<TraceWriter> trace;
  if (options.trace) {
    traceFile.open(*options.trace, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!traceFile) {
      std::cerr << "cad-standin: cannot write the trace file " << *options.trace << ": "
                << std::strerror(errno) << '\n';
      return kExitFailure;
    }
    trace = std::make_unique<TraceWriter>(traceFile);
  }

  int stopRead = -1;
  // Done before the socket exists: a stop signal during the remaining start-up waits as a byte in
  // the pipe instead of killing the process with its socket left behind.
  if (!InstallStopSignals(stopRead)) {
    std::cerr << "cad-standin: cannot install signal handlers: " << std::strerror(errno) << '\n';
    return kExitFailure;
  }

  const std::string folder = RunningObjectsFolder();
  if (!PrepareRunningObjectsFolder(folder, error)) {
    std::cerr << "cad-standin: " << error << '\n';
    return kExitFailure;
  }
  SocketServer server(folder + "/" + kProgId, options.dropSilent, options.dropIdle);
  if (!server.Listen(error)) {
    std::cerr << "cad-standin: " << error << '\n';
    return kExitFailure;
  }

  // Takes over the scenario, which is not to be used afterwards; the trace pointer is null without
  // --trace.
  ObjectModel model(std::move(scenario), trace.get(), &std::cerr);
  // Printed only once Listen has succeeded, and flushed because stdout is buffered when it goes to
  // a pipe, where a waiting parent process would otherwise not see the line.
  std::fputs("ready\n", stdout);
  std::fflush(stdout);

  const SocketServer::Outcome outcome = server.Serve(model, options.once, stopRead);
  server.Close();
  // Every outcome but kHostDied, a stop by signal included, exits with 0.
  return outcome == SocketServer::Outcome::kHostDied ? kExitHostDied : kExitOk;
}
