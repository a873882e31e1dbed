/*
 * Checks that text filled in as literal is never searched for placeholders, while a replaced value
 * is. Fill() runs the steps in order: build the template text, insert folder and name as literals,
 * replace %{Projekt}, look for what is missing, then join the pieces.
 */
#include "naming/template_text.h"

#include <gtest/gtest.h>

namespace quendal {
namespace {

// "%{Dateipfad}" and "%{Dateiname}" filled with literal texts, then Projekt replaced by value.
struct Filled {
  std::string joined;
  std::string missing;  // the missing name, or "-" when none is left
};

Filled Fill(const std::string& text, const std::string& folder, const std::string& name,
            const std::string& value) {
  // The joined text alone cannot tell the two kinds apart: with the name "a%{Pro" it reads
  // "a%{Projekt}", yet nothing was replaced, because the placeholder would span a literal and
  // template text.
  TemplateText t = MakeTemplateText(text);
  FillLiteral(t, "%{Dateipfad}", folder);
  FillLiteral(t, "%{Dateiname}", name);
  ReplaceInTemplate(t, "%{Projekt}", value);
  // Stays as it is when no placeholder is found, since an empty string could also be the name of
  // one.
  std::string missing = "-";
  FindMissingPlaceholder(t, missing);
  return {JoinedText(t), missing};
}

TEST(TemplateTextTest, LiteralTextsHoldNoPlaceholders) {
  const struct {
    const char* label;
    const char *text, *folder, *name, *value;
    Filled expected;
  } cases[] = {
      {"a placeholder in the folder stays",
       "%{Dateipfad}\\%{Projekt}",
       "/K %{Projekt}",
       "n",
       "P-17",
       {"/K %{Projekt}\\P-17", "-"}},
      {"an opening in the name is no missing placeholder",
       "%{Dateiname}_%{Projekt}",
       "",
       "Halter %{alt",
       "P-17",
       {"Halter %{alt_P-17", "-"}},
      {"no placeholder runs into a literal", "%{Dateiname}jekt}", "", "a%{Pro", "P-17", {"a%{Projekt}", "-"}},
      {"no placeholder runs out of a literal",
       "%{Pro%{Dateiname}",
       "",
       "jekt}",
       "P-17",
       {"%{Projekt}", "Pro"}},
      {"a value naming a later placeholder is template text",
       "%{Projekt}",
       "",
       "",
       "%{Kunde}",
       {"%{Kunde}", "Kunde"}},
      {"every occurrence", "%{Dateiname}%{Dateiname}", "", "%{x}", "", {"%{x}%{x}", "-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Filled f = Fill(c.text, c.folder, c.name, c.value);
    EXPECT_EQ(f.joined, c.expected.joined);
    EXPECT_EQ(f.missing, c.expected.missing);
  }
}

}  // namespace
}  // namespace quendal
