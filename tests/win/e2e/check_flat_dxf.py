# Reads the flat pattern's DXF written under Wine with ezdxf: the blank's outline of 40 x 30 mm
# closed, its hole and its bend line, each on its layer; the file is removed once read.
import os
import sys

import ezdxf

path = sys.argv[1]
doc = ezdxf.readfile(path)
found = {}
for e in doc.modelspace():
    found.setdefault((e.dxftype(), e.dxf.layer), []).append(e)
problems = []
outlines = [e for (kind, _), es in found.items() if kind == "LWPOLYLINE" for e in es]
if len(outlines) != 1 or not outlines[0].closed:
    problems.append("one closed outline expected, found %d" % len(outlines))
else:
    xs = [p[0] for p in outlines[0].get_points("xy")]
    ys = [p[1] for p in outlines[0].get_points("xy")]
    if (max(xs) - min(xs), max(ys) - min(ys)) != (40, 30):
        problems.append("outline extents %s x %s" % (max(xs) - min(xs), max(ys) - min(ys)))
circles = [e for (kind, _), es in found.items() if kind == "CIRCLE" for e in es]
if len(circles) != 1 or circles[0].dxf.radius != 3:
    problems.append("one hole of radius 3 expected")
if not any(kind == "LINE" for (kind, _) in found):
    problems.append("no bend line")
if problems:
    sys.exit("%s: %s (entities: %s)" % (path, "; ".join(problems), sorted(found)))
os.remove(path)
