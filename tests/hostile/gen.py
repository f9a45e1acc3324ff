#!/usr/bin/env python3
"""Writes crafted hostile inputs for the engine, one file per case.

    gen.py OUTDIR [--fifo PATH] [--port N] [--list]

Every case is something a file from the internet could be: absurd nesting,
sizes and counts, broken escapes, garbage, huge flat documents, and references
to outside resources. --fifo names a FIFO that INCLUDEPICTURE/INCLUDETEXT
point at (opening it would block, so a reader that follows them hangs);
--port is a loopback port the network references point at.
"""
import argparse
import os
import random
import struct
import zlib

HEAD = b"{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Times New Roman;}}"
M = 1_000_000


def rtf(body):
    return HEAD + body + b"}"


def png(width, height, payload):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", payload)
            + chunk(b"IEND", b""))


def jpeg(width, height, payload):
    sof = struct.pack(">BHHB", 8, height, width, 3) + b"\x01\x11\x00\x02\x11\x00\x03\x11\x00"
    return (b"\xff\xd8" + b"\xff\xc0" + struct.pack(">H", len(sof) + 2) + sof
            + b"\xff\xda\x00\x0c\x03\x01\x00\x02\x11\x03\x11\x00\x3f\x00" + payload + b"\xff\xd9")


