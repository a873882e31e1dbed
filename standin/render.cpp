#include "standin/render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace quendal::standin {
namespace {

using Vec = std::array<double, 3>;

double Dot(const Vec& a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Unit(Vec v) {
  const double n = std::sqrt(Dot(v, v));
  return {v[0] / n, v[1] / n, v[2] / n};
}

// The isometric view from the front, right and above: x runs to the lower right, y to the upper
// right, z straight up.
const Vec kIsoRight = Unit({1, 1, 0});
const Vec kIsoUp = Unit({-1, 1, 2});
const Vec kIsoToViewer = Unit({1, -1, 1});

// The light, in view space (x right, y up, z toward the viewer): from the upper left, over the
// viewer's shoulder, so that the top, front and right faces of a block get three distinct greys.
const Vec kLight = Unit({-0.22, 0.55, 0.81});
const Vec kHalfway = Unit({kLight[0], kLight[1], kLight[2] + 1});
constexpr double kAmbient = 0.36, kDiffuse = 0.64, kSpecular = 0.30;
constexpr double kShininess = 40;

// A steel grey with a touch of blue, as CAD systems show an unpainted part; an assembly's further
// parts in sand, sage and rose.
constexpr int kPartColours = 4;
constexpr double kPartRgb[kPartColours][3] = {
    {0.74, 0.78, 0.84}, {0.86, 0.74, 0.54}, {0.66, 0.78, 0.68}, {0.84, 0.66, 0.66}};
constexpr std::uint8_t kEdgeRgb[3] = {0x1E, 0x22, 0x2A};
constexpr std::uint8_t kBackgroundTop[3] = {0xF8, 0xFA, 0xFC};
constexpr std::uint8_t kBackgroundBottom[3] = {0xD6, 0xDD, 0xE7};

// Shade 0..1 darkens the part's colour, 1..2 lightens it toward white (the highlight).
constexpr int kShadeSteps = 1024;
constexpr double kShadeMax = 2.0;

using ShadeColours = std::array<std::array<std::uint8_t, 3>, kShadeSteps>;

const std::array<ShadeColours, kPartColours>& ShadeTable() {
  static const auto table = [] {
    std::array<ShadeColours, kPartColours> t{};
    for (int part = 0; part < kPartColours; ++part) {
      const double* rgb = kPartRgb[part];
      for (int i = 0; i < kShadeSteps; ++i) {
        const double s = kShadeMax * i / (kShadeSteps - 1);
        for (int c = 0; c < 3; ++c) {
          const double v = s <= 1 ? rgb[c] * s : rgb[c] + (1 - rgb[c]) * std::min(1.0, s - 1);
          t[part][i][c] = static_cast<std::uint8_t>(std::lround(255 * std::clamp(v, 0.0, 1.0)));
        }
      }
    }
    return t;
  }();
  return table;
}

constexpr float kFar = std::numeric_limits<float>::infinity();

}  // namespace

void ShadedBackground(int y, int height, std::uint8_t rgb[3]) {
  const double t = height <= 1 ? 0 : static_cast<double>(y) / (height - 1);
  for (int c = 0; c < 3; ++c) {
    rgb[c] = static_cast<std::uint8_t>(
        std::lround(kBackgroundTop[c] + (kBackgroundBottom[c] - kBackgroundTop[c]) * t));
  }
}

ShapePicture::ShapePicture(const Mesh& mesh, int width, int height)
    : mesh_(mesh), width_(std::max(1, width)), height_(std::max(1, height)) {
  // Nine samples per pixel up to about two million pixels, four beyond: the edges stay smooth and
  // the largest pictures stay quick.
  ss_ = static_cast<double>(width_) * height_ <= 2.0e6 ? 3 : 2;
  samplesWide_ = width_ * ss_;
  const double line = 1.1 + std::min(width_, height_) / 1000.0;  // pixels
  lineSamples_ = std::max(1, static_cast<int>(std::lround(line * ss_)));
  halo_ = lineSamples_ + 1;

  LayOut();

  // Bands of about a quarter of a million samples, so that one band's buffers stay in the cache.
  bandRows_ = std::clamp(250'000 / (samplesWide_ * ss_), 4, height_);
  Bin();
  const std::size_t samples = static_cast<std::size_t>(bandRows_ * ss_ + 2 * halo_) * samplesWide_;
  depth_.resize(samples);
  shade_.resize(samples);
  id_.resize(samples);
  edge_.resize(samples);
  wide_.resize(samples);
  pixels_.resize(static_cast<std::size_t>(bandRows_) * width_ * 3);
  sampleRow_.resize(static_cast<std::size_t>(samplesWide_) * 3);
}

void ShapePicture::AddView(const float right[3], const float up[3], const float toViewer[3], double scale,
                           double centreX, double centreY, double modelU, double modelV) {
  const Vec r{right[0], right[1], right[2]}, u{up[0], up[1], up[2]}, e{toViewer[0], toViewer[1], toViewer[2]};
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  const std::size_t nodes = mesh_.NodeCount();
  for (std::size_t i = 0; i < nodes; ++i) {
    const float* p = &mesh_.points[3 * i];
    const float* n = &mesh_.normals[3 * i];
    Vertex v;
    v.x = static_cast<float>(centreX + (Dot(r, p) - modelU) * scale);
    v.y = static_cast<float>(centreY - (Dot(u, p) - modelV) * scale);
    v.z = static_cast<float>(-Dot(e, p) * scale);
    const Vec nv{Dot(r, n), Dot(u, n), Dot(e, n)};
    const double diffuse = std::max(0.0, Dot(nv, kLight));
    const double specular = std::pow(std::max(0.0, Dot(nv, kHalfway)), kShininess);
    v.shade = static_cast<float>(kAmbient + kDiffuse * diffuse + kSpecular * specular);
    vertices_.push_back(v);
  }
  for (std::size_t t = 0; t < mesh_.TriangleCount(); ++t) {
    Triangle tri;
    for (int k = 0; k < 3; ++k) tri.v[k] = base + mesh_.triangles[3 * t + k];
    tri.face = mesh_.faces[t];
    // A triangle turned away from the viewer is hidden by the solid's other side; it is left out
    // when its winding agrees with its normals (so that a badly oriented face is still drawn).
    const float* p0 = &mesh_.points[3 * (tri.v[0] - base)];
    const float* p1 = &mesh_.points[3 * (tri.v[1] - base)];
    const float* p2 = &mesh_.points[3 * (tri.v[2] - base)];
    const Vec d1{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]},
        d2{p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const Vec geometric{d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                        d1[0] * d2[1] - d1[1] * d2[0]};
    Vec normals{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      const float* n = &mesh_.normals[3 * (tri.v[k] - base)];
      for (int c = 0; c < 3; ++c) normals[c] += n[c];
    }
    if (Dot(geometric, normals) > 0 && Dot(geometric, e) < 0) continue;
    triangles_.push_back(tri);
  }
}

void ShapePicture::LayOut() {
  if (mesh_.NodeCount() == 0) return;
  double u0 = kFar, u1 = -kFar, v0 = kFar, v1 = -kFar, z0 = kFar, z1 = -kFar;
  for (std::size_t i = 0; i < mesh_.NodeCount(); ++i) {
    const float* p = &mesh_.points[3 * i];
    const double u = Dot(kIsoRight, p), v = Dot(kIsoUp, p), z = Dot(kIsoToViewer, p);
    u0 = std::min(u0, u), u1 = std::max(u1, u);
    v0 = std::min(v0, v), v1 = std::max(v1, v);
    z0 = std::min(z0, z), z1 = std::max(z1, z);
  }
  // A margin of a twentieth of the picture on every side.
  const double margin = 0.05;
  const double du = std::max(u1 - u0, 1e-9), dv = std::max(v1 - v0, 1e-9);
  const double scale = std::min(width_ * (1 - 2 * margin) / du, height_ * (1 - 2 * margin) / dv) * ss_;
  const float r[3] = {float(kIsoRight[0]), float(kIsoRight[1]), float(kIsoRight[2])};
  const float u[3] = {float(kIsoUp[0]), float(kIsoUp[1]), float(kIsoUp[2])};
  const float e[3] = {float(kIsoToViewer[0]), float(kIsoToViewer[1]), float(kIsoToViewer[2])};
  AddView(r, u, e, scale, samplesWide_ / 2.0, height_ * ss_ / 2.0, (u0 + u1) / 2, (v0 + v1) / 2);
  std::uint32_t faces = 0;
  for (std::uint32_t f : mesh_.faces) faces = std::max(faces, f);
  bodyOfId_.assign(static_cast<std::size_t>(faces) + 1, 0);
  for (std::size_t f = 0; f < bodyOfId_.size() && f < mesh_.bodies.size(); ++f) {
    bodyOfId_[f] = static_cast<std::uint8_t>(mesh_.bodies[f] % kPartColours);
  }
  depthJump_ = static_cast<float>((z1 - z0) * scale * 0.04 + 4);
}

void ShapePicture::Bin() {
  const int bands = (height_ + bandRows_ - 1) / bandRows_;
  const double rows = static_cast<double>(bandRows_) * ss_;
  binStart_.assign(static_cast<std::size_t>(bands) + 1, 0);
  auto range = [&](const Triangle& t, int& first, int& last) {
    const Vertex &a = vertices_[t.v[0]], &b = vertices_[t.v[1]], &c = vertices_[t.v[2]];
    const double y0 = std::min({a.y, b.y, c.y}) - halo_, y1 = std::max({a.y, b.y, c.y}) + halo_;
    first = static_cast<int>(std::clamp(std::floor(y0 / rows), 0.0, bands - 1.0));
    last = static_cast<int>(std::clamp(std::floor(y1 / rows), -1.0, bands - 1.0));
    // Off the picture, above or below.
    if (y1 < 0 || y0 >= bands * rows) last = first - 1;
  };
  for (const Triangle& t : triangles_) {
    int first, last;
    range(t, first, last);
    for (int b = first; b <= last; ++b) ++binStart_[b + 1];
  }
  for (int b = 0; b < bands; ++b) binStart_[b + 1] += binStart_[b];
  binned_.resize(binStart_[bands]);
  std::vector<std::uint32_t> fill(binStart_.begin(), binStart_.end() - 1);
  for (std::uint32_t i = 0; i < triangles_.size(); ++i) {
    int first, last;
    range(triangles_[i], first, last);
    for (int b = first; b <= last; ++b) binned_[fill[b]++] = i;
  }
}

void ShapePicture::Rasterize(const Triangle& t, int firstRow, int endRow) {
  const Vertex &a = vertices_[t.v[0]], &b = vertices_[t.v[1]], &c = vertices_[t.v[2]];
  const double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
  const double area = bx * cy - cx * by;
  if (!(std::abs(area) > 1e-9)) return;  // edge-on, or not a number
  // Barycentric weights of b and c relative to a, as linear functions of the offset from a.
  const double wbx = cy / area, wby = -cx / area;
  const double wcx = -by / area, wcy = bx / area;
  const double dzb = b.z - a.z, dzc = c.z - a.z, dsb = b.shade - a.shade, dsc = c.shade - a.shade;
  const double zx = dzb * wbx + dzc * wcx, sx = dsb * wbx + dsc * wcx;

  const double top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
  const int r0 = std::max(firstRow, static_cast<int>(std::ceil(top - 0.5)));
  const int r1 = std::min(endRow - 1, static_cast<int>(std::floor(bottom - 0.5)));
  // A hair of overlap, so that rounding never leaves a gap between neighbouring triangles.
  constexpr double kSlack = 1e-6;
  for (int r = r0; r <= r1; ++r) {
    const double py = r + 0.5 - a.y;
    const double wb = wby * py, wc = wcy * py;
    // Each weight w + d * px must stay at or above -kSlack, px being the offset from a in x.
    double lo = 0 - 0.5 - a.x, hi = samplesWide_ - 1 + 0.5 - a.x;  // px of the first and last sample
    bool empty = false;
    const auto limit = [&](double w, double d) {
      if (std::abs(d) < 1e-15) {
        if (w < -kSlack) empty = true;
      } else if (d > 0) {
        lo = std::max(lo, (-kSlack - w) / d);
      } else {
        hi = std::min(hi, (-kSlack - w) / d);
      }
    };
    limit(wb, wbx);
    limit(wc, wcx);
    limit(1 - wb - wc, -wbx - wcx);
    if (empty) continue;
    const int x0 = std::max(0, static_cast<int>(std::ceil(lo + a.x - 0.5)));
    const int x1 = std::min(samplesWide_ - 1, static_cast<int>(std::floor(hi + a.x - 0.5)));
    if (x0 > x1) continue;
    const std::size_t row = static_cast<std::size_t>(r - firstRow) * samplesWide_;
    float* depth = &depth_[row];
    float* shade = &shade_[row];
    std::uint32_t* id = &id_[row];
    const double px0 = x0 + 0.5 - a.x;
    double z = a.z + dzb * wb + dzc * wc + zx * px0;
    double s = a.shade + dsb * wb + dsc * wc + sx * px0;
    for (int x = x0; x <= x1; ++x, z += zx, s += sx) {
      const float zf = static_cast<float>(z);
      if (zf < depth[x]) {
        depth[x] = zf;
        shade[x] = static_cast<float>(s);
        id[x] = t.face;
      }
    }
  }
}

void ShapePicture::BackgroundRow(int sampleRow, std::uint8_t* rgb) const {
  std::uint8_t c[3];
  ShadedBackground(sampleRow / ss_, height_, c);
  for (int x = 0; x < samplesWide_; ++x) std::copy(c, c + 3, rgb + 3 * x);
}

void ShapePicture::DrawBand(int band) {
  const int n = samplesWide_;
  const int firstRow = band * bandRows_ * ss_ - halo_;
  const int lastPixelRow = std::min(height_, (band + 1) * bandRows_);
  const int endRow = lastPixelRow * ss_ + halo_;
  const int rows = endRow - firstRow;
  const std::size_t count = static_cast<std::size_t>(rows) * n;
  std::fill_n(depth_.begin(), count, kFar);
  std::fill_n(id_.begin(), count, 0u);
  for (std::uint32_t k = binStart_[band]; k < binStart_[band + 1]; ++k) {
    Rasterize(triangles_[binned_[k]], firstRow, endRow);
  }

  // Lines: the samples on either side of a change of face (or of a step in depth within one),
  // widened to the line width. Each pass is a plain loop over a row, which the compiler vectorizes.
  const std::uint32_t* id = id_.data();
  const float* depth = depth_.data();
  std::uint8_t* __restrict edge = edge_.data();
  std::uint8_t* __restrict wide = wide_.data();
  const float jump = depthJump_;
  for (int r = 0; r < rows; ++r) {
    const std::size_t row = static_cast<std::size_t>(r) * n;
    const std::uint32_t* a = id + row;
    const float* da = depth + row;
    std::uint8_t* right = wide + row;  // differs from the sample on its right
    std::uint8_t* down = edge + row;   // differs from the sample below
    for (int x = 0; x + 1 < n; ++x) {
      right[x] = (a[x] != a[x + 1]) | ((a[x] != 0) & (std::abs(da[x] - da[x + 1]) > jump));
    }
    right[n - 1] = 0;
    if (r + 1 < rows) {
      const std::uint32_t* b = a + n;
      const float* db = da + n;
      for (int x = 0; x < n; ++x) down[x] = (a[x] != b[x]) | ((a[x] != 0) & (std::abs(da[x] - db[x]) > jump));
    } else {
      std::fill_n(down, n, std::uint8_t{0});
    }
  }
  // A sample is marked when it differs from a neighbour, or a neighbour from it; bottom up, so that
  // the row above still holds its own comparisons when it is read.
  for (int r = rows - 1; r >= 0; --r) {
    const std::size_t row = static_cast<std::size_t>(r) * n;
    std::uint8_t* e = edge + row;
    const std::uint8_t* h = wide + row;
    if (r > 0) {
      const std::uint8_t* above = edge + row - n;
      for (int x = 0; x < n; ++x) e[x] |= above[x];
    }
    e[0] |= h[0];
    for (int x = 1; x < n; ++x) e[x] |= h[x] | h[x - 1];
  }
  // The marks are two samples wide already; the rest of the width is added around them.
  const int extra = std::max(0, lineSamples_ - 2);
  const int before = extra / 2, after = extra - extra / 2;
  if (extra > 0) {
    for (int r = 0; r < rows; ++r) {
      const std::size_t row = static_cast<std::size_t>(r) * n;
      std::uint8_t* w = wide + row;
      const std::uint8_t* e = edge + row;
      std::copy_n(e, n, w);
      for (int k = -after; k <= before; ++k) {
        if (k == 0) continue;
        const int x0 = std::max(0, -k), x1 = std::min(n, n - k);
        for (int x = x0; x < x1; ++x) w[x] |= e[x + k];
      }
    }
    for (int r = 0; r < rows; ++r) {
      std::uint8_t* e = edge + static_cast<std::size_t>(r) * n;
      std::fill_n(e, n, std::uint8_t{0});
      for (int k = std::max(-after, -r); k <= std::min(before, rows - 1 - r); ++k) {
        const std::uint8_t* w = wide + static_cast<std::size_t>(r + k) * n;
        for (int x = 0; x < n; ++x) e[x] |= w[x];
      }
    }
  }

  // Every pixel is the mean of its samples.
  const auto& shades = ShadeTable();
  const std::uint8_t* line = kEdgeRgb;
  const float toStep = static_cast<float>((kShadeSteps - 1) / kShadeMax);
  // The mean of a sum of samples, looked up: a division per channel would cost more than the rest.
  const int perPixel = ss_ * ss_;
  std::vector<std::uint8_t> mean(static_cast<std::size_t>(255 * perPixel + 1));
  for (std::size_t v = 0; v < mean.size(); ++v)
    mean[v] = static_cast<std::uint8_t>((v + perPixel / 2) / perPixel);
  std::vector<std::uint32_t> sum(static_cast<std::size_t>(width_) * 3);
  std::uint8_t* colours = sampleRow_.data();
  for (int py = band * bandRows_; py < lastPixelRow; ++py) {
    std::fill(sum.begin(), sum.end(), 0u);
    for (int k = 0; k < ss_; ++k) {
      const int sampleRow = py * ss_ + k;
      BackgroundRow(sampleRow, colours);
      const std::size_t row = static_cast<std::size_t>(sampleRow - firstRow) * n;
      for (int x = 0; x < n; ++x) {
        const std::size_t i = row + x;
        std::uint8_t* c = colours + 3 * static_cast<std::size_t>(x);
        if (edge[i]) {
          c[0] = line[0], c[1] = line[1], c[2] = line[2];
        } else if (id[i] != 0) {
          const auto step = static_cast<int>(std::clamp(shade_[i] * toStep, 0.0f, kShadeSteps - 1.0f));
          const auto& s = shades[bodyOfId_[id[i]]][step];
          c[0] = s[0], c[1] = s[1], c[2] = s[2];
        }
      }
      std::uint32_t* out = sum.data();
      const std::uint8_t* c = colours;
      for (int px = 0; px < width_; ++px, out += 3) {
        for (int j = 0; j < ss_; ++j, c += 3) {
          out[0] += c[0], out[1] += c[1], out[2] += c[2];
        }
      }
    }
    std::uint8_t* out = &pixels_[static_cast<std::size_t>(py - band * bandRows_) * width_ * 3];
    for (std::size_t i = 0; i < sum.size(); ++i) out[i] = mean[sum[i]];
  }
}

void ShapePicture::Row(int y, std::uint8_t* rgb) {
  if (y < 0 || y >= height_) return;
  const int band = y / bandRows_;
  if (band != band_) {
    DrawBand(band);
    band_ = band;
  }
  const std::uint8_t* row = &pixels_[static_cast<std::size_t>(y - band * bandRows_) * width_ * 3];
  std::copy(row, row + static_cast<std::size_t>(width_) * 3, rgb);
}

}  // namespace quendal::standin
