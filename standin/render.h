// The picture of a document's shape, drawn in software from its triangles: an isometric view with
// a z-buffer, one light and a little ambient, dark lines where faces meet or the outline shows,
// anti-aliased by supersampling. The picture is made band by band, so that a large one needs no
// more memory than a small one beyond its encoder's row. (A drawing's sheet is drawn apart, in
// drawing_sheet.h.)
#pragma once

#include <cstdint>
#include <vector>

namespace quendal::standin {

// A shape's triangles, in millimetres. Each node has a unit normal pointing out of the material;
// each triangle names the face it belongs to (numbered from 1), so that the picture can draw the
// lines where one face meets another.
struct Mesh {
  std::vector<float> points;             // x, y, z per node
  std::vector<float> normals;            // x, y, z per node
  std::vector<std::uint32_t> triangles;  // three node indices each
  std::vector<std::uint32_t> faces;      // one per triangle
  std::vector<std::uint8_t> bodies;      // by face number (0 unused): the solid it belongs to
  std::size_t NodeCount() const { return points.size() / 3; }
  std::size_t TriangleCount() const { return faces.size(); }
};

class ShapePicture {
 public:
  // width and height in pixels, each 1 or more. The mesh must outlive the picture.
  ShapePicture(const Mesh& mesh, int width, int height);
  ShapePicture(const ShapePicture&) = delete;
  ShapePicture& operator=(const ShapePicture&) = delete;

  // Fills row y (0 is the top) with width RGB triples. Rows may be asked for in any order; asking
  // in order (either way) draws each band once.
  void Row(int y, std::uint8_t* rgb);

  // How many rows of samples one band holds, and the samples per pixel along each side: what the
  // picture costs in memory (for the benchmark).
  int BandRows() const { return bandRows_; }
  int Supersampling() const { return ss_; }

 private:
  struct Vertex {
    float x, y, z, shade;  // in samples; z grows away from the viewer
  };
  struct Triangle {
    std::uint32_t v[3];
    std::uint32_t face;
  };

  void AddView(const float right[3], const float up[3], const float toViewer[3], double scale, double centreX,
               double centreY, double modelU, double modelV);
  void LayOut();
  void Bin();
  void DrawBand(int band);
  void Rasterize(const Triangle& t, int firstRow, int endRow);
  void BackgroundRow(int sampleRow, std::uint8_t* rgb) const;

  const Mesh& mesh_;
  int width_, height_;
  int ss_ = 3;           // samples per pixel along each side
  int lineSamples_ = 3;  // width of an edge line, in samples
  int halo_ = 3;         // sample rows drawn above and below a band, for the lines at its borders
  int bandRows_ = 0;     // pixel rows per band
  int samplesWide_ = 0;
  float depthJump_ = 0;  // a step in depth within one face that shows as a line
  int band_ = -1;        // the band held in pixels_

  std::vector<Vertex> vertices_;
  std::vector<Triangle> triangles_;
  std::vector<std::uint32_t> binStart_, binned_;  // triangles per band, as offsets into binned_

  std::vector<float> depth_, shade_;
  std::vector<std::uint32_t> id_;
  std::vector<std::uint8_t> bodyOfId_;  // by face id: the colour of the solid
  std::vector<std::uint8_t> edge_, wide_;
  std::vector<std::uint8_t> pixels_;  // the band's pixel rows, RGB
  std::vector<std::uint8_t> sampleRow_;
};

// The background of a shaded picture at row y of height rows: a light vertical gradient.
void ShadedBackground(int y, int height, std::uint8_t rgb[3]);

}  // namespace quendal::standin
