// Hostile documents and hostile settings files, through the real quendal and the real cad-standin:
// each case gives the right name or the right message, and nothing lands outside the output folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "support/quendal_process.h"
#include "support/utf16_file.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

// Settings as a designer writes them, with both templates given.
std::string Settings(const std::string& folderTemplate, const std::string& nameTemplate,
                     const std::string& extension = ".jpg") {
  // The templates go in as they stand, so an empty one leaves a key with nothing after the equals
  // sign, as in "Ausgabe=" for Settings("", ""). The lines end in CRLF, and the backslashes of a
  // folder template stay as they are in the file.
  return "[Allgemein]\r\nAusgabe=" + folderTemplate + "\r\nAuto=1\r\n[JPG]\r\nName=" + nameTemplate +
         "\r\nEndung=" + extension + "\r\n";
}

// Builds the text that a run's messages must equal for one box. Box("critical", "Quendal", {"Datei
// nicht vorhanden: ", ""}) gives "critical: Quendal", then the first line indented by two spaces,
// then a line of two spaces alone. The tests compare the whole text, so a second box or an extra
// line fails as surely as a wrong word.
std::string Box(const std::string& icon, const std::string& caption, const std::vector<std::string>& lines) {
  std::string s = icon + ": " + caption + "\n";
  for (const std::string& l : lines) s += "  " + l + "\n";
  return s;
}

// An empty name is a real case: a lone "%{" or "%{}" is reported with three blank lines in a row
// between the first and the last line of the box.
std::string MissingPropertyBox(const std::string& name) {
  return Box("exclamation", "FEHLER in Quendal", {"Eigenschaft", "", name, "", "NICHT in Datei vorhanden!"});
}

// The value may be more than text: null stands for a value that cannot be read, and an object with
// "bytes" gives raw bytes in hex, for content that a JSON string cannot carry, such as invalid
// UTF-8.
json Property(const std::string& name, json value) { return {{"name", name}, {"value", std::move(value)}}; }

std::string Times(const std::string& piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

// Expected lists are written with the pictures first, while Files() returns byte order. Sorting
// both sides the same way spares each case from working out where "Halter.par" falls.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// One run from a fresh temp folder: the document Konstruktion/Halter.par (or another name), the
// host, and quendal from Programm/.
class HostileRun {
 public:
  // document_ is built from temp_, which works because temp_ is declared before it. The scenario
  // starts without property sets; a test puts its own in through Custom() or scenario() before it
  // calls Run().
  explicit HostileRun(const std::string& documentName = "Konstruktion/Halter.par")
      : document_(temp_ / documentName) {
    WriteFile(document_, "model");
    scenario_ = OneDocumentScenario(document_, json::array());
  }

  // settings: the text of Torvane.ini, or nothing when the test has put something there itself.
  QuendalRun Run(const std::optional<std::string>& settings,
                 std::chrono::seconds timeout = std::chrono::seconds(30)) {
    // The host gets the scenario here, so changes to it must be made before Run(). It has to be
    // ready before quendal starts, or the run would meet no host and show the wrong message.
    StandinProcess host(temp_.path(), scenario_);
    // These checks are EXPECT and not ASSERT because a fatal gtest assertion returns without a
    // value, which a function returning a QuendalRun does not allow.
    EXPECT_TRUE(host.ready());
    QuendalRun run =
        RunQuendal(Program(), settings ? &*settings : nullptr, host.runtimeFolder(), "de_DE.UTF-8", timeout);
    EXPECT_FALSE(run.timedOut);
    // The host is stopped before its calls and its trace are read, so the checks below work on the
    // record of a finished host.
    host.Stop();
    calls_ = host.Calls();
    // A run that ended with status 0 or 2 must have given back what it took from the host by the
    // time it disconnects. Runs with status 1 are not held to this.
    if (run.status == 0 || run.status == 2) {
      for (const json& e : host.Trace()) {
        if (e.value("event", "") == "disconnect") {
          // The default of -1 makes a disconnect entry without a count fail instead of passing as
          // zero.
          EXPECT_EQ(e.value("unreleased", -1), 0);
        }
      }
    }
    // This must follow the filling of calls_, because the check also goes through Requested(),
    // which reads them.
    CheckNothingOutside();
    return run;
  }

  fs::path Program() const { return temp_.path() / "Programm"; }
  fs::path DocumentFolder() const { return fs::path(document_).parent_path(); }
  // Joins the path without normalising it, so a NUL or a backslash in the argument reaches the
  // result unchanged. NulInTheFullNameDeletesNothing relies on this.
  std::string Out(const std::string& relative) const { return (DocumentFolder() / relative).string(); }

  // Every regular file below the document's folder, relative to it.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    // Folders are left out, so an output folder made before a failed save does not show up here.
    // The document itself is in the list, which is why the expected lists include it.
    for (const auto& e : fs::recursive_directory_iterator(DocumentFolder())) {
      if (e.is_regular_file()) files.push_back(e.path().lexically_relative(DocumentFolder()).string());
    }
    // Directory iteration has no fixed order; without the sort the comparisons would depend on the
    // file system.
    std::sort(files.begin(), files.end());
    return files;
  }

  // The file names the host was asked to write (picture, STEP), in order.
  std::vector<std::string> Requested() const {
    std::vector<std::string> names;
    for (const json& c : calls_) {
      // A name counts as soon as the host was asked for it, whether or not the file was written.
      // The test with the 10,000-character value relies on that: both names are listed although no
      // file results.
      if ((c["object"] == "view" && c["member"] == 37) || (c["object"] == "document" && c["member"] == 35))
        names.push_back(c["args"][0]["value"]);
    }
    return names;
  }

  // Returns the text of the first status call, or nothing if there was none, so a test can tell an
  // empty status text from one that was not set.
  std::optional<std::string> StatusText() const {
    for (const json& c : calls_) {
      if (c["object"] == "application" && c["member"] == 46) return c["args"][0]["value"].get<std::string>();
    }
    return std::nullopt;
  }

  const std::vector<json>& calls() const { return calls_; }
  json& scenario() { return scenario_; }
  // This is the whole array of property sets, not one set. Assigning to it replaces the lot, so a
  // test can give the document several sets, and their order matters for how placeholders are
  // filled.
  json& Custom() { return scenario_["documents"][0]["propertySets"]; }

 private:
  // Nothing written anywhere but below the document's folder, and no name the host was given
  // steps out of it.
  void CheckNothingOutside() const {
    for (const auto& e : fs::recursive_directory_iterator(temp_.path())) {
      const fs::path rel = e.path().lexically_relative(temp_.path());
      const std::string top = rel.begin()->string();
      // The excluded entries belong to the test setup: the program folder with its settings, the
      // host's runtime folder, the scenario and the trace. Folders are passed over too, so an
      // empty one outside the document's folder is not reported.
      if (top == "Programm" || top == "runtime" || rel == "scenario.json" || rel == "trace.jsonl" ||
          !e.is_regular_file())
        continue;
      // For a file that is not below the document's folder the relative path begins with "..":
      // Andere/x.jpg seen from Konstruktion is ../Andere/x.jpg. Comparing the whole first
      // component keeps a legitimate folder such as ".._.._etc" from being taken for a step
      // upwards.
      EXPECT_NE(e.path().lexically_relative(DocumentFolder()).begin()->string(), "..") << rel;
    }
    for (const std::string& name : Requested()) {
      const fs::path p(name);
      // Again whole components are compared, because a cleaned value may contain dots. The check
      // covers names whose writing failed, which the walk over the files above cannot see.
      EXPECT_EQ(std::find(p.begin(), p.end(), fs::path("..")), p.end()) << name;
      // The separator at the end of the prefix matters: without it a sibling folder such as
      // KonstruktionAlt would pass as the document's folder.
      EXPECT_EQ(name.rfind(DocumentFolder().string() + "/", 0), 0u) << name;
    }
  }

  // Must stay the first member: members are initialised in the order of declaration, and document_
  // needs the temp folder's path.
  TempFolder temp_;
  std::string document_;
  json scenario_;
  std::vector<json> calls_;
};

