// Telling a DXF that draws something from the empty one a host writes for a part never flattened.
#include <gtest/gtest.h>

#include "export/dxf_entities.h"

namespace quendal {
namespace {

TEST(DxfEntitiesTest, OnlyAnEntityInTheEntitiesSectionCounts) {
  const std::string header = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n";
  // A block's entities are no drawing of the model space.
  const std::string blocks = "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  0\nLINE\n  0\nENDBLK\n  0\nENDSEC\n";
  const struct {
    std::string text;
    bool entities;
  } cases[] = {
      {header + "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n", false},
      {header + blocks + "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n", false},
      {header + "  0\nSECTION\n  2\nENTITIES\n  0\nLWPOLYLINE\n  8\nKontur\n  0\nENDSEC\n  0\nEOF\n", true},
      // CR LF lines, as a Windows host writes them.
      {"0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nCIRCLE\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n", true},
      {"", false},
      {"  0\nSECTION\n  2\nENTITIES\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DxfTextHasEntities(c.text), c.entities) << c.text;
}

}  // namespace
}  // namespace quendal
