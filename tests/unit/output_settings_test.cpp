// The keys that choose each document's files and a folder's documents, read from a real
// Torvane.ini in a temp folder that plays the executable's.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/output_kinds.h"
#include "settings/settings.h"
#include "support/temp_files.h"
#include "support/test_platform.h"

namespace quendal {
namespace {

using testing::TempFolder;

class OutputSettingsTest : public ::testing::Test {
 protected:
  OutputSettingsTest() { platform_.executableFolder = temp_.Text(); }
  // The settings of file, or none when loading it failed (its message then shown).
  std::optional<Settings> Load(const std::string& file) {
    temp_.Write("Torvane.ini", file);
    platform_.messages.clear();
    Result<Settings> loaded = LoadSettings(platform_);
    if (!loaded) {
      EXPECT_TRUE(loaded.failure().EndsRun());
      loaded.failure().Show(platform_);
      return std::nullopt;
    }
    return loaded.value();
  }
  TempFolder temp_;
  testing::TestPlatform platform_;
};

constexpr OutputKind kBild = OutputKind::kPicture, kStep = OutputKind::kStep, kPdf = OutputKind::kPdf,
                     kDxf = OutputKind::kDxf;

// The kinds asked for: without "Dateien" those of the run before the list (the PDF and the flat
// pattern by their sections), with it exactly those listed; the PDF settings stand for the PDF
// asked for, from the section or from the defaults.
TEST_F(OutputSettingsTest, FilesAskedFor) {
  const struct {
    const char* file;
    OutputKinds files;
    bool listed;
    std::optional<std::string> pdfExtension;  // none: no PDF settings
  } cases[] = {
      {"", {kBild, kStep}, false, std::nullopt},
      {"[PDF]\r\n", {kBild, kStep, kPdf}, false, ".pdf"},
      {"[DXF]\r\n", {kBild, kStep, kDxf}, false, std::nullopt},
      {"[Allgemein]\r\nDateien=\r\n[PDF]\r\nEndung=.PDF\r\n[DXF]\r\n", {kBild, kStep, kPdf, kDxf}, false, ".PDF"},
      {"[Allgemein]\r\nDateien=STEP\r\n[PDF]\r\nEndung=.PDF\r\n", {kStep}, true, std::nullopt},
      {"[Allgemein]\r\nDateien= bild ;Pdf,  dxf \r\n", {kBild, kPdf, kDxf}, true, ".pdf"},
      {"[Allgemein]\r\nDateien=PDF\r\n[PDF]\r\nEndung=.PDF\r\n", {kPdf}, true, ".PDF"},
      {"[Allgemein]\r\nDateien=Bild,,BILD;\r\n[DXF]\r\n", {kBild}, true, std::nullopt},
      {"[Allgemein]\r\nDateien=\"STEP, Bild\"\r\n", {kBild, kStep}, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::optional<Settings> settings = Load(c.file);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(platform_.messages.empty());
    EXPECT_EQ(settings->general.files, c.files);
    EXPECT_EQ(settings->general.filesListed, c.listed);
    ASSERT_EQ(settings->pdf.has_value(), c.pdfExtension.has_value());
    if (settings->pdf) {
      EXPECT_EQ(settings->pdf->extension, *c.pdfExtension);
    }
  }
}

// The 3D copy and the flat pattern are named as the picture is unless their sections say
// otherwise; the 3D copy's extension chooses its format and is kept as written.
TEST_F(OutputSettingsTest, StepAndDxfNamesAndExtensions) {
  const struct {
    const char* file;
    const char* stepName;
    const char* stepExtension;
    const char* dxfName;
    const char* dxfExtension;
  } cases[] = {
      {"", "", ".stp", "", ".dxf"},
      {"[JPG]\r\nName=%{Dateiname}_%{Projekt}\r\n", "%{Dateiname}_%{Projekt}", ".stp", "%{Dateiname}_%{Projekt}",
       ".dxf"},
      {"[JPG]\r\nName=Bild\r\n[STEP]\r\nName=\r\nEndung=\r\n[DXF]\r\nName=%{Basisname}\r\nEndung=.DXF\r\n", "Bild",
       ".stp", "%{Basisname}", ".DXF"},
      {"[STEP]\r\nName=%{Basisname}\r\nEndung=.step\r\n", "%{Basisname}", ".step", "", ".dxf"},
      {"[STEP]\r\nEndung=.IGS\r\n", "", ".IGS", "", ".dxf"},
      {"[STEP]\r\nEndung=.iges\r\n", "", ".iges", "", ".dxf"},
      {"[STEP]\r\nEndung=.Stl\r\n", "", ".Stl", "", ".dxf"},
      {"[STEP]\r\nEndung=.x_t\r\n", "", ".x_t", "", ".dxf"},
      {"[STEP]\r\nEndung=.JT\r\n", "", ".JT", "", ".dxf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::optional<Settings> settings = Load(c.file);
    ASSERT_TRUE(settings);
    EXPECT_EQ(NameTemplateOf(*settings, OutputKind::kStep), c.stepName);
    EXPECT_EQ(settings->step.extension, c.stepExtension);
    EXPECT_EQ(NameTemplateOf(*settings, OutputKind::kDxf), c.dxfName);
    EXPECT_EQ(settings->dxf.extension, c.dxfExtension);
  }
}

TEST_F(OutputSettingsTest, ViewAndFolderScope) {
  const std::vector<std::string> kDefaultTypes = {".par", ".psm", ".asm", ".dft"};
  const struct {
    const char* lines;
    ViewAfterExport view;
    Scope scope;
    const char* folder;
    bool subfolders;
    std::vector<std::string> types;
  } cases[] = {
      {"", ViewAfterExport::kLeave, Scope::kDocument, "", false, kDefaultTypes},
      {"Ansicht=\r\nUnterordner=\r\nDateitypen=\r\n", ViewAfterExport::kLeave, Scope::kDocument, "", false,
       kDefaultTypes},
      {"Ansicht=Lassen\r\n", ViewAfterExport::kLeave, Scope::kDocument, "", false, kDefaultTypes},
      {"ansicht=WiederHerstellen\r\n", ViewAfterExport::kRestore, Scope::kDocument, "", false, kDefaultTypes},
      {"Umfang=Ordner\r\nOrdner=%{Dateipfad}\\..\\Teile\r\nUnterordner=1\r\n", ViewAfterExport::kLeave,
       Scope::kFolder, "%{Dateipfad}\\..\\Teile", true, kDefaultTypes},
      {"Umfang=ORDNER\r\nUnterordner=0\r\nDateitypen=.PAR; psm ,.par\r\n", ViewAfterExport::kLeave, Scope::kFolder,
       "", false, {".par", ".psm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::optional<Settings> settings = Load(std::string("[Allgemein]\r\n") + c.lines);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->general.view, c.view);
    EXPECT_EQ(settings->general.scope, c.scope);
    EXPECT_EQ(settings->general.folderTemplate, c.folder);
    EXPECT_EQ(settings->general.subfolders, c.subfolders);
    EXPECT_EQ(settings->general.documentExtensions, c.types);
  }
}

// A value that is none of its key's values ends the run before anything is written, naming the
// first such value in the order the keys are described.
TEST_F(OutputSettingsTest, RefusedValuesEndTheRunNamingTheValue) {
  const struct {
    const char* file;
    const char* line;
  } cases[] = {
      {"[Allgemein]\r\nDateien=JPG\r\n", "[Allgemein] Dateien = JPG"},
      {"[Allgemein]\r\nDateien=Bild STEP\r\n", "[Allgemein] Dateien = Bild STEP"},
      {"[Allgemein]\r\nDateien=Bild, Abwicklung\r\n", "[Allgemein] Dateien = Bild, Abwicklung"},
      {"[Allgemein]\r\nDateien= ;, \r\n", "[Allgemein] Dateien = ;,"},
      {"[Allgemein]\r\nAnsicht=zurück\r\n", "[Allgemein] Ansicht = zurück"},
      {"[Allgemein]\r\nUmfang=Ordnerweise\r\n", "[Allgemein] Umfang = Ordnerweise"},
      {"[Allgemein]\r\nUnterordner=ja\r\n", "[Allgemein] Unterordner = ja"},
      {"[Allgemein]\r\nUnterordner=1 ; mit allen\r\n", "[Allgemein] Unterordner = 1 ; mit allen"},
      {"[Allgemein]\r\nUnterordner=2\r\n", "[Allgemein] Unterordner = 2"},
      {"[Allgemein]\r\nDateitypen=*.par\r\n", "[Allgemein] Dateitypen = *.par"},
      {"[Allgemein]\r\nDateitypen=.par, Teile\\.psm\r\n", "[Allgemein] Dateitypen = .par, Teile\\.psm"},
      {"[Allgemein]\r\nDateitypen=.\r\n", "[Allgemein] Dateitypen = ."},
      {"[Allgemein]\r\nDateitypen=;\r\n", "[Allgemein] Dateitypen = ;"},
      {"[STEP]\r\nEndung=.stp2\r\n", "[STEP] Endung = .stp2"},
      {"[STEP]\r\nEndung=stp\r\n", "[STEP] Endung = stp"},
      {"[STEP]\r\nEndung=.3mf\r\n", "[STEP] Endung = .3mf"},
      {"[DXF]\r\nEndung=.dwg\r\n", "[DXF] Endung = .dwg"},
      {"[Allgemein]\r\nAnsicht=nein\r\nDateien=alles\r\n", "[Allgemein] Dateien = alles"},
      {"[STEP]\r\nEndung=.dxf\r\n[DXF]\r\nEndung=.stp\r\n", "[STEP] Endung = .dxf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_FALSE(Load(c.file));
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_EQ(platform_.messages[0].text, std::string("Ungültiger Wert in Torvane.ini\r\n\r\n") + c.line);
    EXPECT_EQ(platform_.messages[0].icon, Icon::kExclamation);
    EXPECT_EQ(platform_.messages[0].caption, "FEHLER in Quendal");
  }
}

// Settings made without the file (as a test makes them) name the 3D copy and the flat pattern as
// the picture too; the PDF keeps its own template.
TEST(OutputKinds, NameTemplateOfEachKind) {
  Settings settings;
  settings.kind.nameTemplate = "%{Dateiname}_%{Projekt}";
  for (OutputKind kind : kOutputKinds) {
    EXPECT_EQ(NameTemplateOf(settings, kind), "%{Dateiname}_%{Projekt}") << OutputKindName(kind);
  }
  settings.step.nameTemplate = "%{Basisname}";
  settings.dxf.nameTemplate = "%{Basisname}_abgewickelt";
  settings.pdf.emplace();
  EXPECT_EQ(NameTemplateOf(settings, OutputKind::kStep), "%{Basisname}");
  EXPECT_EQ(NameTemplateOf(settings, OutputKind::kDxf), "%{Basisname}_abgewickelt");
  EXPECT_EQ(NameTemplateOf(settings, OutputKind::kPdf), "");
  EXPECT_EQ(NameTemplateOf(settings, OutputKind::kPicture), "%{Dateiname}_%{Projekt}");
}

TEST(OutputKinds, WhichKindsEachDocumentTypeHas) {
  const OutputKinds model{kBild, kStep}, sheetMetal{kBild, kStep, kDxf}, drawing{kBild, kPdf}, other{kBild};
  const OutputKinds expected[] = {other, model, drawing, model, sheetMetal, other, other, model, model, sheetMetal, model};
  for (std::int32_t type = 0; type <= 10; ++type) {
    EXPECT_EQ(KindsForDocumentType(type), expected[type]) << type;
  }
  EXPECT_EQ(KindsForDocumentType(-1), other);
  EXPECT_EQ(KindsForDocumentType(11), other);
  // A drawing asked only for the 3D copy has nothing to give.
  EXPECT_TRUE((KindsForDocumentType(2) & OutputKinds{kStep}).empty());
  EXPECT_EQ(KindsForDocumentType(9) & OutputKinds({kStep, kPdf, kDxf}), OutputKinds({kStep, kDxf}));
}

}  // namespace
}  // namespace quendal
