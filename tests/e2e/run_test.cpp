// The real quendal against the real cad-standin: files, messages, exit status and the trace.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <regex>

#include "support/picture_size.h"
#include "support/quendal_process.h"
#include "support/typical_run.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

// With the scene's document Halter.par and its property Projekt = P-17, these settings name the
// picture Halter_par_P-17.jpg in the folder Bilder beside the document. ExistingFilePolicies
// rewrites the text "Auto=1" by pattern, so that key has to stay spelled this way.
constexpr char kTypicalSettings[] =
    "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\nAuto=1\r\n"
    "[JPG]\r\nName=%{Dateiname}_%{Projekt}\r\nEndung=.jpg\r\n";

// One run's world: a temp folder with the document, the scenario, the host and what it traced.
class Scene {
 public:
  // Prepares a saved document whose property set Custom holds one usable value (Projekt) and one
  // null (Leer), which the unreadable-value case needs. Nothing is started here, so a test can
  // still change scenario_ before RunProgram hands it to the host.
  Scene() {
    document_ = temp_ / "Konstruktion/Halter.par";
    WriteFile(document_, "model");
    // The scenario holds the path as its own value. A test that points document_ at another file
    // must also set fullName in the scenario, as the drawing tests do.
    scenario_ = OneDocumentScenario(
        document_, {{{"name", "Custom"},
                     {"properties",
                      {{{"name", "Projekt"}, {"value", "P-17"}}, {{"name", "Leer"}, {"value", nullptr}}}}}});
    fs::create_directories(temp_.path() / "runtime");
    // Replacing rather than adding sets the mode to exactly read, write and search for the owner,
    // whatever the umask left on the new folder.
    fs::permissions(temp_.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }

  // Starts the host with the scenario, runs quendal with settings, stops the host.
  // settings: the text of Torvane.ini, or nothing for no file.
  QuendalRun RunProgram(std::optional<std::string> settings = std::string(kTypicalSettings),
                        bool withHost = true, std::chrono::seconds timeout = std::chrono::seconds(60),
                        const std::string& locale = "de_DE.UTF-8") {
    if (withHost) {
      // On a second run in the same scene the new host is constructed before the old object is
      // destroyed. That works because the previous RunProgram has already stopped the old process.
      host_ = std::make_unique<StandinProcess>(temp_.path(), scenario_);
      EXPECT_TRUE(host_->ready());
    }
    // A null pointer means no settings file at all, which is a different case from a file with
    // empty text.
    QuendalRun run = RunQuendal(temp_.path() / "Programm", settings ? &*settings : nullptr,
                                temp_.path() / "runtime", locale, timeout);
    // An EXPECT and not an ASSERT, because googletest's fatal assertions need a function returning
    // void and this one returns the run.
    EXPECT_FALSE(run.timedOut);
    if (host_) {
      // The host is stopped before its trace is read, so that the checks below and in the tests
      // look at a finished trace.
      host_->Stop();
      // Rebuilt for each run with a host, so Called answers for the latest run and not for the sum
      // of all runs in this scene.
      calls_.clear();
      for (const json& c : host_->Calls()) calls_.push_back(CallSignature(c));
      // References are counted for runs that reached their end: 0 for success, 2 for files that
      // failed on the way. Runs with status 1 broke off early and are not held to it.
      if (run.status == 0 || run.status == 2) {
        EXPECT_EQ(Unreleased(), 0) << "references left after a normal end";
      }
    }
    return run;
  }

  // Takes the count from the first disconnect event. Without such an event, or without the count
  // in it, the result is -1, which also fails the caller's comparison with 0, so a missing
  // disconnect does not pass as a clean release.
  int Unreleased() const {
    for (const json& e : host_->Trace()) {
      if (e.value("event", "") == "disconnect") return e.value("unreleased", -1);
    }
    return -1;
  }

  // Matches the whole signature, argument types included: "application 46 put(bstr)" is not found
  // if the call was made with another type. Keep this in mind for expectations that something was
  // not called, as a misspelt signature passes them.
  bool Called(const std::string& signature) const {
    return std::find(calls_.begin(), calls_.end(), signature) != calls_.end();
  }

  // Includes calls the host refused, so a non-empty result shows that a call was made, not that it
  // succeeded; check its "error" for that. Needs a scene that has run with a host, since host_ is
  // dereferenced.
  std::vector<json> CallsTo(const std::string& object, int member) const {
    std::vector<json> out;
    for (const json& c : host_->Calls()) {
      if (c["object"] == object && c["member"] == member) out.push_back(c);
    }
    return out;
  }

  std::string Bilder(const std::string& name) const { return temp_ / ("Konstruktion/Bilder/" + name); }

  // Every file below the temp folder but the program's own and the host's.
  std::vector<std::string> WrittenFiles() const {
    // Paths are relative to the temp folder, so tests can compare them as fixed text. Only regular
    // files are listed: an empty Bilder folder does not show up.
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(temp_.path())) {
      const std::string rel = fs::relative(e.path(), temp_.path()).string();
      if (e.is_regular_file() && rel.rfind("Programm/", 0) != 0 && rel.rfind("runtime", 0) != 0 &&
          rel != "scenario.json" && rel != "trace.jsonl")
        files.push_back(rel);
    }
    // Directory iteration has no defined order; sorting lets the tests compare against a fixed
    // list, which they must therefore write in byte order.
    std::sort(files.begin(), files.end());
    return files;
  }

