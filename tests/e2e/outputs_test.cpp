// The outputs end to end, against the real cad-standin: a drawing's PDF as a second kind, an old
// picture that is never lost when its replacement fails, and the preview that writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include "support/command_output.h"
#include "support/quendal_process.h"
#include "support/typical_run.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

class OutputsTest : public ::testing::Test {
 protected:
  json Doc(const std::string& relative, int type, bool open = true) {
    const std::string full = temp_ / relative;
    WriteFile(full, "model");
    return {{"fullName", full},
            {"type", type},
            {"open", open},
            {"propertySets",
             {{{"name", "Custom"},
               {"properties",
                {{{"name", "Projekt"}, {"value", "P-17"}}, {{"name", "Benennung"}, {"value", "Halter"}}}}}}}};
  }
  std::string Full(const std::string& relative) const { return temp_ / relative; }
  static std::string Settings(const std::string& extra = "", const std::string& general = "Auto=1\r\n") {
    return "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\n" + general +
           "[JPG]\r\nName=%{Dateiname}\r\nEndung=.jpg\r\nBreite=2\r\nHöhe=1\r\nDPI=50\r\n" + extra;
  }
  QuendalRun Run(const json& scenario, const std::string& settings) {
    std::vector<json> trace;
    QuendalRun run = RunAgainstHost(temp_.path(), scenario, settings, trace);
    EXPECT_NE(run.status, -1) << "the host did not start, or the run did not end";
    calls_ = NumberedCalls(trace);
    return run;
  }
  json OneDocument(json document) const {
    return {{"documents", {std::move(document)}}, {"active", 0}, {"faults", json::array()}};
  }
  std::vector<std::string> Requests(const std::string& object, int member) const {
    std::vector<std::string> names;
    for (const json& c : calls_) {
      if (c["object"] == object && c["member"] == member) names.push_back(c["args"][0]["value"]);
    }
    return names;
  }
  std::vector<std::string> StatusTexts() const { return Requests("application", 46); }
  std::map<std::string, std::string> Files() const { return TreeBelow(temp_.path()); }

  TempFolder temp_;
  std::vector<json> calls_;
};

// For K/Halter.dft the placeholder becomes Halter_dft, so the file is Halter_dft_Blatt.pdf. No
// folder is set here: the PDF goes where Ausgabe sends the picture.
constexpr char kPdf[] = "[PDF]\r\nName=%{Dateiname}_Blatt\r\nEndung=.pdf\r\n";

TEST_F(OutputsTest, ADrawingGetsItsSheetAsPdfAndNoStepCopyIsMissed) {
  const QuendalRun run = Run(OneDocument(Doc("K/Halter.dft", 2)), Settings(kPdf));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "");
  const std::string pdf = Full("K/Bilder/Halter_dft_Blatt.pdf");
  // The STEP copy is asked for and refused, as a drawing has no model; then the sheet.
  EXPECT_EQ(Requests("document", 35), (std::vector<std::string>{Full("K/Bilder/Halter_dft.stp"), pdf}));
  EXPECT_FALSE(fs::exists(Full("K/Bilder/Halter_dft.stp")));
  EXPECT_TRUE(fs::exists(Full("K/Bilder/Halter_dft.jpg")));
  // Read back by a reader nobody here wrote.
  const std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>&1");
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\n"))) << info;
  EXPECT_NE(info.find("(A3)"), std::string::npos) << info;
  EXPECT_NE(CommandOutput("pdftotext '" + pdf + "' - 2>&1").find("Halter.dft"), std::string::npos);
  const std::vector<std::string> texts = StatusTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0].ends_with("\r\n" + Full("K/Bilder/Halter_dft.jpg") + "\r\n" + pdf)) << texts[0];
}

TEST_F(OutputsTest, APdfIsOnlyForADrawingOfSettingsThatAskForIt) {
  // A part with [PDF]: no PDF request.
  QuendalRun run = Run(OneDocument(Doc("K/Halter.par", 1)), Settings(kPdf));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Requests("document", 35), std::vector<std::string>{Full("K/Bilder/Halter_par.stp")});
  // A drawing without [PDF]: today's run, its refused STEP copy silent, the status text posted.
  run = Run(OneDocument(Doc("K/Plan.dft", 2)), Settings());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "");
  EXPECT_EQ(Requests("document", 35), std::vector<std::string>{Full("K/Bilder/Plan_dft.stp")});
  ASSERT_EQ(StatusTexts().size(), 1u);
  EXPECT_TRUE(StatusTexts()[0].ends_with("\r\n" + Full("K/Bilder/Plan_dft.jpg")));
}

