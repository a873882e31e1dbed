/*
 * Keeps a template as ordered pieces so that text filled in as literal is not searched again. A
 * template starts as one open piece, FillLiteral cuts literal pieces out of it, the searches and
 * ReplaceInTemplate pass over those, and JoinedText strings all pieces together.
 */
#include "naming/template_text.h"

#include <utility>

#include "naming/property_placeholders.h"
#include "naming/text.h"

namespace quendal {

TemplateText MakeTemplateText(std::string text) {
  return TemplateText{{TemplatePiece{std::move(text), false}}};
}

void FillLiteral(TemplateText& text, std::string_view placeholder, std::string_view literal) {
  // An empty placeholder would match at start without moving it on, and the loop below would not
  // end.
  if (placeholder.empty()) return;
  std::vector<TemplatePiece> out;
  for (TemplatePiece& piece : text.pieces) {
    if (piece.literal) {
      out.push_back(std::move(piece));
      continue;
    }
    // Filling "%{X}" with "v" in "a%{X}b" gives "a", literal "v", "b"; empty stretches get no
    // piece.
    std::string::size_type start = 0;
    for (std::string::size_type at; (at = piece.text.find(placeholder, start)) != std::string::npos;) {
      if (at > start) out.push_back({piece.text.substr(start, at - start), false});
      out.push_back({std::string(literal), true});
      start = at + placeholder.size();
    }
    if (start < piece.text.size()) out.push_back({piece.text.substr(start), false});
  }
  text.pieces = std::move(out);
}

bool TemplateContains(const TemplateText& text, std::string_view find) {
  for (const TemplatePiece& piece : text.pieces) {
    // Each piece is searched alone, so a match cannot span a literal piece.
    if (!piece.literal && piece.text.find(find) != std::string::npos) return true;
  }
  return false;
}

void ReplaceInTemplate(TemplateText& text, std::string_view find, std::string_view value) {
  for (TemplatePiece& piece : text.pieces) {
    if (!piece.literal) ReplaceAll(piece.text, find, value);
  }
}

bool FindMissingPlaceholder(const TemplateText& text, std::string& name) {
  for (const TemplatePiece& piece : text.pieces) {
    if (!piece.literal && FindMissingPlaceholder(piece.text, name)) return true;
  }
  return false;
}

std::string JoinedText(const TemplateText& text) {
  std::string out;
  for (const TemplatePiece& piece : text.pieces) out += piece.text;
  return out;
}

}  // namespace quendal