  // Builds the text a message box is expected to leave in the run's messages. An empty line still
  // gets its indent: lines {"a", ""} under "exclamation" and "Quendal" give "exclamation:
  // Quendal", "  a" and a line of two spaces.
  static std::string Box(const std::string& icon, const std::string& caption,
                         std::vector<std::string> lines) {
    std::string s = icon + ": " + caption + "\n";
    for (const auto& l : lines) s += "  " + l + "\n";
    return s;
  }

  // Declared first and so destroyed last: the host process object goes away while the folder it
  // works in still exists.
  TempFolder temp_;
  std::string document_;
  json scenario_;
  std::unique_ptr<StandinProcess> host_;
  std::vector<std::string> calls_;
};

// Googletest builds a new fixture for each test, so every test starts with its own folder,
// document and scenario.
class RunTest : public ::testing::Test, public Scene {};

// Either way the host declares the collections' item (member 0): as a method or as a property.
class TypicalRunTest : public ::testing::TestWithParam<const char*>, public Scene {};
INSTANTIATE_TEST_SUITE_P(ItemKind, TypicalRunTest, ::testing::Values("method", "property"));

TEST_P(TypicalRunTest, WritesBothFilesAndPostsTheStatus) {
  scenario_["itemKind"] = GetParam();
  const QuendalRun run = RunProgram();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "");

  const std::string picture = Bilder("Halter_par_P-17.jpg");
  EXPECT_EQ(WrittenFiles(),
            (std::vector<std::string>{"Konstruktion/Bilder/Halter_par_P-17.jpg",
                                      "Konstruktion/Bilder/Halter_par_P-17.stp", "Konstruktion/Halter.par"}));
  // FF D8 FF opens a JPEG file and "ISO-10303-21;" a STEP file, so this tells real output from an
  // empty or wrongly typed file without comparing contents.
  EXPECT_EQ(ReadFile(picture).substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_EQ(ReadFile(Bilder("Halter_par_P-17.stp")).substr(0, 13), "ISO-10303-21;");

  std::vector<std::string> calls;
  for (const json& c : host_->Calls()) calls.push_back(CallWithFlags(c));
  EXPECT_EQ(calls, TypicalRunCalls(GetParam()));

  // After the last call: the pass lets go of window, property sets and document, in this order,
  // then the run of the application, the active document and the documents collection.
  std::vector<std::string> tail;
  // Walks back from the end of the trace to the last entry with "n", the number that calls carry.
  // Inserting at the front turns the entries found in reverse back into the order in which they
  // happened.
  const std::vector<json> trace = host_->Trace();
  for (auto it = trace.rbegin(); it != trace.rend() && !it->contains("n"); ++it) {
    tail.insert(tail.begin(), it->contains("release") ? it->value("object", "?") : it->value("event", "?"));
  }
  EXPECT_EQ(tail, (std::vector<std::string>{"window", "propertySets", "document", "application", "document",
                                            "documents", "disconnect"}));

  // The size check is fatal because the lines after it index both entries.
  const std::vector<json> commands = CallsTo("application", 79);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0]["args"][0]["value"], 40229);
  EXPECT_EQ(commands[1]["args"][0]["value"], 40270);
  // Width 8.0, height 4.5 and resolution 100.0 are the built-in values, since the typical settings
  // set none of them. Argument 3 is the one passed as missing, so it is skipped here. at(0) throws
  // if there was no such call, which googletest reports as a failure.
  const json image = CallsTo("view", 37).at(0);
  EXPECT_EQ(image["args"][0]["value"], picture);
  EXPECT_EQ(image["args"][1]["value"], 8.0);
  EXPECT_EQ(image["args"][2]["value"], 4.5);
  EXPECT_EQ(image["args"][4]["value"], 100.0);
  EXPECT_EQ(CallsTo("document", 35).at(0)["args"][0]["value"], Bilder("Halter_par_P-17.stp"));
  EXPECT_EQ(CallsTo("documents", 6).at(0)["args"][0]["value"], document_);
  // The comparison on the right is itself the expected value: true for member 59 of the
  // application, false for the coordinate systems, which are being hidden.
  for (const json& c : host_->Calls()) {
    if (c["object"] == "coordinateSystems" || (c["object"] == "application" && c["member"] == 59)) {
      EXPECT_EQ(c["args"][0]["value"], c["object"] == "application");
    }
  }
  const std::string status = CallsTo("application", 46).at(0)["args"][0]["value"];
  // The time is checked by its shape only, as it differs on each run. The inner replacement puts a
  // backslash before each special character of the path, so ".jpg" becomes "\.jpg" and its dot
  // cannot match just any character.
  EXPECT_TRUE(std::regex_match(
      status, std::regex("Ausdruck gespeichert: \\d\\d\\.\\d\\d\\.\\d{4} - \\d\\d:\\d\\d:\\d\\d\r\n" +
                         std::regex_replace(picture, std::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&"))))
      << status;
}

// A busy host rejects calls without executing them; the program sends each again until the host
// takes it, so a host busy for a while changes nothing but the time the run takes.
TEST(BusyHostTest, ABusySpellAtAnyStepEndsTheRunNormally) {
  for (const char* at : {"propertySets 1", "view 37", "document 35", "application 46"}) {
    SCOPED_TRACE(at);
    // A fresh scene for each step keeps the files of one pass from satisfying the checks of the
    // next.
    Scene s;
    const int n = TypicalRunCallNumber(at);
    // The fault is placed by call number, looked up from the expected sequence of a typical run,
    // and turns the call away three times from there on.
    s.scenario_["faults"] = {{{"busy", {{"fromCall", n}, {"rejections", 3}}}}};
    const QuendalRun run = s.RunProgram();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.messages, "");
    EXPECT_EQ(s.WrittenFiles(), (std::vector<std::string>{"Konstruktion/Bilder/Halter_par_P-17.jpg",
                                                          "Konstruktion/Bilder/Halter_par_P-17.stp",
                                                          "Konstruktion/Halter.par"}));
    // Rejected attempts appear in Trace() but not in Calls(): the status text counts as one call
    // although it may have been sent four times. So the list below must equal that of an
    // undisturbed run.
    EXPECT_EQ(s.CallsTo("application", 46).size(), 1u);
    std::vector<std::string> calls;
    for (const json& c : s.host_->Calls()) calls.push_back(CallWithFlags(c));
    EXPECT_EQ(calls, TypicalRunCalls("method"));
    std::vector<std::string> rejected;
    for (const json& e : s.host_->Trace()) {
      if (e.value("rejected", false))
        rejected.push_back(e["object"].get<std::string>() + " " + e["member"].dump());
    }
    EXPECT_EQ(rejected, std::vector<std::string>(3, at));
  }
}

// Without a host the settings file is never read: a broken one does not change the message.
TEST_F(RunTest, NoHostRunning) {
  // The second text has a height that is no number, which under a running host ends with a message
  // of its own, as MessagesThatEndTheRun shows.
  for (const std::string& settings : {std::string(kTypicalSettings), std::string("[JPG]\nHöhe=abc\n")}) {
    SCOPED_TRACE(settings);
    const QuendalRun run = RunProgram(settings, /*withHost=*/false);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.messages,
              Box("information", "Mirolt, Hinweis",
                  {"SOLID EDGE nicht geöffnet! Starten Sie SOLID EDGE erneut, öffnen Sie eine Datei und "
                   "Starten Sie das Makro nochmals!"}));
    EXPECT_EQ(WrittenFiles(), std::vector<std::string>{"Konstruktion/Halter.par"});
  }
}

TEST_F(RunTest, NoActiveDocument) {
  scenario_["active"] = nullptr;
  const QuendalRun run = RunProgram();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.messages, Box("information", "Mirolt erstellen, Hinweis", {"Kein SE Document aktiv!"}));
  EXPECT_EQ(WrittenFiles(), std::vector<std::string>{"Konstruktion/Halter.par"});
}

