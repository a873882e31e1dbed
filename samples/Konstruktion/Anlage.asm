Sample assembly file for the stand-in CAD host (the host reads nothing from it; its shape is Anlage.brep).