// An empty box marks a case that must succeed. Such a case gives base without an extension, since
// a run writes both base.jpg and base.stp.
struct DocumentCase {
  const char* label;
  json propertySets;         // of the document
  std::optional<int> count;  // the document's property set count, when not the list's length
  std::string folderTemplate;
  std::string nameTemplate;
  // Either the base name written (folder relative to the document's, with its separator) ...
  std::string base;
  // ... or the message shown.
  std::string box;
};

// The count, if given, is what the set claims to hold, whatever the length of the list. This lets
// a case claim 32767 properties while supplying one.
json OneSet(json properties, std::optional<int> count = std::nullopt) {
  json set = {{"name", "Custom"}, {"properties", std::move(properties)}};
  if (count) set["count"] = *count;
  return json::array({set});
}

TEST(HostileDocumentTest, PropertyNamesValuesAndCounts) {
  // Nine characters between ten letters; each turns into one underscore, so the expected name is
  // a_b_c_d_e_f_g_h_i_j.
  const std::string reserved = "a\\b/c:d*e?f\"g<h>i|j";
  json thousands = json::array();
  QUENDAL_GCC12_RESTRICT_OFF
  for (int i = 1; i <= 3000; ++i)
    thousands.push_back(Property("Feld" + std::to_string(i), "W" + std::to_string(i)));
  QUENDAL_GCC12_RESTRICT_ON
  json many = thousands;
  // Projekt is the 3001st property, behind Feld1 to Feld3000, so filling "%{Feld2999}_%{Projekt}"
  // needs a walk to the very end of the set.
  many.push_back(Property("Projekt", "P-3001"));
  // 10,010 characters.
  const std::string tenThousand = Times("ab\\/:*?\"<>|", 910);
  // The piece has 11 characters, nine of them reserved, and 11 times 910 is 10,010. Replacement is
  // one for one, so the safe text is just as long.
  const std::string tenThousandSafe = Times("ab_________", 910);

  // The expected names follow a few rules. A value of only dots and spaces becomes underscores, so
  // ".." gives "__", while "../../etc" keeps its dots as ".._.._etc". A device name gets an
  // underscore after its stem: "con.txt" gives "con_.txt" and "LPT9 " gives "LPT9_ ". Replacement
  // goes by character: the two bytes c2 85 give one underscore, and each invalid byte gives one,
  // so 50 ff 2d 31 c3 reads "P_-1_".
  const DocumentCase cases[] = {
      {"every reserved path character in a value",
       OneSet({Property("Projekt", reserved)}),
       {},
       "%{Dateipfad}\\Bilder",
       "%{Dateiname}_%{Projekt}",
       "Bilder/Halter_par_a_b_c_d_e_f_g_h_i_j",
       ""},
      {"a value that is exactly ..",
       OneSet({Property("Kunde", "..")}),
       {},
       "%{Dateipfad}\\%{Kunde}",
       "%{Dateiname}",
       "__/Halter_par",
       ""},
      {"a value that is exactly .",
       OneSet({Property("Kunde", ".")}),
       {},
       "%{Dateipfad}\\%{Kunde}\\%{Kunde}",
       "x%{Kunde}",
       "_/_/x_",
       ""},
      {"a value that climbs up with separators",
       OneSet({Property("Kunde", "../../etc")}),
       {},
       "%{Dateipfad}\\%{Kunde}",
       "%{Dateiname}",
       ".._.._etc/Halter_par",
       ""},
      {"an absolute path as a value",
       OneSet({Property("Kunde", "/tmp/x"), Property("Laufwerk", "C:\\Daten")}),
       {},
       "%{Dateipfad}\\%{Kunde}",
       "%{Laufwerk}",
       "_tmp_x/C__Daten",
       ""},
      {"control characters",
       OneSet({Property("Projekt",
                        "a\tb\nc\rd\x01"
                        "e\x7f"
                        "f\xc2\x85g")}),
       {},
       "%{Dateipfad}",
       "%{Projekt}",
       "a_b_c_d_e_f_g",
       ""},
      {"a NUL in a value",
       OneSet({Property("Projekt", {{"bytes", "50003100"}})}),
       {},
       "%{Dateipfad}",
       "%{Projekt}",
       "P_1_",
       ""},
      {"device names as values",
       OneSet({Property("Kunde", "NUL"), Property("Teil", "con.txt"), Property("Los", "com1"),
               Property("Art", "LPT9 ")}),
       {},
       "%{Dateipfad}\\%{Kunde}\\%{Los}",
       "%{Teil}_%{Art}",
       "NUL_/com1_/con_.txt_LPT9_ ",
       ""},
      {"device names Windows also reserves: digit 0, superscripts, the console",
       OneSet({Property("Kunde", "COM0"), Property("Los", "lpt\u00B3"), Property("Teil", "CONIN$"),
               Property("Art", "conout$.txt"), Property("Nr", "COM\u00B9")}),
       {},
       "%{Dateipfad}\\%{Kunde}\\%{Los}\\%{Nr}",
       "%{Teil}_%{Art}",
       "COM0_/lpt\u00B3_/COM\u00B9_/CONIN$__conout$_.txt",
       ""},
      {"bidirectional controls and separators in a value",
       OneSet(
           {Property("Projekt", "Halter\u202Egpj.exe"), Property("Kunde", "a\u2066b\u2069c\u2028d\u2029")}),
       {},
       "%{Dateipfad}\\%{Kunde}",
       "%{Projekt}",
       "a_b_c_d_/Halter_gpj.exe",
       ""},
      {"values of dots and spaces only",
       OneSet({Property("Kunde", "..."), Property("Los", ". ."), Property("Leer", "  ")}),
       {},
       "%{Dateipfad}\\%{Kunde}\\%{Los}\\%{Leer}",
       "x%{Kunde}",
       "___/___/__/x___",
       ""},
      {"invalid UTF-8 from the host",
       OneSet({Property("Projekt", {{"bytes", "50ff2d31c3"}}), Property("Kunde", {{"bytes", "4bc3b66c6e"}})}),
       {},
       "%{Dateipfad}",
       "%{Projekt}_%{Kunde}",
       "P_-1__Köln",
       ""},
      {"umlauts and letters outside the code page in a value",
       OneSet({Property("Projekt", "Prüfstand Ω ✓ 𝔸")}),
       {},
       "%{Dateipfad}\\%{Projekt}",
       "%{Dateiname}",
       "Prüfstand Ω ✓ 𝔸/Halter_par",
       ""},
      {"a property name with path characters and umlauts",
       OneSet({Property("Nr/Größe", "7"), Property("..", "up"), Property("", "leer")}),
       {},
       "%{Dateipfad}",
       "%{Nr/Größe}_%{..}_%{}",
       "7_up_leer",
       ""},
      {"a value naming a later property",
       OneSet({Property("Projekt", "%{Kunde}-%{Los}"), Property("Kunde", "K1"), Property("Los", "L/2")}),
       {},
       "%{Dateipfad}",
       "%{Projekt}",
       "K1-L_2",
       ""},
      {"a value naming an earlier property",
       OneSet({Property("Kunde", "K1"), Property("Projekt", "%{Kunde}")}),
       {},
       "%{Dateipfad}",
       "%{Projekt}",
       "",
       MissingPropertyBox("Kunde")},
      {"a value naming itself",
       OneSet({Property("Projekt", "x%{Projekt}")}),
       {},
       "%{Dateipfad}",
       "%{Projekt}",
       "",
       MissingPropertyBox("Projekt")},
      {"a later set fills what an earlier one left",
       json::array(
           {{{"name", "A"}, {"properties", {Property("Projekt", "%{Kunde}")}}},
            {{"name", "B"}, {"properties", {Property("Kunde", "K2"), Property("Projekt", "zu spät")}}}}),
       {},
       "%{Dateipfad}",
       "%{Projekt}",
       "K2",
       ""},
      {"thousands of properties",
       OneSet(many),
       {},
       "%{Dateipfad}",
       "%{Feld2999}_%{Projekt}",
       "W2999_P-3001",
       ""},
      {"an unreadable value is passed over",
       json::array({{{"name", "A"}, {"properties", {Property("Projekt", nullptr)}}},
                    {{"name", "B"}, {"properties", {Property("Projekt", "P-2")}}}}),
       {},
       "%{Dateipfad}",
       "%{Projekt}",
       "P-2",
       ""},
      {"a set count beyond 16 bits passes the set over",
       json::array({{{"name", "A"}, {"count", 70000}, {"properties", {Property("Projekt", "P-1")}}},
                    {{"name", "B"}, {"properties", {Property("Kunde", "K")}}}}),
       {},
       "%{Dateipfad}",
       "%{Kunde}%{Projekt}",
       "",
       MissingPropertyBox("Projekt")},
      {"a set count just beyond 16 bits",
       OneSet({Property("Projekt", "P-1")}, 32768),
       {},
       "%{Dateipfad}",
       "%{Projekt}",
       "",
       MissingPropertyBox("Projekt")},
      {"the largest 16-bit count, most of it missing",
       json::array({{{"name", "A"}, {"count", 32767}, {"properties", {Property("Kunde", "K")}}},
                    {{"name", "B"}, {"properties", {Property("Projekt", "P-1")}}}}),
       {},
       "%{Dateipfad}",
       "%{Projekt}",
       "P-1",
       ""},
      {"a negative set count",
       OneSet({Property("Projekt", "P-1")}, -1),
       {},
       "%{Dateipfad}",
       "%{Projekt}",
       "",
       MissingPropertyBox("Projekt")},
      {"a document count beyond 16 bits", OneSet({Property("Projekt", "P-1")}), 65536 + 1, "%{Dateipfad}",
       "%{Projekt}", "", MissingPropertyBox("Projekt")},
      {"a document count beyond 16 bits, no placeholder", OneSet({Property("Projekt", "P-1")}), 100000,
       "%{Dateipfad}\\Bilder", "%{Dateiname}", "Bilder/Halter_par", ""},
  };
  for (const DocumentCase& c : cases) {
    SCOPED_TRACE(c.label);
    HostileRun r;
    // Order decides the substitution cases. Properties are applied one after the other, so
    // "%{Kunde}-%{Los}" as the value of Projekt is still filled when Kunde and Los come later,
    // giving K1-L_2. If Kunde came before Projekt, its turn is over, the placeholder stays and is
    // reported as missing. The same holds across sets.
    r.Custom() = c.propertySets;
    // The counts are chosen to expose a cut to 16 bits: 65537 would become 1 and 70000 would
    // become 4464, and the property would then be found. The expected box for a missing property
    // shows that such a count is passed over, whereas 32767 is still walked.
    if (c.count) r.scenario()["documents"][0]["count"] = *c.count;
    const QuendalRun run = r.Run(Settings(c.folderTemplate, c.nameTemplate));
    if (c.box.empty()) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.messages, "");
      EXPECT_EQ(r.Files(), Sorted({c.base + ".jpg", c.base + ".stp", "Halter.par"}));
      // The order is part of the check: the picture is requested before the STEP copy.
      EXPECT_EQ(r.Requested(), (std::vector<std::string>{r.Out(c.base + ".jpg"), r.Out(c.base + ".stp")}));
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.messages, c.box);
      EXPECT_EQ(r.Files(), std::vector<std::string>{"Halter.par"});
      // A missing property must stop the run before the host is asked to save anything, not merely
      // leave no file behind.
      EXPECT_EQ(r.Requested(), std::vector<std::string>{});
    }
  }

  {
    SCOPED_TRACE("a 10,000-character value full of path characters");
    HostileRun r;
    r.Custom() = OneSet({Property("Projekt", tenThousand)});
    const QuendalRun run = r.Run(Settings("%{Dateipfad}\\Bilder", "%{Projekt}"));
    // No file system takes a name that long: the host refuses both, and the message says which.
    const std::string picture = r.Out("Bilder/" + tenThousandSafe + ".jpg");
    const std::string step = r.Out("Bilder/" + tenThousandSafe + ".stp");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.messages, Box("critical", "Quendal", {"Fehler bei Speichern Datei: ", picture, step}));
    EXPECT_EQ(r.Requested(), (std::vector<std::string>{picture, step}));
    EXPECT_EQ(r.Files(), std::vector<std::string>{"Halter.par"});
    // The status text belongs to a successful save, so after two refused files it must not have
    // been set.
    EXPECT_EQ(r.StatusText(), std::nullopt);
  }
}