// The existing-file policy holds for the PDF as for the picture.
TEST_F(OutputsTest, AnExistingPdfUnderEachPolicy) {
  const std::string pdf = Full("K/Bilder/Halter_dft_Blatt.pdf");
  for (const char* policy : {"0", "1", "2"}) {
    SCOPED_TRACE(policy);
    // Each round starts without the earlier round's files; otherwise policy 2 would meet the
    // picture written under policy 1 as well as the old PDF. The document goes too, and Doc writes
    // it again below.
    fs::remove_all(temp_.path() / "K");
    WriteFile(pdf, "old sheet");
    const QuendalRun run =
        Run(OneDocument(Doc("K/Halter.dft", 2)), Settings(kPdf, std::string("Auto=") + policy + "\r\n"));
    EXPECT_EQ(run.status, 0) << run.messages;
    const bool requested = Requests("document", 35).size() == 2;
    EXPECT_EQ(requested, std::string(policy) != "2");
    EXPECT_EQ(ReadFile(pdf) == "old sheet", std::string(policy) == "2");
    EXPECT_TRUE(ReadFile(pdf).starts_with(std::string(policy) == "2" ? "old" : "%PDF"));
    // A hidden name of this form is where an old file waits while its replacement is written;
    // after the run none may be left.
    EXPECT_FALSE(fs::exists(Full("K/Bilder/.Halter_dft_Blatt.pdf.quendal-alt")));
  }
}

// A read-only old PDF refuses its replacement after the picture is written: the designer is
// told, the old sheet stays, and the record still names the picture the run wrote. A preview
// names it first.
TEST_F(OutputsTest, ARefusedPdfReplacementKeepsTheWrittenPictureOnRecord) {
  const std::string pdf = Full("K/Bilder/Halter_dft_Blatt.pdf");
  WriteFile(pdf, "old sheet");
  fs::permissions(pdf, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const std::string record = "Protokoll=%{Dateipfad}\\Protokoll.csv\r\n";
  const std::string picture = Full("K/Bilder/Halter_dft.jpg");

  QuendalRun run =
      Run(OneDocument(Doc("K/Halter.dft", 2)), Settings(kPdf, "Auto=1\r\nProbelauf=1\r\n" + record));
  EXPECT_EQ(run.messages, "information: Quendal – Probelauf\n  " + Full("K/Halter.dft") +
                              "\n  Ordner: " + Full("K/Bilder/") + "\n  " + picture + "\n  " + pdf +
                              " (vorhanden – schreibgeschützt, wird nicht ersetzt)\n");
  EXPECT_TRUE(Requests("document", 35).empty());

  run = Run(OneDocument(Doc("K/Halter.dft", 2)), Settings(kPdf, "Auto=1\r\n" + record));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.messages, "exclamation: Quendal\n  Fehler bei Überschreiben Datei\n  \n  " + pdf +
                              "\n  \n  Datei ev. gerade geöffnet oder scheibgeschützt!\n");
  // The picture and the refused STEP copy as before; the sheet is not asked for.
  EXPECT_EQ(Requests("view", 37), std::vector<std::string>{picture});
  EXPECT_EQ(Requests("document", 35), std::vector<std::string>{Full("K/Bilder/Halter_dft.stp")});
  EXPECT_TRUE(StatusTexts().empty());
  EXPECT_EQ(ReadFile(pdf), "old sheet");
  EXPECT_TRUE(fs::exists(picture));
  const std::string lines = ReadFile(Full("K/Protokoll.csv"));
  const std::string line = Full("K/Halter.dft") + ";Fehler;" + picture + ";;;;";
  EXPECT_NE(lines.find(line), std::string::npos) << lines;
}

