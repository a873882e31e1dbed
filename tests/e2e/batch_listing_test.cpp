// Batches whose listing fails, and documents of one batch that would write the same file: the
// real quendal against the real cad-standin, with what it opened and closed, its summary and its
// exit status.
#include <gtest/gtest.h>

#include "support/quendal_process.h"
#include "support/typical_run.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

class BatchListingTest : public ::testing::Test {
 protected:
  // A document of the scenario with its file; Projekt is its property.
  json Doc(const std::string& relative, int type, bool open, const std::string& projekt = "P-17") {
    const std::string full = Full(relative);
    WriteFile(full, "model");
    return {{"fullName", full},
            {"type", type},
            {"open", open},
            {"propertySets", {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", projekt}}}}}}}};
  }
  std::string Full(const std::string& relative) const { return temp_ / relative; }
  static std::string Settings(const std::string& scope, const std::string& general = "",
                              const std::string& name = "%{Dateiname}") {
    return "[Allgemein]\r\nUmfang=" + scope + "\r\n" + general + "[JPG]\r\nName=" + name +
           "\r\nEndung=.jpg\r\nBreite=1\r\nHöhe=1\r\nDPI=32\r\n";
  }

  QuendalRun Run(const json& scenario, const std::string& settings) {
    std::vector<json> trace;
    QuendalRun run = RunAgainstHost(temp_.path(), scenario, settings, trace);
    EXPECT_NE(run.status, -1) << "the host did not start, or the run did not end";
    calls_.clear();
    unreleased_ = -1;
    for (const json& e : trace) {
      if (e.contains("n")) calls_.push_back(e);
      if (e.value("event", "") == "disconnect") unreleased_ = e.value("unreleased", -1);
    }
    return run;
  }
  // The full names of the documents closed, in order.
  std::vector<std::string> Closed() const {
    std::vector<std::string> names;
    for (const json& c : calls_) {
      if (c["object"] == "document" && c["member"] == 6 && c["error"] == 0) names.push_back(c["document"]);
    }
    return names;
  }
  // The first argument of every call of object's member, in order (the texts posted, the
  // pictures asked for).
  std::vector<std::string> Arguments(const std::string& object, int member) const {
    std::vector<std::string> args;
    for (const json& c : calls_) {
      if (c["object"] == object && c["member"] == member) args.push_back(c["args"][0]["value"]);
    }
    return args;
  }

  TempFolder temp_;
  std::vector<json> calls_;
  int unreleased_ = -1;
};

// A listing that fails at any of its members: only a part's unknown "Occurrences" places
// nothing; any other failure is the assembly's, after its own files are written; an open document
// that cannot be read is that entry's failure; a documents collection that cannot be counted
// ends an Offen run before anything is written. Whenever the open documents could not all be
// read, nothing is closed, in the run as in its preview.
TEST_F(BatchListingTest, ListingFaultsAreFailuresAndCloseNothingOfTheDesigners) {
  // The active assembly places a part and a sub-assembly that places a part; none of those is
  // open. A sheet-metal cover is open, the designer's.
  json rahmen = Doc("K/Rahmen.asm", 3, true);
  rahmen["occurrences"] = {Full("K/Halter.par"), Full("K/Lager.asm")};
  json lager = Doc("K/Lager.asm", 3, false);
  lager["occurrences"] = {Full("K/Welle.par")};
  const json documents = {rahmen, Doc("K/Deckel.psm", 4, true), Doc("K/Halter.par", 1, false), lager,
                          Doc("K/Welle.par", 1, false)};
  const std::string lagerName = Full("K/Lager.asm");
  const auto fault = [](const json& object, const json& member, const std::string& document = "") {
    json f = {{"object", object}, {"member", member}};
    if (!document.empty()) f["document"] = document;
    return f;
  };

  struct Case {
    const char* what;
    const char* scope;
    json fault;
    int status;
    std::vector<std::string> closed;  // in the run and in its preview
    std::string messages;
    std::string summary;  // the end of the last status text; empty: none posted
  };
  // The sub-assembly is read through its pass's opening, and closed once, at the pass's end.
  const std::vector<std::string> allClosed = {Full("K/Halter.par"), lagerName, Full("K/Welle.par")};
  const std::vector<std::string> welleLeftOut = {Full("K/Halter.par"), lagerName};
  const std::string lagerFails = "exclamation: Quendal\n  Nicht ausgegeben: 1 von 3 Dokumenten\n  \n  " + lagerName +
                                 "\n  Teile der Baugruppe nicht lesbar: " + lagerName + "\n";
  const std::vector<Case> cases = {
      {"no fault", "Baugruppe", nullptr, 0, allClosed, "", "\r\n4 von 4 Dokumenten"},
      {"documents Count", "Baugruppe", fault("documents", "Count"), 0, {}, "", "\r\n4 von 4 Dokumenten"},
      {"documents Item", "Baugruppe", fault("documents", 0), 0, {}, "", "\r\n4 von 4 Dokumenten"},
      {"an open document's FullName", "Baugruppe", fault("document", 9, Full("K/Deckel.psm")), 0, {}, "",
       "\r\n4 von 4 Dokumenten"},
      {"Occurrences", "Baugruppe", fault("document", "Occurrences", lagerName), 2, welleLeftOut, lagerFails,
       "\r\n2 von 3 Dokumenten"},
      {"occurrences Count", "Baugruppe", fault("occurrences", "Count", lagerName), 2, welleLeftOut, lagerFails,
       "\r\n2 von 3 Dokumenten"},
      {"occurrences Item", "Baugruppe", fault("occurrences", 0, lagerName), 2, welleLeftOut, lagerFails,
       "\r\n2 von 3 Dokumenten"},
      {"OccurrenceFileName", "Baugruppe", fault("occurrence", "OccurrenceFileName", lagerName), 2, welleLeftOut,
       lagerFails, "\r\n2 von 3 Dokumenten"},
      {"no fault", "Offen", nullptr, 0, {}, "", "\r\n2 von 2 Dokumenten"},
      {"documents Count", "Offen", fault("documents", "Count"), 2, {},
       "exclamation: Quendal\n  Die offenen Dokumente können nicht gelesen werden.\n", ""},
      {"documents Item", "Offen", fault("documents", 0), 2, {},
       "exclamation: Quendal\n  Nicht ausgegeben: 2 von 2 Dokumenten\n  \n  Dokument 1 von 2 nicht lesbar\n  "
       "Dokument 2 von 2 nicht lesbar\n",
       "Quendal: 0 von 2 Dokumenten ausgegeben"},
      {"an open document's FullName", "Offen", fault("document", 9, Full("K/Deckel.psm")), 2, {},
       "exclamation: Quendal\n  Nicht ausgegeben: 1 von 2 Dokumenten\n  \n  Dokument 2 von 2 nicht lesbar\n",
       "\r\n1 von 2 Dokumenten"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scope) + ", failing: " + c.what);
    fs::remove_all(temp_.path() / "K/Bilder");
    json scenario = {{"documents", documents}, {"active", 0}, {"faults", json::array()}};
    if (!c.fault.is_null()) scenario["faults"].push_back(c.fault);

    const QuendalRun run = Run(scenario, Settings(c.scope, "Ausgabe=%{Dateipfad}\\Bilder\r\n"));
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.messages, c.messages);
    EXPECT_EQ(Closed(), c.closed);
    EXPECT_EQ(unreleased_, 0);
    const std::vector<std::string> texts = Arguments("application", 46);
    if (c.summary.empty()) {
      EXPECT_EQ(texts, std::vector<std::string>{});
      EXPECT_FALSE(fs::exists(temp_.path() / "K/Bilder"));
    } else {
      ASSERT_FALSE(texts.empty());
      EXPECT_TRUE(texts.back().ends_with(c.summary)) << texts.back();
      if (c.summary.starts_with("\r\n")) {
        EXPECT_TRUE(texts.back().starts_with("Ausdruck gespeichert: "));
      }
    }
    // The assembly whose parts could not be read is written all the same.
    if (c.messages == lagerFails) {
      EXPECT_TRUE(fs::exists(temp_.path() / "K/Bilder/Lager_asm.jpg"));
    }

    fs::remove_all(temp_.path() / "K/Bilder");
    const QuendalRun preview =
        Run(scenario, Settings(c.scope, "Ausgabe=%{Dateipfad}\\Bilder\r\nProbelauf=1\r\n"));
    EXPECT_EQ(preview.status, c.summary.empty() ? 2 : 0);
    EXPECT_EQ(Closed(), c.closed) << "the preview";
    EXPECT_EQ(PreviewViolations(calls_), std::vector<std::string>{});
  }
}

// A chain of sub-assemblies deeper than the levels followed: the deepest one followed says which
// document was left out, instead of the summary counting only what was listed.
TEST_F(BatchListingTest, AChainDeeperThanTheLevelsFollowedIsAFailure) {
  json documents = json::array();
  const int levels = 66;  // the active assembly and 66 levels below it
  for (int i = 0; i <= levels; ++i) {
    json doc = Doc("K/B" + std::to_string(i) + ".asm", 3, i == 0);
    if (i < levels) doc["occurrences"] = {Full("K/B" + std::to_string(i + 1) + ".asm")};
    documents.push_back(doc);
  }
  const json scenario = {{"documents", documents}, {"active", 0}, {"faults", json::array()}};
  const QuendalRun run = Run(scenario, Settings("Baugruppe"));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.messages, "exclamation: Quendal\n  Nicht ausgegeben: 1 von 65 Dokumenten\n  \n  " + Full("K/B64.asm") +
                              "\n  Baugruppe tiefer als 64 Ebenen, nicht ausgegeben: " + Full("K/B65.asm") + "\n");
  EXPECT_TRUE(fs::exists(Full("K/B64_asm.jpg")));
  EXPECT_FALSE(fs::exists(Full("K/B65_asm.jpg")));
  EXPECT_EQ(unreleased_, 0);
}