TEST_F(RunTest, RefusedFlagStillReachesTheDocument) {
  // A fault without further fields refuses the calls to this member; here that is the flag the
  // application is given before the document is fetched.
  scenario_["faults"] = {{{"object", "application"}, {"member", 59}}};
  const QuendalRun run = RunProgram();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "");
  EXPECT_TRUE(fs::exists(Bilder("Halter_par_P-17.jpg")));
}

// One row of the policy table: what lies in the folder beforehand, then what the run must do with
// it. In the table, policy 2 leaves the document out, 1 deletes the old picture first, and other
// values write to the same name.
struct PolicyCase {
  const char* label;
  int policy;
  bool pictureThere, stepThere, readOnly;
  bool requested;  // picture and STEP requested
  int status;
  bool oldPictureKept;
  const char* previewNote;  // behind the picture in a preview first
};

// What each policy does to the files there, as a preview tells it first and the run then does it.
TEST_F(RunTest, ExistingFilePolicies) {
  const PolicyCase cases[] = {
      {"leave out", 2, true, false, false, false, 0, true, " (vorhanden – Dokument wird ausgelassen)"},
      {"delete first", 1, true, false, false, true, 0, false, " (vorhanden – wird ersetzt)"},
      {"neither: same name again", 0, true, false, false, true, 0, false,
       " (vorhanden – wird überschrieben)"},
      {"out of range is neither", 99999, true, false, false, true, 0, false,
       " (vorhanden – wird überschrieben)"},
      {"only the picture decides", 2, false, true, false, true, 0, false, ""},
      {"refused deletion", 1, true, false, true, false, 1, true,
       " (vorhanden – schreibgeschützt, wird nicht ersetzt)"},
      // Written over, a read-only file is the host's to refuse; this one writes over it, as a
      // POSIX program may.
      {"read-only, same name again", 0, true, false, true, true, 0, false,
       " (vorhanden – wird überschrieben)"},
  };
  for (const PolicyCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string picture = Bilder("Halter_par_P-17.jpg"), step = Bilder("Halter_par_P-17.stp");
    // The cases share one folder, so the files of the case before are cleared first. Removing a
    // file that does not exist is no error here.
    fs::remove(picture), fs::remove(step);
    if (c.pictureThere) WriteFile(picture, "old");
    if (c.stepThere) WriteFile(step, "old");
    // On POSIX, deleting a file depends on the rights of its folder and not on its own. The
    // refusal expected under policy 1 therefore has to come from a look at the file's permissions.
    if (c.readOnly) fs::permissions(picture, fs::perms::owner_write, fs::perm_options::remove);
    std::string settings = kTypicalSettings;
    settings = std::regex_replace(settings, std::regex("Auto=1"), "Auto=" + std::to_string(c.policy));

    // "$&" keeps the matched key and adds Probelauf on the line after it, so "Auto=2" is followed
    // by "Probelauf=1" and both stay inside [Allgemein].
    const QuendalRun preview =
        RunProgram(std::regex_replace(settings, std::regex("Auto=-?[0-9]+"), "$&\r\nProbelauf=1"));
    EXPECT_EQ(preview.status, 0);
    // The line break right after the note makes the match exact. With an empty note the line must
    // end after the path, so an unexpected remark fails too.
    EXPECT_NE(preview.messages.find("\n  " + picture + c.previewNote + "\n"), std::string::npos)
        << preview.messages;

    // Runs on the files as the preview left them. Had the preview written the picture in "only the
    // picture decides", policy 2 would now leave the document out and the checks below would fail.
    const QuendalRun run = RunProgram(settings);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(Called("view 37 call(bstr,r8,r8,missing,r8)"), c.requested);
    EXPECT_EQ(Called("document 35 call(bstr)"), c.requested);
    EXPECT_EQ(Called("application 46 put(bstr)"), c.requested);
    // The old picture is recognised by its text "old"; a picture written over or replaced no
    // longer holds it.
    EXPECT_EQ(fs::exists(picture) && ReadFile(picture) == "old", c.oldPictureKept);
    if (c.status == 1) {
      EXPECT_EQ(run.messages, Box("exclamation", "Quendal",
                                  {"Fehler bei Überschreiben Datei", "", picture, "",
                                   "Datei ev. gerade geöffnet oder scheibgeschützt!"}));
    } else {
      EXPECT_EQ(run.messages, "");
    }
    // The call throws if the picture is gone, so a new read-only case must be one in which a
    // picture exists afterwards.
    if (c.readOnly) fs::permissions(picture, fs::perms::owner_write, fs::perm_options::add);
  }
}

