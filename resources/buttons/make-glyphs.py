#!/usr/bin/env python3
"""Writes the pixel-drawn button pictures (letters, symbols, lines) as SVG.

Each picture is a 16 by 16 grid of characters, one per pixel; every run of
equal pixels on a row becomes a rectangle on whole-pixel coordinates, so the
pictures stay sharp at any whole device pixel ratio. Glyphs smaller than the
grid are centred on it.

    python3 resources/buttons/make-glyphs.py     # rewrites the SVGs beside it
"""
import os

COLOURS = {
    "#": "#000000", "w": "#ffffff", "d": "#5a5a5a", "g": "#808080",
    "b": "#0000ff", "B": "#000080",
}


def pad(rows, width=16, height=16, top=None):
    """Centres a glyph on the grid (or puts its top at `top`)."""
    w = max(len(r) for r in rows)
    rows = [r.ljust(w, ".") for r in rows]
    left = (width - w) // 2
    top = (height - len(rows)) // 2 if top is None else top
    grid = ["." * width for _ in range(height)]
    for i, r in enumerate(rows):
        grid[top + i] = "." * left + r + "." * (width - left - w)
    return grid


def svg(grid):
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">']
    for y, row in enumerate(grid):
        x = 0
        while x < len(row):
            c = row[x]
            end = x
            while end < len(row) and row[end] == c:
                end += 1
            if c != ".":
                out.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" fill="{COLOURS[c]}"/>')
            x = end
    out.append("</svg>")
    return "\n".join(out) + "\n"


PICTURES = {
    "bold": pad([
        "##...##...##",
        "##...##...##",
        ".##..##..##.",
        "..##.##.##..",
        "...######...",
        "...######...",
        "..##.##.##..",
        ".##..##..##.",
        "##...##...##",
        "##...##...##",
    ]),
    "italic": pad([
        "....##...##",
        "....##..##.",
        "...##..##..",
        "...##.##...",
        "...####....",
        "..####.....",
        "..##.##....",
        ".##...##...",
        ".##...##...",
        "##.....##..",
    ]),
    "underline": pad([
        ".##....##.",
        ".##....##.",
        ".##....##.",
        ".##....##.",
        ".##...###.",
        "..###.##..",
        "......##..",
        "......##..",
        "......##..",
        "..........",
        "##########",
    ]),
    "select-all": [
        "................",
        "................",
        "................",
        "dddddddddddddddd",
        "dddddddddddddddd",
        "ddwwwddddddwdwdd",
        "ddwddwdddddddddd",
        "ddwddwddwwddwwdd",
        "ddwwwddwdddwddwd",
        "ddwddwdwdddwwwwd",
        "ddwddwdwdddwdddd",
        "ddwwwdddwwddwwwd",
        "dddddddddddddddd",
        "dddddddddddddddd",
        "................",
        "................",
    ],
    "bullets": [
        "................",
        "................",
        ".bbb............",
        ".bbb..#########.",
        ".bbb............",
        "................",
        "................",
        ".bbb............",
        ".bbb..#########.",
        ".bbb............",
        "................",
        "................",
        ".bbb............",
        ".bbb..#########.",
        ".bbb............",
        "................",
    ],
    "degree": pad([".##.", "#..#", "#..#", ".##."], top=3),
    "dagger": pad(["..#..", "..#..", "#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."]),
    "double-dagger": pad(["..#..", "#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "#####", "..#.."]),
    "section": pad([".###.", "#...#", "#....", ".##..", "#..#.", "#...#", ".#..#", "..##.", "....#",
                    "#...#", ".###."]),
    "micro": pad(["#...#", "#...#", "#...#", "#...#", "#..##", "###.#", "#....", "#...."], top=5),
    "euro": pad(["...####", "..#....", ".#.....", "#####..", ".#.....", "#####..", ".#.....", "..#....",
                 "...####"]),
    "permille": pad([".##......#...", "#..#....#....", "#..#...#.....", ".##...#......", ".....#.......",
                     "....#........", "...#.##...##.", "..#.#..#.#..#", ".#..#..#.#..#", ".....##...##."]),
    "yi": pad(["#.#", "...", ".#.", ".#.", ".#.", ".#.", ".#.", ".#."], top=4),
    "bar": pad(["#"] * 13),
    "plus-minus": pad(["..#..", "..#..", "#####", "..#..", "..#..", ".....", "#####"]),
    "pilcrow": pad([".#####", "####.#", "####.#", "####.#", ".###.#", "...#.#", "...#.#", "...#.#",
                    "...#.#", "...#.#", "...#.#"]),
    "white-square": pad(["#######"] + ["#.....#"] * 9 + ["#######"]),
}

for name, width_long, width_short, align in [
    ("align-left", 14, 9, "left"), ("align-center", 14, 8, "center"), ("align-right", 14, 9, "right")
]:
    grid = []
    for y in range(16):
        if y % 2 == 0 and 2 <= y <= 14:
            w = width_long if (y // 2) % 2 == 1 else width_short
            left = {"left": 1, "center": 1 + (width_long - w) // 2, "right": 15 - w}[align]
            grid.append("." * left + "#" * w + "." * (16 - left - w))
        else:
            grid.append("." * 16)
    PICTURES[name] = grid

here = os.path.dirname(os.path.abspath(__file__))
for name, grid in PICTURES.items():
    assert len(grid) == 16 and all(len(r) == 16 for r in grid), name
    with open(os.path.join(here, name + ".svg"), "w") as f:
        f.write(svg(grid))
