// What a run over several documents leaves behind, read back for the end-to-end tests: the
// documents its trace shows opened and closed, the references left at the disconnect, and the
// lines of the record it wrote.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace quendal::testing {

// The documents opened through the documents collection, in order, from the numbered calls.
inline std::vector<std::string> OpenedDocuments(const std::vector<nlohmann::json>& calls) {
  std::vector<std::string> names;
  for (const nlohmann::json& c : calls) {
    if (c["object"] == "documents" && c["member"] == 6) names.push_back(c["args"][0]["value"]);
  }
  return names;
}

// The documents closed without an error, in order, from the numbered calls.
inline std::vector<std::string> ClosedDocuments(const std::vector<nlohmann::json>& calls) {
  std::vector<std::string> names;
  for (const nlohmann::json& c : calls) {
    if (c["object"] == "document" && c["member"] == 6 && c["error"] == 0) names.push_back(c["document"]);
  }
  return names;
}

// The references the client still held when it disconnected; -1 without a disconnect.
inline int UnreleasedAtDisconnect(const std::vector<nlohmann::json>& trace) {
  for (const nlohmann::json& e : trace) {
    if (e.value("event", "") == "disconnect") return e.value("unreleased", -1);
  }
  return -1;
}

// The record's lines after its byte order mark and header, each without its date and time.
inline std::vector<std::string> RecordLinesWithoutTime(const std::filesystem::path& path) {
  constexpr char kBom[] = "\xEF\xBB\xBF";
  constexpr char kHeader[] = "Datum;Zeit;Dokument;Ergebnis;Bild;STEP;PDF;DXF;Meldung;Ursache\r\n";
  const std::string text = ReadFile(path);
  EXPECT_TRUE(text.starts_with(std::string(kBom) + kHeader)) << text;
  std::vector<std::string> lines;
  std::string::size_type at = sizeof kBom - 1 + sizeof kHeader - 1;
  while (at < text.size()) {
    const std::string::size_type end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    lines.push_back(line.substr(line.find(';', line.find(';') + 1) + 1));  // date and time differ
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return lines;
}

}  // namespace quendal::testing