// With the policy to replace, the old picture is there byte for byte unless the new one is.
TEST_F(OutputsTest, AnOldPictureComesBackWhenItsReplacementIsNotWritten) {
  const std::string picture = Full("K/Bilder/Halter_par.jpg");
  const struct {
    const char* label;
    const char* document;
    int type;
    const char* file;  // the old file, below the temp folder
    json faults;
    const char* extension;
    bool written;
  } cases[] = {
      {"written", "K/Halter.par", 1, "K/Bilder/Halter_par.jpg", json::array(), ".jpg", true},
      {"the host refuses the picture",
       "K/Halter.par",
       1,
       "K/Bilder/Halter_par.jpg",
       {{{"object", "view"}, {"member", 37}}},
       ".jpg",
       false},
      {"a format the host cannot write", "K/Halter.par", 1, "K/Bilder/Halter_par.xyz", json::array(), ".xyz",
       false},
      {"the PDF written", "K/Halter.dft", 2, "K/Bilder/Halter_dft_Blatt.pdf", json::array(), ".jpg", true},
      {"the host refuses the PDF",
       "K/Halter.dft",
       2,
       "K/Bilder/Halter_dft_Blatt.pdf",
       {{{"object", "document"}, {"member", 35}}},
       ".jpg",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(temp_.path() / "K");
    json scenario = OneDocument(Doc(c.document, c.type));
    scenario["faults"] = c.faults;
    const std::string name = Full(c.file);
    WriteFile(name, "old file");
    std::string settings = Settings(c.type == 2 ? kPdf : "");
    settings.replace(settings.find("Endung=.jpg"), 11, std::string("Endung=") + c.extension);
    const QuendalRun run = Run(scenario, settings);
    EXPECT_EQ(run.status, c.written ? 0 : 2) << run.messages;
    EXPECT_EQ(ReadFile(name) == "old file", !c.written);
    std::vector<std::string> left;
    for (const auto& [file, content] : Files()) {
      if (file.find("quendal-alt") != std::string::npos) left.push_back(file);
    }
    EXPECT_EQ(left, std::vector<std::string>{});
  }
  // A copy an earlier run left beside a picture that is there is stale: it goes, and the name is
  // free for this run's own.
  fs::remove_all(temp_.path() / "K");
  const json scenario = OneDocument(Doc("K/Halter.par", 1));
  WriteFile(picture, "old picture");
  WriteFile(Full("K/Bilder/.Halter_par.jpg.quendal-alt"), "left by a crash");
  EXPECT_EQ(Run(scenario, Settings()).status, 0);
  EXPECT_TRUE(ReadFile(picture).starts_with("\xFF\xD8\xFF"));
  EXPECT_FALSE(fs::exists(Full("K/Bilder/.Halter_par.jpg.quendal-alt")));
  EXPECT_FALSE(fs::exists(Full("K/Bilder/.Halter_par.jpg.quendal-alt-1")));
}

// A preview names what a normal run then writes, and changes nothing: no file or folder, no view
// command, no coordinate systems, no file request, no status text.
TEST_F(OutputsTest, APreviewNamesWhatTheRunWritesAndWritesNothing) {
  json rahmen = Doc("K/Rahmen.asm", 3);
  rahmen["occurrences"] = {Full("K/Halter.par"), Full("K/Plan.dft")};
  const json scenario = {{"documents", {rahmen, Doc("K/Halter.par", 1, false), Doc("K/Plan.dft", 2, false)}},
                         {"active", 0},
                         {"faults", json::array()}};
  WriteFile(Full("K/Bilder/Halter_par.jpg"), "old picture");
  WriteFile(Full("K/Bilder/Halter_par.stp"), "old copy");
  const std::string settings = Settings(kPdf, "Auto=1\r\nUmfang=Baugruppe\r\nProtokoll=Protokoll.csv\r\n");
  std::string preview = settings;
  // Placed before [JPG], the key falls into [Allgemein]. It is the sole difference between the
  // settings of the two runs, so their results can be compared.
  preview.insert(preview.find("[JPG]"), "Probelauf=1\r\n");
  const std::map<std::string, std::string> before = Files();

  QuendalRun run = Run(scenario, preview);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Files(), before);
  EXPECT_FALSE(fs::exists(temp_.path() / "Programm/Protokoll.csv"));
  EXPECT_EQ(PreviewViolations(calls_), std::vector<std::string>{});
  const std::string bilder = Full("K/Bilder/");
  // One block per document, the assembly first and its occurrences in their listed order, with an
  // indented empty line between blocks. The drawing has a PDF line where the others have a STEP
  // copy.
  EXPECT_EQ(run.messages,
            "information: Quendal – Probelauf\n"
            "  " +
                Full("K/Rahmen.asm") +
                "\n"
                "  Ordner: " +
                bilder +
                "\n"
                "  " +
                bilder +
                "Rahmen_asm.jpg\n"
                "  " +
                bilder +
                "Rahmen_asm.stp\n"
                "  \n"
                "  " +
                Full("K/Halter.par") +
                "\n"
                "  Ordner: " +
                bilder +
                "\n"
                "  " +
                bilder +
                "Halter_par.jpg (vorhanden – wird ersetzt)\n"
                "  " +
                bilder +
                "Halter_par.stp (vorhanden – wird überschrieben)\n"
                "  \n"
                "  " +
                Full("K/Plan.dft") +
                "\n"
                "  Ordner: " +
                bilder +
                "\n"
                "  " +
                bilder +
                "Plan_dft.jpg\n"
                "  " +
                bilder + "Plan_dft_Blatt.pdf\n");
  // The files the preview names, without their notes.
  std::vector<std::string> named;
  std::istringstream lines(run.messages);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  " + bilder, 0) != 0) continue;
    // Drops the indent of 2 and a note in brackets. With no note find gives npos, and npos - 2 is
    // still far beyond the line, so substr takes the rest.
    const std::string full = line.substr(2, line.find(" (") - 2);
    named.push_back(fs::path(full).lexically_relative(temp_.path()).string());
  }
  std::sort(named.begin(), named.end());

  // The normal run writes exactly those names.
  run = Run(scenario, settings);
  EXPECT_EQ(run.status, 0) << run.messages;
  std::vector<std::string> written;
  for (const auto& [file, content] : Files()) {
    if (file.rfind("K/Bilder/", 0) == 0) written.push_back(file);
  }
  EXPECT_EQ(written, named);
  // Two files for each of three documents. The count also keeps two equal but empty lists from
  // passing.
  EXPECT_EQ(written.size(), 6u);
}