// A drawing has no model view to prepare and no model to copy: the host refuses its STEP copy,
// and the run goes on as if it had been written.
TEST_F(RunTest, DrawingGetsNoViewPreparationAndItsStepCopyFailsSilently) {
  document_ = temp_ / "Konstruktion/Plan.dft";
  WriteFile(document_, "drawing");
  // Halter.par from the constructor stays on disk, unknown to the host now, and so appears in the
  // list of files.
  scenario_["documents"][0]["fullName"] = document_;
  scenario_["documents"][0]["type"] = 2;
  const QuendalRun run = RunProgram();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "");
  EXPECT_FALSE(Called("application 79 call(i4)"));
  EXPECT_FALSE(Called("document CoordinateSystems get()"));
  const std::vector<json> copies = CallsTo("document", 35);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0]["args"][0]["value"], Bilder("Plan_dft_P-17.stp"));
  // A nonzero error proves that the copy was asked for and refused, not skipped by the program.
  EXPECT_NE(copies[0]["error"], 0);
  EXPECT_EQ(WrittenFiles(), (std::vector<std::string>{"Konstruktion/Bilder/Plan_dft_P-17.jpg",
                                                      "Konstruktion/Halter.par", "Konstruktion/Plan.dft"}));
  const std::vector<json> status = CallsTo("application", 46);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_NE(status[0]["args"][0]["value"].get<std::string>().find(Bilder("Plan_dft_P-17.jpg")),
            std::string::npos);
}

