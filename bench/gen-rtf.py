#!/usr/bin/env python3
"""Writes a large, realistic RTF document for the benchmarks.

The document looks like what Word or WordPad saves for Russian text: a font
table of Cyrillic fonts (\\fcharset204) under \\ansicpg1251, the text as \\'hh
escapes, a character-format change about every 40 characters, bullets of both
kinds (old-style \\pn with \\pntext, and \\listtable/\\ls), numbered items, and
alignment changes. Paragraphs average about 300 bytes. The output is the same
for the same seed and size.

    gen-rtf.py --size 10M -o big.rtf
    gen-rtf.py --paragraphs 1000 --seed 7 -o small.rtf
"""
import argparse
import random
import sys

WORDS = """
в и не на я быть он с что а по это она этот к но они мы как из у который то
за свой что весь год от так о для ты же все тот мочь вы человек такой его
сказать только или ещё бы себя один как уже до время если сам когда другой
вот говорить наш мой знать стать при чтобы дело жизнь кто первый очень два
день её новый рука даже во со раз где там под можно ну какой после их работа
без самый потом надо хотеть ли слово идти большой должен место иметь ничто
город земля вопрос дом сторона голова книга письмо окно дорога ветер утро
документ редактор строка абзац шрифт размер цвет печать файл сохранить
открыть текст окно символ таблица список выравнивание отступ страница
""".split()

HEADER = (
    r"{\rtf1\ansi\ansicpg1251\deff0\deflang1049"
    r"{\fonttbl{\f0\froman\fprq2\fcharset204 Times New Roman;}"
    r"{\f1\fswiss\fprq2\fcharset204 Arial;}"
    r"{\f2\fmodern\fprq1\fcharset204 Courier New;}"
    r"{\f3\froman\fprq2\fcharset2 Symbol;}}"
    "\n"
    r"{\colortbl ;\red0\green0\blue0;\red192\green0\blue0;\red0\green0\blue160;"
    r"\red0\green128\blue0;\red255\green255\blue0;}"
    "\n"
    r"{\*\generator Pelinor bench generator;}"
    r"{\*\listtable"
    r"{\list\listtemplateid1\listsimple{\listlevel\levelnfc23\leveljc0\levelfollow0"
    r"\levelstartat1{\leveltext\'01\u8226 ?;}{\levelnumbers;}\fi-360\li720}\listid1}"
    r"{\list\listtemplateid2\listsimple{\listlevel\levelnfc0\leveljc0\levelfollow0"
    r"\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720}\listid2}}"
    "\n"
    r"{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}"
    r"{\listoverride\listid2\listoverridecount0\ls2}}"
    "\n"
    r"\viewkind4\uc1"
    "\n"
)

ALIGN = [r"\ql"] * 5 + [r"\qj"] * 3 + [r"\qc", r"\qr"]

# Character formats a run may switch to; each is (on, off).
FORMATS = [
    (r"\b", r"\b0"),
    (r"\i", r"\i0"),
    (r"\ul", r"\ulnone"),
    (r"\cf2", r"\cf0"),
    (r"\cf3", r"\cf0"),
    (r"\fs28", r"\fs24"),
    (r"\f1", r"\f0"),
    (r"\highlight5", r"\highlight0"),
    (r"\strike", r"\strike0"),
]


def escape_cp1251(text):
    out = []
    for ch in text:
        o = ord(ch)
        if ch in "\\{}":
            out.append("\\" + ch)
        elif o < 128:
            out.append(ch)
        else:
            b = ch.encode("cp1251")
            out.append("".join("\\'%02x" % x for x in b))
    return "".join(out)


def sentence(rng, chars):
    words = []
    n = 0
    while n < chars:
        w = rng.choice(WORDS)
        words.append(w)
        n += len(w) + 1
    s = " ".join(words)
    return s[0].upper() + s[1:]


def paragraph_text(rng):
    """About 300 bytes of RTF: text in runs of ~40 characters."""
    parts = []
    length = rng.randint(40, 65)
    done = 0
    while done < length:
        run = sentence(rng, rng.randint(30, 50))
        if rng.random() < 0.3:
            run += rng.choice([".", ",", ";", " \u2014", "!", "?"])
        on, off = rng.choice(FORMATS)
        if rng.random() < 0.5:
            parts.append(on + " " + escape_cp1251(run + " ") + off + " ")
        else:
            parts.append(escape_cp1251(run + " "))
        done += len(run) + 1
    return "".join(parts).rstrip()


def paragraph(rng, state):
    kind = rng.random()
    text = paragraph_text(rng)
    if kind < 0.10:
        # Word 97 style bullet: \pn with its \pntext fallback.
        return (r"\pard{\pntext\f3\'b7\tab}{\*\pn\pnlvlblt\pnf3\pnindent360{\pntxtb\'b7}}"
                r"\fi-360\li720\sa60 " + text + r"\par" + "\n")
    if kind < 0.18:
        return (r"\pard{\listtext\f3\'b7\tab}\ls1\ilvl0\fi-360\li720\sa60 "
                + text + r"\par" + "\n")
    if kind < 0.24:
        state["number"] += 1
        return (r"\pard{\listtext %d.\tab}\ls2\ilvl0\fi-360\li720 " % state["number"]
                + text + r"\par" + "\n")
    state["number"] = 0
    align = rng.choice(ALIGN)
    extra = rng.choice(["", r"\fi567", r"\sb120\sa120", r"\li567", r"\sl360\slmult1"])
    return r"\pard" + align + extra + r"\plain\f0\fs24 " + text + r"\par" + "\n"


def parse_size(s):
    mult = 1
    if s[-1] in "kKmMgG":
        mult = {"k": 1 << 10, "m": 1 << 20, "g": 1 << 30}[s[-1].lower()]
        s = s[:-1]
    return int(float(s) * mult)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--size", help="target size in bytes (suffix k, M, G)")
    ap.add_argument("--paragraphs", type=int, help="number of paragraphs")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("-o", "--output", default="-")
    args = ap.parse_args()
    if not args.size and not args.paragraphs:
        ap.error("give --size or --paragraphs")
    target = parse_size(args.size) if args.size else None
    rng = random.Random(args.seed)
    state = {"number": 0}

    chunks = [HEADER]
    total = len(HEADER)
    count = 0
    while True:
        if args.paragraphs is not None and count >= args.paragraphs:
            break
        if target is not None and total >= target - 2:
            break
        p = paragraph(rng, state)
        chunks.append(p)
        total += len(p)
        count += 1
    chunks.append("}\n")
    data = "".join(chunks).encode("ascii")
    if args.output == "-":
        sys.stdout.buffer.write(data)
    else:
        with open(args.output, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