TEST_F(OutputsTest, APreviewOfOneDocumentSaysWhatWouldBeMadeOrWhyNot) {
  QuendalRun run = Run(OneDocument(Doc("K/Halter.par", 1)), Settings("", "Auto=2\r\nProbelauf=1\r\n"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "information: Quendal – Probelauf\n  " + Full("K/Halter.par") + "\n  Ordner: " +
                              Full("K/Bilder/") + " (wird angelegt)\n  " + Full("K/Bilder/Halter_par.jpg") +
                              "\n  " + Full("K/Bilder/Halter_par.stp") + "\n");
  EXPECT_FALSE(fs::exists(Full("K/Bilder")));

  WriteFile(Full("K/Bilder/Halter_par.jpg"), "old");
  run = Run(OneDocument(Doc("K/Halter.par", 1)), Settings("", "Auto=2\r\nProbelauf=1\r\n"));
  // For a part the picture alone decides: as it exists under policy 2, the whole document is left
  // out and the STEP copy is not listed.
  EXPECT_NE(run.messages.find("Halter_par.jpg (vorhanden – Dokument wird ausgelassen)\n"), std::string::npos)
      << run.messages;
  EXPECT_EQ(run.messages.find("Halter_par.stp"), std::string::npos);

  // A drawing with a PDF: an existing file leaves out its own kind, and the document only when
  // nothing of it would be written, as the run decides.
  WriteFile(Full("K/Bilder/Plan_dft.jpg"), "old");
  const std::string drawing = Settings(kPdf, "Auto=2\r\nProbelauf=1\r\n");
  run = Run(OneDocument(Doc("K/Plan.dft", 2)), drawing);
  EXPECT_NE(run.messages.find("Plan_dft.jpg (vorhanden – wird ausgelassen)\n  " +
                              Full("K/Bilder/Plan_dft_Blatt.pdf") + "\n"),
            std::string::npos)
      << run.messages;
  WriteFile(Full("K/Bilder/Plan_dft_Blatt.pdf"), "old");
  run = Run(OneDocument(Doc("K/Plan.dft", 2)), drawing);
  EXPECT_NE(
      run.messages.find("Plan_dft.jpg (vorhanden – Dokument wird ausgelassen)\n  " +
                        Full("K/Bilder/Plan_dft_Blatt.pdf") + " (vorhanden – Dokument wird ausgelassen)\n"),
      std::string::npos)
      << run.messages;

  std::string missing = Settings("", "Probelauf=1\r\n");
  // 17 is the length of Name=%{Dateiname}. The document that Doc describes has no property called
  // Fehlt.
  missing.replace(missing.find("Name=%{Dateiname}"), 17, "Name=%{Fehlt}");
  run = Run(OneDocument(Doc("K/Halter.par", 1)), missing);
  // A normal run stops with status 1 on an unfilled placeholder; the preview reports it as a line
  // under the document and ends with 0.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "information: Quendal – Probelauf\n  " + Full("K/Halter.par") +
                              "\n  Eigenschaft Fehlt NICHT in Datei vorhanden!\n");
}

}  // namespace
}  // namespace quendal::testing