// Both files fail here, yet the message names the picture alone. For a part, as in "both refused"
// below, the STEP copy is listed as well.
TEST_F(RunTest, ADrawingsPictureNotWrittenIsNamedWithoutItsStepCopy) {
  document_ = temp_ / "Konstruktion/Plan.dft";
  WriteFile(document_, "drawing");
  scenario_["documents"][0]["fullName"] = document_;
  scenario_["documents"][0]["type"] = 2;
  scenario_["faults"] = {{{"object", "view"}, {"member", 37}}};
  const QuendalRun run = RunProgram();
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.messages,
            Box("critical", "Quendal", {"Fehler bei Speichern Datei: ", Bilder("Plan_dft_P-17.jpg")}));
  EXPECT_EQ(WrittenFiles(), (std::vector<std::string>{"Konstruktion/Halter.par", "Konstruktion/Plan.dft"}));
  EXPECT_TRUE(CallsTo("application", 46).empty());
}

TEST_F(RunTest, UnreadableTypeStillGetsTheViewPreparation) {
  scenario_["faults"] = {{{"object", "document"}, {"member", 70}}};
  const QuendalRun run = RunProgram();
  EXPECT_EQ(run.status, 0);
  // The type is read once, with the names; after it failed, the view is prepared all the same.
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "document 70 get()"), 1);
  // The search for the commands starts at the type read, so commands sent before it would not
  // count. If the type was never read, both searches give the end and the assertion stops the
  // test.
  const auto read = std::find(calls_.begin(), calls_.end(), "document 70 get()");
  const auto preparation = std::find(read, calls_.end(), "application 79 call(i4)");
  ASSERT_NE(preparation, calls_.end());
  const std::vector<std::string> next(preparation, std::min(preparation + 4, calls_.end()));
  EXPECT_EQ(next,
            (std::vector<std::string>{"application 79 call(i4)", "application 79 call(i4)",
                                      "document CoordinateSystems get()", "coordinateSystems 7 put(bool)"}));
  const std::vector<json> commands = CallsTo("application", 79);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0]["args"][0]["value"], 40229);
  EXPECT_EQ(commands[1]["args"][0]["value"], 40270);
}