// Sub-assemblies three levels deep, each placing a part: every document is opened once, its
// placed documents read through that opening, and a sub-assembly the run opened is closed before
// the next one is opened. The total shown grows as each sub-assembly is read; the summary counts
// them all. A preview that lists fewer documents than the run has still opens each sub-assembly
// beyond its list once, to count what it places, and closes it again.
TEST_F(BatchListingTest, EachSubAssemblyIsOpenedOnceAndClosedBeforeTheNext) {
  json documents = json::array();
  for (int i = 0; i < 3; ++i) {
    json doc = Doc("K/B" + std::to_string(i) + ".asm", 3, i == 0);
    doc["occurrences"] = {Full("K/T" + std::to_string(i) + ".par")};
    if (i < 2) doc["occurrences"].push_back(Full("K/B" + std::to_string(i + 1) + ".asm"));
    documents.push_back(doc);
    documents.push_back(Doc("K/T" + std::to_string(i) + ".par", 1, false));
  }
  const json scenario = {{"documents", documents}, {"active", 0}, {"faults", json::array()}};
  // The opens and closes of the documents collection and of documents, in order.
  const auto openings = [&] {
    std::vector<std::string> events;
    for (const json& c : calls_) {
      if (c["object"] == "documents" && c["member"] == 6) {
        const std::string name = c["args"][0]["value"];
        events.push_back("open " + name.substr(name.rfind('/') + 1));
      }
      const std::string document = c.value("document", "");
      if (c["object"] == "document" && c["member"] == 6)
        events.push_back("close " + document.substr(document.rfind('/') + 1));
    }
    return events;
  };

  const QuendalRun run = Run(scenario, Settings("Baugruppe"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "");
  EXPECT_EQ(openings(), (std::vector<std::string>{"open B0.asm", "open T0.par", "close T0.par", "open B1.asm",
                                                  "close B1.asm", "open T1.par", "close T1.par", "open B2.asm",
                                                  "close B2.asm", "open T2.par", "close T2.par"}));
  const std::vector<std::string> texts = Arguments("application", 46);
  EXPECT_EQ(texts, (std::vector<std::string>{"Quendal: 1 von 3 – B0.asm", "Quendal: 2 von 3 – T0.par",
                                             "Quendal: 3 von 3 – B1.asm", "Quendal: 4 von 5 – T1.par",
                                             "Quendal: 5 von 5 – B2.asm", "Quendal: 6 von 6 – T2.par",
                                             texts.back()}));
  EXPECT_TRUE(texts.back().ends_with("\r\n6 von 6 Dokumenten")) << texts.back();
  EXPECT_EQ(unreleased_, 0);

  // Twenty-one parts placed before the sub-assembly: the preview lists twenty documents and
  // counts the rest, what the sub-assemblies place among them.
  json wide = scenario;
  json placed = json::array();
  for (int i = 1; i <= 21; ++i) {
    wide["documents"].push_back(Doc("K/P" + std::to_string(i) + ".par", 1, false));
    placed.push_back(Full("K/P" + std::to_string(i) + ".par"));
  }
  for (const json& name : wide["documents"][0]["occurrences"]) placed.push_back(name);
  wide["documents"][0]["occurrences"] = placed;
  const QuendalRun preview = Run(wide, Settings("Baugruppe", "Probelauf=1\r\n"));
  EXPECT_EQ(preview.status, 0);
  EXPECT_TRUE(preview.messages.ends_with("\n  … und 7 weitere\n")) << preview.messages;
  // Each of the nineteen parts listed after the assembly is opened and closed for its plan; the
  // two beyond the list and the sub-assemblies' parts are not opened, the sub-assemblies once each.
  std::vector<std::string> opened = {"open B0.asm"};
  for (int i = 1; i <= 19; ++i) {
    opened.push_back("open P" + std::to_string(i) + ".par");
    opened.push_back("close P" + std::to_string(i) + ".par");
  }
  opened.insert(opened.end(), {"open B1.asm", "close B1.asm", "open B2.asm", "close B2.asm"});
  EXPECT_EQ(openings(), opened);
  EXPECT_EQ(PreviewViolations(calls_), std::vector<std::string>{});
  EXPECT_EQ(unreleased_, 0);
}

// Documents of one batch that would write one file: the first keeps it, each later one fails
// naming the file and the first, and nothing of it is requested or overwritten. Two spellings of
// one placed file are one document. Paths are compared as the platform compares them: on Linux
// letter case tells files apart.
TEST_F(BatchListingTest, OneFileIsWrittenForOneDocument) {
  const std::string bilder = Full("Bilder/");
  struct Case {
    const char* what;
    const char* scope;
    std::vector<json> documents;  // the first is active
    std::string general;
    std::string name;
    std::string messages;
    std::vector<std::string> pictures;  // asked of the host, in order
  };
  json rahmen = Doc("K/Rahmen.asm", 3, true);
  rahmen["occurrences"] = {Full("K/Halter.par")};
  json twice = Doc("K/Rahmen.asm", 3, true);
  twice["occurrences"] = {Full("K/Halter.par"), Full("K/x/../Halter.par"), Full("K//Halter.par")};
  const std::vector<Case> cases = {
      {"two folders, one absolute output folder", "Offen",
       {Doc("K/a/Halter.par", 1, true), Doc("K/b/Halter.par", 1, true)}, "Ausgabe=" + Full("Bilder") + "\r\n",
       "%{Dateiname}",
       "exclamation: Quendal\n  Nicht ausgegeben: 1 von 2 Dokumenten\n  \n  " + Full("K/b/Halter.par") +
           "\n  Ausgabe doppelt: " + bilder + "Halter_par.jpg (schon für " + Full("K/a/Halter.par") + ")\n",
       {bilder + "Halter_par.jpg"}},
      {"one property names both, with the policy to leave out", "Baugruppe", {rahmen, Doc("K/Halter.par", 1, false)},
       "Auto=2\r\n", "%{Projekt}",
       "exclamation: Quendal\n  Nicht ausgegeben: 1 von 2 Dokumenten\n  \n  " + Full("K/Halter.par") +
           "\n  Ausgabe doppelt: " + Full("K/P-17.jpg") + " (schon für " + Full("K/Rahmen.asm") + ")\n",
       {Full("K/P-17.jpg")}},
      {"a step up in the output folder", "Offen", {Doc("K/a/Halter.par", 1, true), Doc("K/b/Halter.par", 1, true)},
       "Ausgabe=%{Dateipfad}\\..\\Bilder\r\n", "%{Dateiname}",
       "exclamation: Quendal\n  Nicht ausgegeben: 1 von 2 Dokumenten\n  \n  " + Full("K/b/Halter.par") +
           "\n  Ausgabe doppelt: " + Full("K/b/../Bilder/Halter_par.jpg") + " (schon für " +
           Full("K/a/Halter.par") + ")\n",
       {Full("K/a/../Bilder/Halter_par.jpg")}},
      {"letter case", "Offen", {Doc("K/Halter.par", 1, true, "P-17"), Doc("K/Welle.par", 1, true, "p-17")}, "",
       "%{Projekt}", "", {Full("K/P-17.jpg"), Full("K/p-17.jpg")}},
      {"one part placed under three spellings", "Baugruppe", {twice, Doc("K/Halter.par", 1, false)}, "",
       "%{Dateiname}", "", {Full("K/Rahmen_asm.jpg"), Full("K/Halter_par.jpg")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(temp_.path() / "K");
    fs::remove_all(temp_.path() / "Bilder");
    json documents = json::array();
    for (const json& d : c.documents) {
      WriteFile(d["fullName"].get<std::string>(), "model");
      documents.push_back(d);
    }
    const json scenario = {{"documents", documents}, {"active", 0}, {"faults", json::array()}};
    const QuendalRun run = Run(scenario, Settings(c.scope, c.general, c.name));
    EXPECT_EQ(run.status, c.messages.empty() ? 0 : 2);
    EXPECT_EQ(run.messages, c.messages);
    EXPECT_EQ(Arguments("view", 37), c.pictures);
    // The STEP copy of a document that fails is not asked for either.
    EXPECT_EQ(Arguments("document", 35).size(), c.pictures.size());
  }
}

// A document never saved has a full name without a folder: it is told as never saved, before
// its file is looked for or anything is opened, alone as in a batch.
TEST_F(BatchListingTest, ADocumentNeverSavedIsToldSoBeforeItsFileIsLookedFor) {
  const json neu = {{"fullName", "Teil1.par"}, {"type", 1}, {"saved", false}, {"propertySets", json::array()}};
  const std::string box = "information: Mirolt\n  Fehler - Datei noch NICHT gespeichert!\n";
  const QuendalRun alone = Run({{"documents", {neu}}, {"active", 0}, {"faults", json::array()}}, Settings("Dokument"));
  EXPECT_EQ(alone.status, 1);
  EXPECT_EQ(alone.messages, box);
  EXPECT_EQ(Arguments("documents", 6), std::vector<std::string>{});

  const QuendalRun batch = Run({{"documents", {Doc("K/Halter.par", 1, true), neu}}, {"active", 0}, {"faults", json::array()}},
                               Settings("Offen"));
  EXPECT_EQ(batch.status, 2);
  EXPECT_EQ(batch.messages,
            "exclamation: Quendal\n  Nicht ausgegeben: 1 von 2 Dokumenten\n  \n  Teil1.par\n  Fehler - Datei noch NICHT "
            "gespeichert!\n");
  EXPECT_EQ(Arguments("documents", 6), std::vector<std::string>{Full("K/Halter.par")});
}

}  // namespace
}  // namespace quendal::testing