TEST(HostileDocumentTest, FullNameWithSpacesUmlautsAndLettersOutsideTheCodePage) {
  struct Case {
    const char* label;
    std::string document;  // below the temp folder
    std::string base;      // relative to the document's folder
    // Used by the cases that give no fourth entry. An empty template, given explicitly, puts the
    // files next to the document.
    std::string folderTemplate = "%{Dateipfad}\\Bilder";
  };
  // In the base the dot before the extension becomes an underscore, so Halter.par gives Halter_par
  // and Dreh.par.par gives Dreh_par_par. The template then adds "_" and the value of Projekt,
  // P-17.
  const Case cases[] = {
      {"spaces and umlauts", "Kon struktion Ä/Hälter Größe 2.par", "Bilder/Hälter Größe 2_par_P-17"},
      {"outside Windows-1252", "Проект Ω/Деталь ✓ 𝔸.par", "Bilder/Деталь ✓ 𝔸_par_P-17"},
      {"extension text inside the name", "Zeichnungen €/Dreh.par.par", "Bilder/Dreh_par_par_P-17"},
      // The document's folder and name are literal text: no folder named after a property.
      {"a placeholder in the folder", "Konstr %{Projekt}/Halter.par", "Bilder/Halter_par_P-17"},
      {"a placeholder in the file name", "Konstruktion/Halter %{alt}.par", "Bilder/Halter %{alt}_par_P-17"},
      {"an opening in the file name", "Konstruktion/Halter %{.par", "Bilder/Halter %{_par_P-17"},
      // A relative folder lies in the document's folder, not in Quendal's or the host's working
      // folder.
      {"a relative folder", "Konstruktion/Halter.par", "Bilder/P-17/Halter_par_P-17", "Bilder\\%{Projekt}"},
      {"a property alone as the folder", "Konstruktion/Halter.par", "P-17/Halter_par_P-17", "%{Projekt}"},
      // On Linux a "\\" in the document's folder is part of a name: the pictures go into that
      // folder, not into a new tree a/b.
      {"a backslash in the document's folder", "Proj/a\\b/Halter.par", "Bilder/Halter_par_P-17"},
      {"a backslash in the document's folder, no template", "Proj/a\\b/Halter.par", "Halter_par_P-17", ""},
      {"a backslash in the document's folder, a relative folder", "Proj/a\\b/Halter.par",
       "Bilder/P-17/Halter_par_P-17", "Bilder\\%{Projekt}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HostileRun r(c.document);
    // Projekt exists in each case on purpose: if the folder "Konstr %{Projekt}" were treated as a
    // template, the expansion would succeed and the files would land in "Konstr P-17".
    r.Custom() = OneSet({Property("Projekt", "P-17")});
    const QuendalRun run = r.Run(Settings(c.folderTemplate, "%{Dateiname}_%{Projekt}"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.messages, "");
    const std::string name = fs::path(c.document).filename().string();
    EXPECT_EQ(r.Files(), Sorted({c.base + ".jpg", c.base + ".stp", name}));
    const std::string picture = r.Out(c.base + ".jpg");
    // This has to be an ASSERT, since the next line reads through the optional, which must not be
    // done when it is empty.
    ASSERT_TRUE(r.StatusText().has_value());
    // Looks at the tail of the text: the picture's length plus two for the CR and LF. Only the end
    // is fixed here; what comes before the path is left open.
    EXPECT_EQ(r.StatusText()->substr(r.StatusText()->size() - picture.size() - 2), "\r\n" + picture);
  }
}

// A NUL in the full name the host reports: a failed read, so the pass reports the document file
// as missing; no file named by the part before the NUL is deleted or written.
TEST(HostileDocumentTest, NulInTheFullNameDeletesNothing) {
  // Built with a length because a literal would end at the NUL. Adding it to text gives a
  // std::string that keeps the NUL in the middle.
  const std::string nul(1, '\0');
  const struct {
    const char* label;
    std::string fullName;  // in the document's folder
  } cases[] = {
      {"a NUL after the file name", "important.doc" + nul},
      {"a NUL before the extension", "important.doc" + nul + ".par"},
      {"a NUL in the folder", "Bilder" + nul + "/Halter.par"},
  };
  for (const auto& c : cases) {
    // Both ways of naming the output are tried, empty templates and explicit ones, because each
    // takes folder and name from the reported full name.
    for (const std::string& settings : {Settings("", ""), Settings("%{Dateipfad}", "%{Dateiname}")}) {
      SCOPED_TRACE(std::string(c.label) + " with " + settings);
      HostileRun r;
      // These three files lie where a name cut at the NUL would point. "important.doc", NUL,
      // ".par" would shrink to important.doc, the picture named after it would be
      // important.doc.jpg, and the third case would shrink to Bilder, here a plain file.
      WriteFile(r.Out("important.doc"), "wichtig");
      WriteFile(r.Out("important.doc.jpg"), "altes Bild");
      WriteFile(r.Out("Bilder"), "eine Datei");
      r.scenario()["documents"][0]["fullName"] = r.Out(c.fullName);
      const QuendalRun run = r.Run(settings);
      EXPECT_EQ(run.status, 2);
      // The second line is empty because the failed read leaves no name to show.
      EXPECT_EQ(run.messages, Box("critical", "Quendal", {"Datei nicht vorhanden: ", ""}));
      EXPECT_EQ(r.Files(), Sorted({"Bilder", "Halter.par", "important.doc", "important.doc.jpg"}));
      // The list of files alone would not notice a file that was overwritten in place, so the
      // content is compared as well.
      EXPECT_EQ(ReadFile(r.Out("important.doc")), "wichtig");
      EXPECT_EQ(r.Requested(), std::vector<std::string>{});
    }
  }
}

struct SettingsCase {
  const char* label;
  std::string settings;
  std::string base;  // relative to the document's folder: the name written ...
  std::string box;   // ... or the message shown
  int status;
  // Extension and height are read only by FilesThatAreNoSettingsText; the other tables leave them
  // at their defaults. The height is compared with the third argument of the picture call.
  std::string extension = ".jpg";
  double height = 4.5;
};

TEST(HostileSettingsTest, PlaceholderOpeningsInEveryPosition) {
  // 256 characters: the cut takes the closing brace and the t.
  const std::string tooLong = std::string(246, 'C') + "%{Projekt}";
  // Known placeholders are filled first, and then a remaining "%{" is reported with the text up to
  // the next closing brace or the end. So "%{ %{Projekt}" turns into "%{ P-17" and names " P-17",
  // while "%{{Projekt}}" does not contain "%{Projekt}" and names "{Projekt". The long name has 246
  // + 10 characters; cut to 254 it ends in "%{Projek".
  const SettingsCase cases[] = {
      {"only an opening in the name", Settings("%{Dateipfad}", "%{"), "", MissingPropertyBox(""), 1},
      {"an opening at the end of the name", Settings("%{Dateipfad}", "%{Dateiname}_%{"), "",
       MissingPropertyBox(""), 1},
      {"an opening at the start of the name", Settings("%{Dateipfad}", "%{ %{Projekt}"), "",
       MissingPropertyBox(" P-17"), 1},
      {"an opening before a placeholder", Settings("%{Dateipfad}", "%{%{Projekt}"), "",
       MissingPropertyBox("P-17"), 1},
      {"an unclosed placeholder", Settings("%{Dateipfad}", "%{Dateiname}_%{Projekt"), "",
       MissingPropertyBox("Projekt"), 1},
      {"an empty placeholder", Settings("%{Dateipfad}", "a%{}b"), "", MissingPropertyBox(""), 1},
      {"braces doubled", Settings("%{Dateipfad}", "%{{Projekt}}"), "", MissingPropertyBox("{Projekt"), 1},
      {"only an opening in the folder", Settings("%{", "%{Dateiname}"), "", MissingPropertyBox(""), 1},
      {"an opening at the end of the folder", Settings("%{Dateipfad}\\%{", "%{Dateiname}"), "",
       MissingPropertyBox(""), 1},
      {"a built-in of the name in the folder", Settings("%{Dateipfad}\\%{Dateiname}", "x"), "",
       MissingPropertyBox("Dateiname"), 1},
      {"the folder placeholder in the name", Settings("%{Dateipfad}", "%{Dateipfad}"), "",
       MissingPropertyBox("Dateipfad"), 1},
      {"stray braces and percent signs stay", Settings("%{Dateipfad}\\}%{Projekt}{%", "{%}%{Projekt}%"),
       "}P-17{%/{%}P-17%", "", 0},
      {"a placeholder cut by the 254-character limit", Settings("%{Dateipfad}", tooLong), "",
       MissingPropertyBox("Projek"), 1},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.label);
    HostileRun r;
    // With Projekt present, a box that names it can come only from a broken placeholder, not from
    // a property the document lacks.
    r.Custom() = OneSet({Property("Projekt", "P-17")});
    const QuendalRun run = r.Run(c.settings);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.messages, c.box);
    if (c.box.empty()) {
      EXPECT_EQ(r.Files(), Sorted({c.base + ".jpg", c.base + ".stp", "Halter.par"}));
    } else {
      EXPECT_EQ(r.Files(), std::vector<std::string>{"Halter.par"});
      EXPECT_EQ(r.Requested(), std::vector<std::string>{});
    }
  }
}