TEST_F(RunTest, PassMessagesThatDoNotEndTheRun) {
  struct Case {
    const char* label;
    std::function<void(Scene&)> arrange;
    std::vector<std::string> lines;  // the message text, line by line
    std::vector<std::string> files;
  };
  // These paths lie in the fixture's own folder, while each case runs in another scene; the loop
  // moves them over before comparing.
  const std::string picture = Bilder("Halter_par_P-17.jpg"), step = Bilder("Halter_par_P-17.stp");
  const Case cases[] = {
      {"document file missing",
       [](Scene& t) { fs::remove(t.document_); },
       {"Datei nicht vorhanden: ", document_},
       {}},
      {"open refused",
       [](Scene& t) {
         t.scenario_["faults"] = {{{"object", "documents"}, {"member", 6}}};
       },
       {"Fehler bei Öffnen Datei: ", document_},
       {"Konstruktion/Halter.par"}},
      {"picture refused",
       [](Scene& t) {
         t.scenario_["faults"] = {{{"object", "view"}, {"member", 37}}};
       },
       {"Fehler bei Speichern Datei: ", picture},
       {"Konstruktion/Bilder/Halter_par_P-17.stp", "Konstruktion/Halter.par"}},
      {"STEP refused",
       [](Scene& t) {
         t.scenario_["faults"] = {{{"object", "document"}, {"member", 35}}};
       },
       {"Fehler bei Speichern Datei: ", step},
       {"Konstruktion/Bilder/Halter_par_P-17.jpg", "Konstruktion/Halter.par"}},
      {"both refused",
       [](Scene& t) {
         t.scenario_["faults"] = {{{"object", "view"}, {"member", 37}},
                                  {{"object", "document"}, {"member", 35}}};
       },
       {"Fehler bei Speichern Datei: ", picture, step},
       {"Konstruktion/Halter.par"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scene fresh;  // each case from a clean folder
    fresh.document_ = fresh.temp_ / "Konstruktion/Halter.par";
    c.arrange(fresh);
    const QuendalRun run = fresh.RunProgram();
    // Status 2 stands for a run that went through to its end with something failed, and its
    // failures come in one message.
    EXPECT_EQ(run.status, 2);
    std::vector<std::string> lines = c.lines;
    for (auto& l : lines) {
      // Swaps the leading temp folder of the fixture for that of the fresh scene. Lines such as
      // "Datei nicht vorhanden: " do not begin with it and stay as they are.
      const std::string oldRoot = temp_.path().string(), newRoot = fresh.temp_.path().string();
      if (l.rfind(oldRoot, 0) == 0) l = newRoot + l.substr(oldRoot.size());
    }
    EXPECT_EQ(run.messages, Box("critical", "Quendal", lines));
    EXPECT_FALSE(fresh.Called("application 46 put(bstr)"));
    EXPECT_EQ(fresh.WrittenFiles(), c.files);
  }
}

TEST_F(RunTest, MessagesThatEndTheRun) {
  struct Case {
    const char* label;
    std::string settings;
    bool saved;
    std::string box;
  };
  // In the first case neither Kunde nor Auftrag exists, and the message names only the first. In
  // the second the property exists but its value is null, which is reported just like a missing
  // one.
  const Case cases[] = {
      {"unfilled placeholder", "[JPG]\nName=%{Dateiname}_%{Kunde}_%{Auftrag}\nEndung=.jpg\n", true,
       Box("exclamation", "FEHLER in Quendal",
           {"Eigenschaft", "", "Kunde", "", "NICHT in Datei vorhanden!"})},
      {"unreadable value", "[JPG]\nName=%{Leer}\nEndung=.jpg\n", true,
       Box("exclamation", "FEHLER in Quendal", {"Eigenschaft", "", "Leer", "", "NICHT in Datei vorhanden!"})},
      {"never saved", "[JPG]\nEndung=.jpg\n", false,
       Box("information", "Mirolt", {"Fehler - Datei noch NICHT gespeichert!"})},
      {"no number", "[JPG]\nEndung=.jpg\nHöhe=abc\n", true,
       Box("exclamation", "FEHLER in Quendal",
           {"Ungültiger Zahlenwert in Torvane.ini", "", "[JPG] Höhe = abc"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Set in every pass, as the cases share one scenario: otherwise the document would stay
    // unsaved after the "never saved" case.
    scenario_["documents"][0]["saved"] = c.saved;
    const QuendalRun run = RunProgram(c.settings);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.messages, c.box);
    EXPECT_EQ(WrittenFiles(), std::vector<std::string>{"Konstruktion/Halter.par"});
    EXPECT_FALSE(Called("view 37 call(bstr,r8,r8,missing,r8)"));
  }
}

TEST_F(RunTest, WithoutSettingsFileTheDefaultsApply) {
  // The default picture extension ".xxx" is none the host can write: reported, the STEP copy stays.
  const QuendalRun run = RunProgram(std::nullopt);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.messages, Box("critical", "Quendal",
                              {"Fehler bei Speichern Datei: ", temp_ / "Konstruktion/Halter_par.xxx"}));
  EXPECT_EQ(WrittenFiles(),
            (std::vector<std::string>{"Konstruktion/Halter.par", "Konstruktion/Halter_par.stp"}));
}

TEST_F(RunTest, MissingNumbersAreTheBuiltInOnesUnderEveryLocale) {
  for (const std::string locale : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(locale);
    const QuendalRun run = RunProgram("[JPG]\r\nEndung=.jpg\r\n", true, std::chrono::seconds(60), locale);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.messages, "");
    const std::string picture = temp_ / "Konstruktion/Halter_par.jpg";
    // 8 x 100 by 4.5 x 100 gives 800 x 450. German number rules use a comma, so a 4.5 read by them
    // could lose its fraction and give 400 rows.
    EXPECT_EQ(JpegSize(ReadFile(picture)), std::make_pair(800, 450));
    // Removed so that the second locale has to write its own picture and cannot pass on the first
    // one's.
    fs::remove(picture);
  }
}

// Under a limit too small for the run, the program ends with the one message, whatever allocation
// found no memory (or, with too little for the message, with its status alone); never with an
// abort. Below a few MiB not even the loader gets it started; the steps are fine, as the window
// in which the program starts but cannot finish is narrow.
TEST_F(RunTest, RunningOutOfMemoryEndsWithTheMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer needs more address space than any of these limits";
#else
  // One host serves all the runs and is not under the limit. RunProgram is not used, as it starts
  // a host each time and takes no memory limit.
  StandinProcess host(temp_.path(), scenario_);
  ASSERT_TRUE(host.ready());
  const std::string settings = kTypicalSettings;
  const std::string box = Box("critical", "FEHLER in Quendal", {"Nicht genug Arbeitsspeicher für Quendal."});
  int told = 0, completed = 0;
  // Steps of 64 KiB from 2 to 16 MiB make 225 runs, each passed its limit in bytes.
  for (rlim_t kib = 2048; kib <= 16384; kib += 64) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    const QuendalRun run = RunQuendal(temp_.path() / "Programm", &settings, temp_.path() / "runtime",
                                      "de_DE.UTF-8", std::chrono::seconds(30), kib * 1024);
    ASSERT_FALSE(run.timedOut);
    // The loader itself found no room: nothing of the program ran.
    if (run.status == 127 &&
        (run.messages.find("error while loading shared libraries") != std::string::npos ||
         run.messages.find("cannot allocate TLS data structures") != std::string::npos))
      continue;
    if (run.status == 1) {
      // Where not even the message finds memory the run ends with its status alone.
      if (run.messages == "") continue;
      EXPECT_EQ(run.messages, box);
      ++told;
    } else {
      // Whatever is left must be a complete, silent success, so an abort or any other status fails
      // here.
      EXPECT_EQ(run.status, 0) << run.messages;
      EXPECT_EQ(run.messages, "");
      ++completed;
    }
  }
  // Both outcomes must have occurred. Without these checks the loop would also pass if every limit
  // were too small to start the program, or none small enough to stop it.
  EXPECT_GT(told, 0);
  EXPECT_GT(completed, 0);
#endif
}

}  // namespace
}  // namespace quendal::testing