def wmf(records, objects=16):
    """A Windows metafile without a placeable header; records are
    (function, parameter bytes) pairs."""
    body = b"".join(struct.pack("<IH", 3 + (len(p) + 1) // 2, fn) + p + b"\0" * (len(p) % 2)
                    for fn, p in records) + struct.pack("<IH", 3, 0)
    return struct.pack("<HHHIHIH", 1, 9, 0x300, 9 + len(body) // 2, objects, 0, 0) + body


def wmf_window(w, h):
    return [(0x0103, struct.pack("<H", 8)), (0x020B, struct.pack("<hh", 0, 0)), (0x020C, struct.pack("<hh", h, w))]


def emf(records, frame=(0, 0, 10000, 10000)):
    """An enhanced metafile: (type, parameter bytes) records after the header."""
    body = b"".join(struct.pack("<II", t, 8 + len(p)) + p for t, p in records) + struct.pack("<IIIII", 14, 20, 0, 0, 20)
    header = (struct.pack("<II", 1, 88) + struct.pack("<4i", *(v // 10 for v in frame)) + struct.pack("<4i", *frame)
              + struct.pack("<IIIIHH", 0x464D4520, 0x10000, 88 + len(body), len(records) + 2, 16, 0)
              + struct.pack("<III", 0, 0, 0) + struct.pack("<4i", 1000, 1000, 100, 100))
    return header + body


def pict(kind, data, extra=b""):
    return b"{\\pict\\" + kind + extra + b" " + data.hex().encode() + b"}"


def cases(fifo, port):
    rng = random.Random(9)
    url = b"http://127.0.0.1:%d/" % port
    fifo = fifo.encode()

    yield "nested-groups-1M", HEAD + b"{" * M + b"deep" + b"}" * M + b"}"
    yield "unclosed-groups-1M", HEAD + b"{\\b " * M + b"never closed"
    yield "closing-braces-1M", HEAD + b"text" + b"}" * M + b" after"
    yield "nested-destinations", rtf(b"{\\*\\unknown " * 100_000 + b"hidden" + b"}" * 100_000
                                     + b"{\\*\\fonttbl{\\*\\x{\\*\\y{\\*\\z}}}} shown")
    yield "bin-huge", rtf(b"a\\bin999999999999999 xyz b\\bin2147483647 c\\bin4294967296 d")
    yield "bin-negative", rtf(b"a\\bin-1 xyz b\\bin-2147483648 c\\bin-99999999999 d")
    yield "bin-in-pict", rtf(b"{\\pict\\pngblip\\bin18446744073709551615 " + rng.randbytes(64) + b"} e")
    big = [b"99999999999999999999", b"-99999999999999999999", b"4294967296", b"-2147483649",
           b"2147483648", b"9223372036854775808"]
    yield "params-beyond-32-bits", rtf(b"".join(
        b"\\%s%s x" % (w, v) for v in big
        for w in (b"fs", b"f", b"cf", b"cb", b"highlight", b"li", b"ri", b"fi", b"sb", b"sa", b"sl",
                  b"tx", b"u", b"uc", b"ls", b"ilvl", b"cellx", b"itap", b"up", b"dn", b"picw",
                  b"expndtw", b"charscalex", b"lang", b"cpg", b"ansicpg", b"fcharset")))
    yield "fs-extremes", rtf(b"".join(
        b"{\\fs%s size %s}\\par " % (v, v)
        for v in (b"0", b"1", b"-1", b"3", b"32767", b"65535", b"2147483647", b"-2147483648")))
    yield "uc-huge", rtf(b"\\uc2147483647\\u1040 a\\uc99999999999\\u1041 b\\uc-5\\u1042 c"
                         b"{\\uc1000000\\u1043 " + b"x" * 1000 + b"}\\uc1\\u-1 ?end")
    yield "broken-hex", rtf(b"\\'\\'g\\'1\\'1g\\'zz\\'\\'\\'\\'ff\\'FF\\'0 \\'-1\\'{}\\'\r\n4e"
                            b"{\\f0\\'c0\\'}\\'")
    yield "broken-hex-at-end", HEAD + b"abc\\'c"
    yield "control-word-100k", rtf(b"\\" + b"a" * 100_000 + b" x \\" + b"b" * 100_000 + b"1 y")
    yield "digit-run-100k", rtf(b"\\fs" + b"9" * 100_000 + b" x\\u-" + b"1" * 100_000
                                + b" y\\bin" + b"7" * 100_000 + b" z")
    fonts = b"".join(b"{\\f%d\\fcharset%d Font %d;}" % (i, rng.choice((0, 204, 128, 134, 2)), i)
                     for i in range(200_000))
    yield "fonts-200k", (b"{\\rtf1\\ansi{\\fonttbl" + fonts + b"}"
                         + b"\\f199999 \\'c0\\f77777 \\'c0\\f2000000000 x}")
    colours = b";" + b"".join(b"\\red%d\\green%d\\blue%d;" % (i & 255, (i >> 8) & 255, i % 251)
                              for i in range(300_000))
    yield "colours-300k", (b"{\\rtf1\\ansi{\\colortbl" + colours + b"}"
                           + b"\\cf299999 a\\cb150000 b\\highlight299999 c\\cf300001 d}")
    garbage = rng.randbytes(4096)
    yield "pictures-absurd", rtf(
        pict(b"pngblip", png(0x7FFFFFFF, 0x7FFFFFFF, garbage),
             b"\\picw2147483647\\pich2147483647\\picwgoal2147483647\\pichgoal2147483647")
        + pict(b"pngblip", png(65535, 65535, zlib.compress(b"\0" * 100_000)))
        + pict(b"jpegblip", jpeg(65535, 65535, garbage), b"\\picscalex99999\\picscaley99999")
        + pict(b"wmetafile8", garbage, b"\\picw-5\\pich999999999\\picwgoal-9999999")
        + pict(b"emfblip", garbage, b"\\picwgoal99999999\\pichgoal99999999")
        + pict(b"jpegblip", png(100, 100, garbage))          # the type says JPEG, the bytes PNG
        + b"{\\pict\\pngblip 89504e470d0a1a0a0}"             # odd hex count
        + b"{\\pict\\pngblip zz89qq50}"                      # not hex
        + b"{\\pict\\dibitmap0\\picw100000\\pich100000\\wbmbitspixel32 " + garbage.hex().encode() + b"}"
        + b"{\\*\\shppict{\\pict\\pngblip\\picw0\\pich0 }}"
        + b"{\\pict\\pngblip 89504e47")                       # never closed
    # Metafiles that ask the player for much: each picture is drawn when the
    # document is printed or shown (the ":pdf" jobs of hostile.test.sh).
    goal = b"\\picwgoal4000\\pichgoal4000"
    huge_extent = emf([(17, struct.pack("<I", 8)), (9, struct.pack("<ii", 1, 1)), (11, struct.pack("<ii", 100_000, 100_000)),
                       (39, struct.pack("<IIII", 1, 0, 0xFF, 0)), (37, struct.pack("<I", 1))]
                      + [(42, struct.pack("<4i", -100_000, -100_000, 100_000, 100_000))] * 20_000,
                      frame=(0, 0, 100_000, 100_000))
    wide_pen = wmf(wmf_window(32767, 32767) + [(0x02FA, struct.pack("<HhhI", 1, 32767, 0, 0xFF))] + [(0x012D, struct.pack("<H", 0))]
                   + [(0x0214, struct.pack("<hh", -32768, -32768)), (0x0213, struct.pack("<hh", 32767, 32767))] * 20_000)
    yield "metafile-extent-100k", rtf(pict(b"emfblip", huge_extent, goal) + pict(b"wmetafile8", wide_pen, goal))
    fill = wmf(wmf_window(100, 100) + [(0x02FC, struct.pack("<HIH", 0, 0xFF, 0)), (0x012D, struct.pack("<H", 0))]
               + [(0x041B, struct.pack("<4h", 100, 100, 0, 0))] * 1_000_000)
    saves = wmf(wmf_window(100, 100) + [(0x001E, b"")] * 300_000 + [(0x0127, struct.pack("<h", -32768))] * 1000)
    loop = bytearray(wmf(wmf_window(100, 100) + [(0x041B, struct.pack("<4h", 100, 100, 0, 0))]))
    struct.pack_into("<I", loop, 18 + 3 * 8 + 6 + 4, 0)   # a record of size 0 would play itself for ever
    yield "metafile-record-loop", rtf(pict(b"wmetafile8", fill, goal) + pict(b"wmetafile8", saves, goal)
                                      + pict(b"wmetafile8", bytes(loop), goal))
    whole_wmf = wmf(wmf_window(1000, 1000) + [(0x02FC, struct.pack("<HIH", 0, 0xFF, 0)), (0x012D, struct.pack("<H", 0)),
                                               (0x0324, struct.pack("<H", 3) + struct.pack("<6h", 0, 0, 1000, 0, 500, 1000)),
                                               (0x0A32, struct.pack("<hhHH", 10, 10, 5, 0) + b"Hello\0" + struct.pack("<5h", 9, 9, 9, 9, 9))])
    whole_emf = emf([(39, struct.pack("<IIII", 1, 0, 0xFF, 0)), (37, struct.pack("<I", 1)),
                     (86, struct.pack("<4iI", 0, 0, 0, 0, 3) + struct.pack("<6h", 0, 0, 1000, 0, 500, 1000))])
    yield "metafile-truncated", rtf(b"".join(pict(b"wmetafile8", whole_wmf[:n], goal) for n in range(0, len(whole_wmf), 3))
                                    + b"".join(pict(b"emfblip", whole_emf[:n], goal) for n in range(0, len(whole_emf), 3)))
    objects = wmf(wmf_window(100, 100) + [(0x02FC, struct.pack("<HIH", 0, 0xFF, 0))] * 100_000
                  + [(0x012D, struct.pack("<H", i)) for i in range(65535, 0, -7)] + [(0x041B, struct.pack("<4h", 50, 50, 0, 0))],
                  objects=65535)
    handles = emf([(39, struct.pack("<IIII", 0xFFFFFFFF - i * 7919, 0, 0xFF, 0)) for i in range(50_000)]
                  + [(37, struct.pack("<I", 0x7FFFFFFF - i)) for i in range(50_000)])
    yield "metafile-objects-huge", rtf(pict(b"wmetafile8", objects, goal) + pict(b"emfblip", handles, goal))
    yield "table-5000-columns", rtf(b"".join(
        b"\\trowd" + b"".join(b"\\cellx%d" % (i * 20) for i in range(1, 5001))
        + b"".join(b"\\pard\\intbl c%d\\cell" % i for i in range(5000)) + b"\\row" for _ in range(3)))
    yield "table-absurd-itap", rtf(
        b"\\pard\\intbl\\itap2147483647 a\\nestcell{\\*\\nesttableprops\\trowd\\cellx100\\nestrow}"
        b"\\itap99999 b\\cell\\row"
        + b"".join(b"\\pard\\intbl\\itap%d x\\nestcell" % d for d in range(1, 3000))
        + b"{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}\\cell\\row"
        + b"\\trowd\\cellx-5\\cellx-5\\cellx2147483647\\clmrg\\clvmrg\\cellx0 a\\cell\\row"
        + b"\\cell\\cell\\row\\nestcell\\nestrow")
    levels = b"".join(b"{\\listlevel\\levelnfc%d\\levelstartat%d{\\leveltext\\'02\\'%02x.;}"
                      b"{\\levelnumbers\\'01;}\\fi-360\\li%d}" % (i % 60, i, i % 10, i * 360)
                      for i in range(100_000))
    yield "list-levels-100k", rtf(
        b"{\\*\\listtable{\\list\\listtemplateid1" + levels + b"\\listid1}}"
        b"{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
        b"\\pard\\ls1\\ilvl99999 deep\\par\\pard\\ls1\\ilvl2147483647 deeper\\par"
        b"\\pard\\ls99999\\ilvl-1 none\\par\\pard\\ls-1 neg\\par")
    yield "fields-nested-10k", rtf(
        b"{\\field{\\*\\fldinst HYPERLINK \"http://a/\"}{\\fldrslt " * 10_000 + b"link"
        + b"}}" * 10_000)
    yield "includepicture-local", rtf(
        b"{\\field{\\*\\fldinst INCLUDEPICTURE \"" + fifo + b"\" \\\\d}{\\fldrslt local}}"
        b"{\\field{\\*\\fldinst INCLUDEPICTURE \"file://" + fifo + b"\" \\\\* MERGEFORMATINET}{\\fldrslt url}}"
        b"{\\field{\\*\\fldinst INCLUDETEXT \"" + fifo + b"\"}{\\fldrslt text}}"
        b"{\\field{\\*\\fldinst IMPORT " + fifo + b"}{\\fldrslt import}}"
        b"{\\field{\\*\\fldinst HYPERLINK \"file://" + fifo + b"\"}{\\fldrslt link}}"
        b"{\\*\\shppict{\\pict\\pngblip\\picw10\\pich10{\\*\\blipuid " + fifo + b"}}}"
        b"{\\shp{\\*\\shpinst{\\sp{\\sn pibName}{\\sv " + fifo + b"}}{\\sp{\\sn pibFlags}{\\sv 10}}}}")
    yield "includepicture-network", rtf(
        b"{\\field{\\*\\fldinst INCLUDEPICTURE \"" + url + b"a.png\" \\\\d}{\\fldrslt net}}"
        b"{\\field{\\*\\fldinst INCLUDEPICTURE " + url + b"b.png}{\\fldrslt bare}}"
        b"{\\field{\\*\\fldinst INCLUDETEXT \"" + url + b"c.txt\"}{\\fldrslt text}}"
        b"{\\field{\\*\\fldinst HYPERLINK \"" + url + b"d\"}{\\fldrslt link}}"
        b"{\\field{\\*\\fldinst HYPERLINK \\\\l \"x\" \"" + url + b"e\"}{\\fldrslt link2}}"
        b"{\\shp{\\*\\shpinst{\\sp{\\sn pibName}{\\sv " + url + b"f.png}}}}")
    yield "ole-objects", rtf(
        b"{\\object\\objemb\\objw2000\\objh2000{\\*\\objclass Word.Document.8}"
        b"{\\*\\objdata 01050000020000000b000000576f72642e446f63756d656e742e38000000000000000000"
        + rng.randbytes(2000).hex().encode() + b"}{\\result{\\pict\\wmetafile8\\picw100\\pich100 "
        + rng.randbytes(200).hex().encode() + b"}}}"
        b"{\\object\\objautlink\\objupdate{\\*\\objclass Package}{\\*\\objdata "
        + b"0105000002000000" + b"ff" * 10000 + b"}}"
        b"{\\object\\objocx{\\*\\objdata\\bin99999999 }} after")
    # Styles each based on the one before (a chain far longer than any sheet
    # has), all of them in use; fonts named by as many notes, each its own.
    styles = b"".join(b"{\\s%d\\sbasedon%d\\b%d\\fs%d Style %d;}" % (i, i - 1, i & 1, 16 + i % 20, i)
                      for i in range(1, 20_001))
    yield "styles-20k-chained", (b"{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}" + styles + b"}"
                                 + b"".join(b"\\pard\\s%d x\\par " % i for i in range(1, 20_001, 3)) + b"}")
    note_fonts = b"".join(b"{\\f%d Font %d;}" % (i, i) for i in range(100_000))
    yield "notes-100k-fonts-100k", (b"{\\rtf1\\ansi{\\fonttbl" + note_fonts + b"}"
                                    + b"".join(b"a{\\footnote \\f%d n}" % i for i in range(100_000)) + b"}")
    yield "nul-bytes", rtf(b"a\0b\\\0c\\b\0 d\\'\0e\\fs2\0" b"4 f\0" * 1000)
    yield "nul-bytes-plain", b"plain\0text\0" * 1000
    sample = rtf(b"".join(
        b"\\pard\\qj\\b \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\b0  {\\i text %d}"
        b"{\\pict\\pngblip 89504e470d0a1a0a}\\par " % i for i in range(200)))
    for name, cut in (("truncated-mid-hex", sample.index(b"\\'e2") + 2),
                      ("truncated-mid-word", sample.index(b"\\qj", 2000) + 2),
                      ("truncated-mid-pict", sample.index(b"89504e47", 3000) + 5),
                      ("truncated-half", len(sample) // 2)):
        yield name, sample[:cut]
    yield "empty", b""
    yield "rtf-head-alone", b"{\\rtf"
    yield "rtf1-alone", b"{\\rtf1"
    yield "rtf-empty-group", b"{\\rtf1}"
    yield "random-2MB", rng.randbytes(2 * 1024 * 1024)
    yield "random-2MB-rtf-head", b"{\\rtf1 " + rng.randbytes(2 * 1024 * 1024)
    yield "invalid-utf8", (b"valid \xd0\x9f\xd1\x80\xd0\xb8 then \xc3\x28 \xa0\xa1 \xe2\x28\xa1 "
                           b"\xf0\x28\x8c\xbc \xc0\xaf \xed\xa0\x80 \xf8\x88\x80\x80\x80 \xff\xfe\xfd "
                           b"\xf4\x90\x80\x80 end\n") * 1000
    yield "invalid-utf8-bom", b"\xef\xbb\xbf" + b"bom then \xc3\x28 \xed\xa0\x80 \xff\n" * 1000
    yield "invalid-utf16le", (b"\xff\xfe" + "ок".encode("utf-16-le") + b"\x00\xd8a\x00"
                              + b"\x00\xdc\x00\xd8" * 1000 + b"\x0a")
    yield "invalid-utf16be", b"\xfe\xff" + b"\xd8\x00\x00a\xdc\x00" * 1000 + b"\x00"
    yield "single-line-5MB", bytes(rng.choice(b"abcdefgh \xe0\xe1\xe2") for _ in range(5 * 1024 * 1024))
    yield "single-line-5MB-rtf", rtf(b"\\'e0\\'e1 word " * (5 * 1024 * 1024 // 16))
    yield "one-word-1MB", b"abcdefghij" * (M // 10)   # no space, no line end: nowhere to wrap
    yield "lines-1M", b"".join(b"line %d\n" % i for i in range(M))
    yield "cr-only-lines", b"".join(b"line %d\r" % i for i in range(300_000))
    yield "runs-3M-one-paragraph", rtf(b"\\b x\\b0 y" * (3 * M // 2))
    yield "par-2M", rtf(b"\\par" * (2 * M))
    yield "par-2M-formatted", rtf(b"\\pard\\qc\\li10 a\\par" * (2 * M // 5))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("--fifo", default="/nonexistent/fifo")
    ap.add_argument("--port", type=int, default=9)
    ap.add_argument("--list", action="store_true", help="only print the case names")
    args = ap.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    for name, data in cases(args.fifo, args.port):
        if args.list:
            print(name)
            continue
        with open(os.path.join(args.outdir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
