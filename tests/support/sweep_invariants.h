// The invariants every run of a fault sweep keeps, whatever failed, shared by the Linux sweep and
// the one under Wine: the run ends in time; nothing is deleted but the old picture; nothing is
// written outside the output folder; a success is posted only with both files new; and there is
// exactly one message box whenever the exit status is not 0, none when it is.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quendal::testing {

// How a sweep run ended, as each platform's runner tells it.
struct SweepEnd {
  bool inTime = false;   // it ended by itself within its limit
  long long status = 0;  // its exit status, when it ended in time
  std::size_t boxes = 0;
  std::string boxTexts;  // the message boxes, for the description of a violation
};

// The files of a sweep run: below the temp folder "Konstruktion/Halter.par" (content "model")
// beside "Notizen.txt" ("keep"), the output folder "Konstruktion/Bilder/" with "Anderes.jpg"
// ("keep") and the old picture ("old picture"). files maps every file below the temp folder
// except the program's own and the host's scenario and trace, by its relative path with '/', to
// its content; relative gives that key for a path the program posted. One description for each
// violation.
inline std::vector<std::string> SweepViolations(const SweepEnd& end,
                                                const std::map<std::string, std::string>& files,
                                                const std::vector<nlohmann::json>& trace,
                                                const std::function<std::string(const std::string&)>& relative) {
  std::vector<std::string> v;
  if (!end.inTime) v.push_back("did not end in time");
  const auto keep = [&](const std::string& rel, const std::string& content) {
    auto it = files.find(rel);
    if (it == files.end() || it->second != content) v.push_back(rel + " lost or changed");
  };
  keep("Konstruktion/Halter.par", "model");
  keep("Konstruktion/Bilder/Anderes.jpg", "keep");
  keep("Konstruktion/Notizen.txt", "keep");
  for (const auto& [rel, content] : files) {
    if (rel != "Konstruktion/Halter.par" && rel != "Konstruktion/Notizen.txt" &&
        rel.rfind("Konstruktion/Bilder/", 0) != 0)
      v.push_back("written outside the output folder: " + rel);
  }
  for (const nlohmann::json& e : trace) {
    if (e.value("object", "") != "application" || e.value("member", nlohmann::json()) != 46 ||
        e.value("error", 1) != 0)
      continue;
    // A posted success names the picture; it and the STEP copy beside it must be new files.
    const std::string status = e["args"][0]["value"];
    const std::size_t line = status.find("\r\n");
    if (line == std::string::npos) {
      v.push_back("success posted without a picture: " + status);
      continue;
    }
    const std::string rel = relative(status.substr(line + 2));
    const std::string step = rel.substr(0, rel.rfind('.')) + ".stp";
    auto it = files.find(rel);
    if (it == files.end() || it->second == "old picture" || !files.count(step))
      v.push_back("success posted without both files: " + status);
  }
  if (end.inTime && (end.status == 0) != (end.boxes == 0))
    v.push_back("message boxes do not fit exit status " + std::to_string(end.status) + ": " + end.boxTexts);
  if (end.boxes > 1) v.push_back("more than one message box: " + end.boxTexts);
  return v;
}

// For a run whose host died when call k (1-based) of the typical run arrived: nothing was
// deleted or made from then on, and an old picture moved aside was put back, so the files are as
// that call found them. picture and step number the calls that write the picture and the STEP
// copy ("Konstruktion/Bilder/Halter_par_P-17.*"); with Auto=1 the old picture is there, as it
// was, until the picture call has succeeded.
inline std::vector<std::string> FilesAfterTheHostDied(const std::map<std::string, std::string>& files,
                                                      std::size_t k, std::size_t picture, std::size_t step) {
  std::vector<std::string> v;
  const auto old = files.find("Konstruktion/Bilder/Halter_par_P-17.jpg");
  const bool oldKept = old != files.end() && old->second == "old picture";
  const bool newPicture = old != files.end() && !oldKept;
  if (oldKept != (k <= picture)) v.push_back(oldKept ? "old picture kept" : "old picture lost");
  for (const auto& [name, content] : files) {
    if (name.find(".quendal-alt") != std::string::npos) v.push_back("a moved-aside file left: " + name);
  }
  if (newPicture != (k > picture)) v.push_back(newPicture ? "picture made" : "picture missing");
  const bool stepMade = files.count("Konstruktion/Bilder/Halter_par_P-17.stp") != 0;
  if (stepMade != (k > step)) v.push_back(stepMade ? "STEP copy made" : "STEP copy missing");
  return v;
}

}  // namespace quendal::testing