TEST(HostileSettingsTest, PlaceholderOpeningInTheExtensionIsNoPlaceholder) {
  HostileRun r;
  r.Custom() = OneSet({Property("Projekt", "P-17")});
  const QuendalRun run = r.Run(Settings("%{Dateipfad}", "%{Dateiname}", ".%{Projekt}"));
  // The extension is used as written; the host knows no picture format by that name.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.messages,
            Box("critical", "Quendal", {"Fehler bei Speichern Datei: ", r.Out("Halter_par.%{Projekt}")}));
  // A refused picture does not stop the STEP copy, so one file is there although the status is 2.
  // The list is already in byte order, as "." sorts before "_".
  EXPECT_EQ(r.Files(), (std::vector<std::string>{"Halter.par", "Halter_par.stp"}));
}

TEST(HostileSettingsTest, LongValuesAreCutTo254Characters) {
  // Folders of 50 umlauts each: the cut counts characters, not bytes.
  const std::string umlauts = Times(Times("ä", 50) + "\\", 6);
  // "%{Dateipfad}" and the backslash take 13 of the 254 characters, which leaves 241. Four folders
  // of 50 umlauts with their backslashes use 204 of them, so the fifth keeps 37. An umlaut has two
  // bytes in UTF-8, so a cut by bytes would end much earlier.
  const std::string u50 = Times("ä", 50), u37 = Times("ä", 37);
  // 254 less the 13 characters of "%{Dateipfad}" and its backslash.
  const std::string a241(241, 'A');
  const SettingsCase cases[] = {
      {"a 300-character folder", Settings("%{Dateipfad}\\" + std::string(300, 'A'), "%{Dateiname}"),
       a241 + "/Halter_par", "", 0},
      {"a 300-character folder of umlauts", Settings("%{Dateipfad}\\" + umlauts, "%{Dateiname}"),
       u50 + "/" + u50 + "/" + u50 + "/" + u50 + "/" + u37 + "/Halter_par", "", 0},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.label);
    HostileRun r;
    const QuendalRun run = r.Run(c.settings);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.messages, c.box);
    EXPECT_EQ(r.Files(), Sorted({c.base + ".jpg", c.base + ".stp", "Halter.par"}));
  }
  {
    SCOPED_TRACE("a 300-character name: longer than a file name may be");
    HostileRun r;
    const QuendalRun run = r.Run(Settings("%{Dateipfad}", std::string(300, 'B')));
    // The name is cut to 254 characters first, but with ".jpg" or ".stp" it has 258, more than the
    // 255 bytes Linux file systems commonly allow. Both files are therefore refused and both are
    // named.
    const std::string base = r.Out(std::string(254, 'B'));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.messages,
              Box("critical", "Quendal", {"Fehler bei Speichern Datei: ", base + ".jpg", base + ".stp"}));
    EXPECT_EQ(r.Files(), std::vector<std::string>{"Halter.par"});
  }
}

