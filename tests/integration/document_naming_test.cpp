// The base names of a pass's several files against the stand-in's object model: the file name
// without its extension, and further name templates filled by the same naming.
#include <gtest/gtest.h>

#include <string>

#include "host_fixture.h"
#include "naming/document_naming.h"
#include "naming/output_base.h"

namespace quendal::testing {
namespace {

class DocumentNamingTest : public HostFixture {
 protected:
  int Calls() const { return static_cast<int>(CallCount()); }
};

TEST_F(DocumentNamingTest, BaseNameIsTheFileNameWithoutItsLastExtension) {
  const struct {
    const char* document;
    int type;
    const char* nameTemplate;
    const char* expected;
  } cases[] = {
      {"Proj/Halter.par", 1, "%{Basisname}", "Halter"},
      {"Proj/a.b.c.par", 1, "%{Basisname}", "a.b.c"},
      {"Proj/a.par.b.par", 1, "%{Basisname}|%{Dateiname}", "a.par.b|a_par.b_par"},
      {"Proj/Abdeckung.psm", 4, "%{Basisname}_%{Projekt}", "Abdeckung_P-17"},
      {"Proj/Plan.dft", 2, "%{Basisname}-%{Datum}", "Plan-20261222"},
      // Another type's extension and none at all: the last extension still goes.
      {"Proj/Halter.par", 0, "%{Basisname}", "Halter"},
      {"Proj/Halter", 1, "%{Basisname}", "Halter"},
      // A name whose only dot comes first keeps it: no base name is empty.
      {"Proj/.par", 1, "%{Basisname}", ".par"},
      // Matched exactly: another letter case is a property's name.
      {"Proj/Halter.par", 1, "%{basisname}", "klein"},
      // A "%{" in the file name is literal text.
      {"Proj/Halter %{Projekt}.par", 1, "%{Basisname}", "Halter %{Projekt}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    Attach(OneDocumentScenario(Document(c.document), Props({{"Projekt", "P-17"}, {"basisname", "klein"}}), c.type));
    settings_.kind.nameTemplate = c.nameTemplate;
    Build();
    EXPECT_EQ(base_, temp_ / (std::string("Proj/") + c.expected));
    EXPECT_TRUE(platform_.messages.empty());
    TearDown();
  }
}

TEST_F(DocumentNamingTest, AFileNameTheHostCannotReportLeavesBaseNameToTheProperties) {
  using namespace std::string_literals;
  Attach(OneDocumentScenario(temp_ / "Proj/important.doc\0.par"s, Props({{"Basisname", "Ersatz"}})));
  settings_.kind.nameTemplate = "%{Basisname}";
  Build();
  EXPECT_EQ(base_, temp_ / "Proj/Ersatz");
  TearDown();

  Attach(OneDocumentScenario(temp_ / "Proj/important.doc\0.par"s, Props({})));
  settings_.kind.nameTemplate = "%{Basisname}_%{Datum}";
  EXPECT_THROW(Build(), EndRunCalled);
  ASSERT_EQ(platform_.messages.size(), 1u);
  EXPECT_EQ(platform_.messages[0].text, "Eigenschaft\r\n\r\nBasisname\r\n\r\nNICHT in Datei vorhanden!");
}

// The 3D copy's and the flat pattern's names come from the pass's naming: the document is not
// read again, the same template costs nothing, another reads only its own properties' values.
TEST_F(DocumentNamingTest, FurtherNamesOfThePassReadNoDocumentAgain) {
  Attach(OneDocumentScenario(Document("Proj/Abdeckung.psm"), Props({{"Projekt", "P-17"}, {"Stand", "B"}}), 4));
  settings_.general.outputFolderTemplate = "%{Dateipfad}\\%{Projekt}";
  settings_.kind.nameTemplate = "%{Dateiname}_%{Projekt}";
  DocumentNaming naming(link_.activeDocument, link_.propertySets, platform_.Now(), link_.propertiesByName);
  Result<OutputBase> base = BuildOutputBase(platform_, naming, settings_);
  ASSERT_TRUE(base.ok());
  EXPECT_EQ(base.value().Path(), temp_ / "Proj/P-17/Abdeckung_psm_P-17");
  const int afterBase = Calls();

  Result<std::string> same = naming.BaseName(settings_.kind.nameTemplate);
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(same.value(), "Abdeckung_psm_P-17");
  EXPECT_EQ(Calls(), afterBase);

  Result<std::string> plain = naming.BaseName("%{Basisname}");
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain.value(), "Abdeckung");
  EXPECT_EQ(Calls(), afterBase);

  Result<std::string> stand = naming.BaseName("%{Basisname}_%{Stand}");
  ASSERT_TRUE(stand.ok());
  EXPECT_EQ(stand.value(), "Abdeckung_B");
  int documentReads = 0;
  for (const nlohmann::json& call : host_->Calls()) {
    if (call["n"].get<int>() > afterBase && call["object"] == "document") ++documentReads;
  }
  EXPECT_EQ(documentReads, 0);
  EXPECT_GT(Calls(), afterBase);
  EXPECT_EQ(naming.Type(), 4);

  Result<std::string> missing = naming.BaseName("%{Basisname}_%{Fehlt}");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure(), Failure::PropertyMissing("Fehlt"));
}

TEST(DocumentsFolder, TheFolderOfAFolderScope) {
  const struct {
    const char* folderTemplate;
    const char* active;
    char separator;
    const char* expected;
  } cases[] = {
      {"", "/home/k/Proj", '/', "/home/k/Proj"},
      {"%{Dateipfad}\\Teile", "/home/k/Proj", '/', "/home/k/Proj/Teile"},
      {"Teile\\Bleche", "/home/k/Proj", '/', "/home/k/Proj/Teile/Bleche"},
      {"Teile", "/home/k/Proj/", '/', "/home/k/Proj/Teile"},
      {"/srv/Teile", "/home/k/Proj", '/', "/srv/Teile"},
      // The active document's folder is literal: its own backslash and "%{" stay.
      {"%{Dateipfad}\\..\\Alt", "/home/k/a\\b %{x}", '/', "/home/k/a\\b %{x}/../Alt"},
      {"%{Dateipfad}\\Teile", "C:\\Konstruktion", '\\', "C:\\Konstruktion\\Teile"},
      {"Teile", "C:\\Konstruktion", '\\', "C:\\Konstruktion\\Teile"},
      {"D:\\Teile", "C:\\Konstruktion", '\\', "D:\\Teile"},
      {"\\\\server\\Teile", "C:\\Konstruktion", '\\', "\\\\server\\Teile"},
      {"d:/Teile", "C:\\Konstruktion", '\\', "d:/Teile"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DocumentsFolder(c.folderTemplate, c.active, c.separator), c.expected) << c.folderTemplate;
  }
}

}  // namespace
}  // namespace quendal::testing
