#!/usr/bin/env python3
"""Writes the seed corpora of the fuzzers (fuzz/corpus/<fuzzer>/). Run it again after changing
the input layout of a fuzzer; seeds kept from findings live beside these and are not touched."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(fuzzer, name, data):
    folder = os.path.join(HERE, "corpus", fuzzer)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- profile_fuzzer: the bytes of a Torvane.ini.
typical = ("[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\nAuto=1\r\n"
           "[JPG]\r\nName=%{Dateiname}_%{Projekt}\r\nEndung=.jpg\r\nBreite=8\r\nHöhe=4,5\r\nDPI=100\r\n")
put("profile_fuzzer", "typical-cp1252.ini", typical.encode("cp1252"))
put("profile_fuzzer", "utf8-bom.ini", b"\xef\xbb\xbf" + typical.replace("\r\n", "\n").encode())
put("profile_fuzzer", "utf16le.ini", b"\xff\xfe" + typical.encode("utf-16-le"))
put("profile_fuzzer", "odd-lines.ini",
    ("; comment\r\nlose=vor allem\r\n[ jpg ]  rest\r\n  breite =  ' 7,5 '  \r\nNAME=\"x\"\r\nName=zweite\r\n"
     "[\r\n[JPG]\r\nDPI=0x1F\r\nAuto=-0b101\r\nohne Gleich\r\n\x1a\r\n[Allgemein]\r\nAuto=99999999999\r\n"
     "Ausgabe=" + "A" * 300 + "\r\n").encode("cp1252"))
put("profile_fuzzer", "nul-and-bad-utf8.ini", b"[JPG]\nName=ab\x00cd\nEndung=.j\xc3\x28pg\nH\xf6he=1e3\n")
put("profile_fuzzer", "files-and-folder.ini",
    ("[Allgemein]\r\nDateien=Bild; STEP,pdf ,DXF\r\nAnsicht=wiederherstellen\r\nUmfang=Ordner\r\n"
     "Ordner=%{Dateipfad}\\..\\Teile\r\nUnterordner=1\r\nDateitypen=.PAR; psm,,.asm\r\n"
     "[STEP]\r\nName=%{Basisname}\r\nEndung=.IGS\r\n[DXF]\r\nEndung=.dxf\r\n[PDF]\r\n").encode())

# --- naming_fuzzer: FuzzedDataProvider layout. Strings are read from the front ("\\" ends one),
# integers from the back; the template is what is left in between.
class Provider:
    def __init__(self):
        self.front, self.back = b"", b""

    def string(self, s):
        self.front += s.replace(b"\\", b"\\\\") + b"\\x"

    def byte(self, b):
        self.back += bytes([b])

    def build(self, template):
        return self.front + template + self.back[::-1]


def naming_seed(sets, template, item_names=0):
    p = Provider()
    p.byte(len(sets))
    for props in sets:
        p.byte(len(props))
        for name, value in props:
            p.string(name)
            p.byte(0x07 if value is None else 0)
            if value is not None:
                p.string(value)
        p.byte(0)  # set flags
        p.byte(7)  # the real count
    p.byte(0)  # document flags
    p.byte(7)
    p.byte(item_names)  # how a set's Item takes a text: 0 exact, 1 any case, 2 numbers only
    return p.build(template)


custom = [(b"Projekt", b"P-17"), (b"Leer", None), (b"Titel", b"Halter 10/20"), (b"Punkt", b"..")]
put("naming_fuzzer", "typical", naming_seed([custom], b"Halter_par_%{Projekt}"))
put("naming_fuzzer", "missing", naming_seed([custom], b"%{Titel}_%{Kunde}_%{Leer}"))
put("naming_fuzzer", "chained", naming_seed([[(b"A", b"%{B}"), (b"B", b"b:%{A}")], [(b"A", b"x")]],
                                            b"/%{Punkt}/%{A}%{B}"))
put("naming_fuzzer", "any-case", naming_seed([[(b"projekt", b"klein"), (b"Projekt", b"P-17")]],
                                             b"%{Projekt}_%{projekt}", 1))
put("naming_fuzzer", "numbers-only", naming_seed([custom], b"%{Titel}%{Projekt}", 2))
put("naming_fuzzer", "no-placeholder", naming_seed([], b"Bauteil_}%_{"))

# --- wire_fuzzer: one byte that cuts the stream into pieces, then frames of requests.
def s(text):
    b = text.encode()
    return struct.pack("<I", len(b)) + b


def val(kind, v=None, byref=False):
    tag = {"empty": 0, "null": 1, "bool": 2, "i2": 3, "i4": 4, "r8": 5, "bstr": 6, "object": 7, "missing": 8}[kind]
    out = bytes([tag, 1 if byref else 0])
    if kind == "bool":
        out += bytes([1 if v else 0])
    elif kind == "i2":
        out += struct.pack("<h", v)
    elif kind == "i4":
        out += struct.pack("<i", v)
    elif kind == "r8":
        out += struct.pack("<d", v)
    elif kind == "bstr":
        out += s(v)
    elif kind == "object":
        out += struct.pack("<I", v)
    return out


def frame(payload):
    return struct.pack("<I", len(payload)) + payload


def connect(iid):
    return frame(b"\x01\x02" + s(iid))  # protocol version 2


def query(obj, iid):
    return frame(b"\x02" + struct.pack("<I", obj) + s(iid))


def invoke(obj, member, kind, *args):
    # The dispatch flags the program sends: method|get for reads and calls, put alone for puts.
    k = {"call": 3, "get": 3, "put": 4}[kind]
    return frame(b"\x03" + struct.pack("<IiBH", obj, member, k, len(args)) + b"".join(args))


def lookup(obj, name):
    return frame(b"\x04" + struct.pack("<I", obj) + s(name))


def release(obj):
    return frame(b"\x05" + struct.pack("<I", obj))


APP = "{DED89DB0-45B6-11CE-B307-0800363A1E02}"
DOC = "{206144CB-E939-4CDC-A41D-4954AD3B0E4B}"
SETS = "{AED8FE5F-3129-11D1-BC83-0800360E1E02}"
SET = "{AED8FE61-3129-11D1-BC83-0800360E1E02}"
PROP = "{AED8FE63-3129-11D1-BC83-0800360E1E02}"

session = (connect(APP) + invoke(1, 63, "get") + invoke(1, 59, "put", val("bool", True)) + invoke(1, 2, "get") +
           query(2, DOC) + release(2) + invoke(3, 52, "get") + query(4, SETS) + invoke(5, 1, "get") +
           invoke(5, 0, "get", val("i2", 1)) + query(6, SET) + invoke(7, 0, "get", val("i2", 1)) + query(8, PROP) +
           invoke(9, 1, "get") + invoke(9, 2, "get") + invoke(3, 9, "get") + invoke(3, 23, "get") +
           invoke(3, 70, "get") + invoke(1, 79, "call", val("i4", 40229)) + lookup(3, "CoordinateSystems") +
           invoke(3, 1001, "get") + invoke(3, 48, "get") + invoke(10, 0, "get", val("i2", 1)) + invoke(11, 4, "get") +
           invoke(12, 37, "call", val("bstr", "/x/Halter.jpg"), val("r8", 8.0), val("r8", 4.5), val("missing"),
                  val("r8", 2.0)) +
           invoke(3, 35, "call", val("bstr", "/x/Halter.stp")) + invoke(1, 46, "put", val("bstr", "Ausdruck")) +
           invoke(1, 21, "get") + invoke(13, 6, "call", val("bstr", "Lager.par", byref=True)) +
           invoke(3, 6, "call", val("bool", False)) + release(3) + release(1))
put("wire_fuzzer", "session", b"\x07" + session)
put("wire_fuzzer", "session-bytewise", b"\x00" + session)
put("wire_fuzzer", "every-value", b"\x03" + connect(APP) +
    invoke(1, 2, "get", val("empty"), val("null"), val("i4", -1), val("r8", float("nan")), val("object", 1),
           val("bstr", "\xff", byref=True)) +
    frame(b"\x80" + struct.pack("<i", -2147352567) + val("i2", -5)))
put("wire_fuzzer", "broken-header", b"\x05" + connect(APP) + struct.pack("<I", 0xFFFFFFFF) + b"rest")