TEST(HostileSettingsTest, FilesThatAreNoSettingsText) {
  // Without usable settings the run goes on with defaults, and the host refuses a picture ending
  // in .xxx. "<doc>" is filled in later, because the temp folder does not exist until the case
  // runs.
  const std::string defaults =
      Box("critical", "Quendal", {"Fehler bei Speichern Datei: ", "<doc>/Halter_par.xxx"});
  // The binary texts are given with their length so that the NULs inside them survive. In the
  // second one the name ends at its NUL, giving "Bin". The UTF-16 case also shows that the section
  // is found in lower case and that "3,25" with a decimal comma is read as 3.25.
  const SettingsCase cases[] = {
      {"an empty file", "", "Halter_par", defaults, 2},
      {"a binary file",
       std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\xff\xfe[\0J\0", 26) + "\xc3\x28\x00\x80",
       "Halter_par", defaults, 2},
      {"a binary file with settings lines in it",
       std::string("\xff\xd8\xff\xe0\0\x10JFIF\0\n[JPG]\nName=Bin\0\xe4r\nEndung=.png\n\0\0\x9f", 45), "Bin",
       "", 0, ".png"},
      {"UTF-8 with a BOM",
       "\xEF\xBB\xBF[Allgemein]\nAusgabe=%{Dateipfad}\\Prüfstand\n[JPG]\nName=%{Dateiname}_Höhe\n"
       "Höhe=5\nEndung=.jpg\n",
       "Prüfstand/Halter_par_Höhe", "", 0, ".jpg", 5.0},
      {"UTF-16 with a BOM", Utf16File(u"[jpg]\r\nName=\u00e4\r\nEndung=.jpg\r\nH\u00f6he=3,25\r\n"), "ä", "",
       0, ".jpg", 3.25},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.label);
    HostileRun r;
    const QuendalRun run = r.Run(c.settings);
    EXPECT_EQ(run.status, c.status);
    std::string box = c.box;
    if (const std::size_t at = box.find("<doc>"); at != std::string::npos)
      box.replace(at, 5, r.DocumentFolder().string());
    EXPECT_EQ(run.messages, box);
    // Failing cases are checked here too: a refused picture was still requested, so its height
    // shows that the default of 4.5 was in force.
    for (const json& call : r.calls()) {
      if (call["object"] == "view" && call["member"] == 37) {
        EXPECT_EQ(call["args"][2]["value"], c.height);
      }
    }
    if (c.status == 0) {
      EXPECT_EQ(r.Files(), Sorted({c.base + c.extension, c.base + ".stp", "Halter.par"}));
    } else {
      EXPECT_EQ(r.Files(), (std::vector<std::string>{"Halter.par", "Halter_par.stp"}));
    }
  }
}

