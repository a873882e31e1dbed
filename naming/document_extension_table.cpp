/*
 * Keeps one process-wide table of extensions by document type number, made on first use;
 * FillDocumentExtensionTable() writes entries 1 to 10 and leaves entry 0 alone.
 */
#include "naming/document_extension_table.h"

namespace quendal {

DocumentExtensionTable& TheDocumentExtensionTable() {
  static DocumentExtensionTable table;
  return table;
}

void FillDocumentExtensionTable() {
  DocumentExtensionTable& table = TheDocumentExtensionTable();
  table[1] = ".par";
  table[2] = ".dft";
  table[3] = ".asm";
  table[4] = ".psm";
  table[5] = "";
  table[6] = ".pwd";
  table[7] = ".asm";
  table[8] = ".par";
  table[9] = ".psm";
  table[10] = ".asm";
}

}  // namespace quendal
