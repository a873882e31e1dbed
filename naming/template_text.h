// A folder or name template on its way to a path: the texts the naming fills in itself (the
// document's folder and file name, the date and the time) are literal pieces of it, so a "%{"
// inside them is no placeholder and no placeholder runs into or out of them. Property values go
// into the template pieces, where a placeholder they hold is filled in turn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quendal {

struct TemplatePiece {
  std::string text;
  bool literal = false;
};

struct TemplateText {
  std::vector<TemplatePiece> pieces;
};

// The whole text as one template piece.
TemplateText MakeTemplateText(std::string text);

// Replaces every occurrence of placeholder in the template pieces by literal, as a literal piece.
void FillLiteral(TemplateText& text, std::string_view placeholder, std::string_view literal);

// Whether a template piece holds find.
bool TemplateContains(const TemplateText& text, std::string_view find);

// Replaces every occurrence of find in the template pieces by value, which stays template text.
void ReplaceInTemplate(TemplateText& text, std::string_view find, std::string_view value);

// Whether a template piece holds a "%{"; if so, name is the first one's name: the text after it
// up to the next "}", the next "%{" or the end of its piece, whichever comes first.
bool FindMissingPlaceholder(const TemplateText& text, std::string& name);

// The pieces joined.
std::string JoinedText(const TemplateText& text);

}  // namespace quendal