TEST(HostileSettingsTest, SettingsFileThatCannotBeRead) {
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> make;  // makes Torvane.ini at this path
  };
  // Each maker leaves something that exists under the right name but must be refused. The
  // self-link uses the bare file name as its target, so it resolves to itself in the same folder.
  // The large file starts with valid settings and is filled up with zeros, so reading just its
  // beginning and accepting it would fail the test.
  std::vector<Case> cases = {
      {"a folder", [](const fs::path& p) { fs::create_directories(p / "inner"); }},
      {"a symbolic link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }},
      {"a named pipe nobody writes to", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"100 MB beginning with settings",
       [](const fs::path& p) {
         WriteFile(p, Settings("%{Dateipfad}", "x"));
         fs::resize_file(p, 100'000'000);
       }},
      {"a link to an endless file", [](const fs::path& p) { fs::create_symlink("/proc/self/pagemap", p); }},
  };
  // Mode 000 does not keep root out.
  if (::geteuid() != 0) {
    cases.push_back({"a file without read permission", [](const fs::path& p) {
                       WriteFile(p, Settings("%{Dateipfad}", "x"));
                       fs::permissions(p, fs::perms::none);
                     }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HostileRun r;
    // The folder must exist before the maker runs, as the test and not the run puts Torvane.ini
    // there.
    fs::create_directories(r.Program());
    const fs::path ini = r.Program() / "Torvane.ini";
    c.make(ini);
    // No settings are passed, so what the maker left stays in place. The short timeout turns a
    // reader that blocks on the pipe or keeps reading an endless file into a failure inside Run().
    const QuendalRun run = r.Run(std::nullopt, std::chrono::seconds(10));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.messages, Box("exclamation", "FEHLER in Quendal",
                                {"Torvane.ini kann nicht gelesen werden:", ini.string()}));
    EXPECT_EQ(r.Files(), std::vector<std::string>{"Halter.par"});
    EXPECT_EQ(r.Requested(), std::vector<std::string>{});
  }
}

// Torvane.ini swapped for a named pipe and back while the program starts, again and again: each
// run either reads the file or names it unreadable, and none waits on the pipe (a run that
// hangs fails by its timeout).
TEST(HostileSettingsTest, SettingsFileSwappedForANamedPipe) {
  TempFolder temp;
  const std::string document = temp / "Konstruktion/Halter.par";
  WriteFile(document, "model");
  // One host serves all the runs of this test, unlike HostileRun, which starts a new one for each.
  // That leaves the loop free to start the program many times against the same folder.
  StandinProcess host(temp.path(), OneDocumentScenario(document, json::array()));
  ASSERT_TRUE(host.ready());
  const fs::path program = temp.path() / "Programm";
  fs::create_directories(program);
  // The two spare names lie beside Torvane.ini so that rename stays within one file system and
  // replaces the target in one step. The program thus finds either a whole file or a pipe, not a
  // gap or half a file.
  const fs::path ini = program / "Torvane.ini", fifo = program / "swap.fifo", file = program / "swap.ini";
  const std::string settings = Settings("%{Dateipfad}", "%{Dateiname}");
  // The settings file is in place before the thread starts, so the first run cannot find the
  // folder without one.
  WriteFile(ini, settings);

  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) {
      if (::mkfifo(fifo.c_str(), 0600) == 0) ::rename(fifo.c_str(), ini.c_str());
      // Written anew in each round, because the rename below uses the file up. Writing to the
      // spare name keeps a half-written text from appearing as Torvane.ini.
      WriteFile(file, settings);
      ::rename(file.c_str(), ini.c_str());
    }
  });
  const std::string unreadable =
      Box("exclamation", "FEHLER in Quendal", {"Torvane.ini kann nicht gelesen werden:", ini.string()});
  int read = 0, refused = 0;
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    const QuendalRun run =
        RunQuendal(program, nullptr, host.runtimeFolder(), "de_DE.UTF-8", std::chrono::seconds(20));
    // Not an ASSERT: the swapping thread must be stopped and joined before the test ends.
    EXPECT_FALSE(run.timedOut);
    if (run.timedOut) break;
    // Two endings are allowed: status 0 with no message, or status 1 with the box for an
    // unreadable file. Something in between, such as a run with default settings, would fail one
    // of these checks.
    if (run.status == 0) {
      EXPECT_EQ(run.messages, "");
      ++read;
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.messages, unreadable);
      ++refused;
    }
  }
  // The flag must be set before the join, or the thread would loop on and the join would not
  // return. The thread uses this function's variables by reference, so it has to be finished
  // before they go.
  stop = true;
  swapper.join();
  host.Stop();
  // Both outcomes must have occurred at least once in the 100 runs; otherwise the swapping did not
  // cross the program's start and the loop checked one state only.
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0) << "the pipe was never met: the test proves nothing";
  // The runs share one document, so they write the same picture, and one successful run is enough
  // for it to be there.
  EXPECT_TRUE(fs::exists(fs::path(temp / "Konstruktion/Halter_par.jpg")));
}

}  // namespace
}  // namespace quendal::testing
