// The messages of the flat pattern and the folder scope, and the record's notes, word for word.
#include <gtest/gtest.h>

#include "messages/failure.h"
#include "messages/messages.h"
#include "support/test_platform.h"

namespace quendal {
namespace {

TEST(ExportMessages, FailuresOfTheFlatPatternAndTheFolder) {
  const struct {
    Failure failure;
    const char* text;
    const char* oneLine;
  } cases[] = {
      {Failure::NoFlatPattern("C:\\Konstruktion\\Abdeckung.psm"),
       "Keine Abwicklung vorhanden: \r\nC:\\Konstruktion\\Abdeckung.psm",
       "Keine Abwicklung vorhanden: C:\\Konstruktion\\Abdeckung.psm"},
      {Failure::FolderMissing("C:\\Konstruktion\\Teile"), "Ordner nicht vorhanden: C:\\Konstruktion\\Teile",
       "Ordner nicht vorhanden: C:\\Konstruktion\\Teile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Message message = c.failure.ItsMessage();
    EXPECT_EQ(message.text, c.text);
    EXPECT_EQ(message.icon, Icon::kExclamation);
    EXPECT_EQ(message.caption, "Quendal");
    EXPECT_EQ(c.failure.OneLine(), c.oneLine);
    // A run of one document ends after the pass, with exit status 2.
    EXPECT_FALSE(c.failure.EndsRun());
  }
}

TEST(ExportMessages, NoDocumentsInTheFolderAndTheRecordsNotes) {
  testing::TestPlatform platform;
  ShowNoDocumentsIn(platform, "/home/k/Teile");
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Keine Dokumente in: /home/k/Teile");
  EXPECT_EQ(platform.messages[0].icon, Icon::kInformation);
  EXPECT_EQ(platform.messages[0].caption, "Quendal");
  EXPECT_EQ(NoFileForDocumentTypeNote(), "keine Datei für diesen Dokumenttyp");
  EXPECT_EQ(ViewNotRestoredNote(), "Ansicht nicht wiederhergestellt");
}

}  // namespace
}  // namespace quendal
