# Reads the flat pattern the Windows run wrote back with ezdxf, on the Linux side:
#   /usr/bin/python3 read_flat_pattern.py FILE.dxf
# The outline closed on layer Kontur with the cover's extents, two holes, two bend lines on layer
# Biegelinien, millimetres. Exits 1 naming what differs.
import sys

import ezdxf
from ezdxf import bbox

doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
faults = []
if doc.dxfversion != "AC1015":
    faults.append("version %s" % doc.dxfversion)
if doc.header.get("$INSUNITS") != 4:
    faults.append("units %r" % doc.header.get("$INSUNITS"))
outlines = msp.query("LWPOLYLINE")
if len(outlines) != 1 or not outlines[0].closed or outlines[0].dxf.layer != "Kontur":
    faults.append("outline %r" % [(e.closed, e.dxf.layer) for e in outlines])
else:
    box = bbox.extents(outlines)
    got = (box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y)
    if any(abs(a - b) > 0.01 for a, b in zip(got, (0, 0, 120, 156.713273))):
        faults.append("extents %r" % (got,))
radii = sorted(e.dxf.radius for e in msp.query("CIRCLE"))
if radii != [2.5, 3.0]:
    faults.append("holes %r" % radii)
bends = [e.dxf.layer for e in msp.query("LINE")]
if bends != ["Biegelinien", "Biegelinien"]:
    faults.append("bend lines %r" % bends)
if faults:
    print("; ".join(faults))
    sys.exit(1)
print("flat pattern read back")
