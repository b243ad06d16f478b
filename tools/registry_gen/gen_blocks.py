#!/usr/bin/env python3
"""One-off transcriber: reads the two block tables (markdown, given as the
first argument) and prints the rows of src/core/blocks/block_table.cpp.
The game build never runs this; its output is reviewed and committed."""
import re
import sys

MATERIALS = {
    "air": "Air", "fire": "Fire", "portal": "Portal", "rock": "Rock", "iron": "Iron",
    "grass": "Grass", "ground": "Ground", "sand": "Sand", "wood": "Wood", "leaves": "Leaves",
    "plants": "Plants", "sponge": "Sponge", "cloth": "Cloth", "glass": "Glass", "tnt": "Tnt",
    "water": "Water", "lava": "Lava", "snow": "Snow", "snowBlock": "SnowBlock", "ice": "Ice",
    "clay": "Clay", "pumpkin": "Pumpkin", "cactus": "Cactus", "circuits": "Circuits",
    "cake": "Cake", "piston": "Piston",
}
SOUNDS = {s: s.capitalize() for s in
          ["default", "wood", "gravel", "grass", "stone", "metal", "glass", "cloth", "sand"]}
RENDER = ["Cube", "Cross", "Fire", "Portal", "Torch", "Door", "Trapdoor", "Stairs", "Cake",
          "Bed", "Sign", "RedstoneDust", "Rail", "Lever", "Button", "Ladder", "Fence", "Crops",
          "PressurePlate", "Repeater", "PistonBase", "PistonHead", "MovingPiston", "PartialCube"]
SHAPES = {"-": "kCubeShape", "slab": "kSlabShape", "stairs": "kStairsShape",
          "plate": "kPlateShape", "button": "kButtonShape", "fence": "kFenceShape",
          "cake": "kCakeShape", "trapdoor": "kTrapdoorShape"}


def camel(name):
    return name[0].upper() + name[1:]


def fl(text):
    v = float(text)
    if v == int(v) and abs(v) < 1e6:
        return f"{int(v)}.0f" if v >= 0 else f"{int(v)}.0f"
    if text == "3.6e+06":
        return "3600000.0f"
    return f"{text}f"


def rows(lines, start_marker, stop_marker):
    on = False
    for line in lines:
        if line.startswith(start_marker):
            on = True
            continue
        if on and line.startswith(stop_marker):
            return
        if on and re.match(r"^\| \d+ \|", line):
            yield [c.strip() for c in line.strip().strip("|").split("|")]


def main():
    lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
    first = list(rows(lines, "The table, first half", "The table, second half"))
    second = list(rows(lines, "The table, second half", "**Interfaces**"))
    assert len(first) == 97 and len(second) == 97
    for a, b in zip(first, second):
        bid, reg, disp, mat, snd, hard, res, tick, flags = a
        bid2, render, height, faces, shape, ops = b
        assert bid == bid2
        reg = reg.strip("`")
        disp = "" if disp == "(empty)" else disp.strip('"')
        flags = "" if flags == "-" else flags
        flag_expr = "|".join(flags) if flags else "0"
        r = int(render.split()[0])
        neighbour = "None"
        tick_op = "None"
        if ops != "-":
            names = re.findall(r"`(\w+)`", ops)
            tick_op = camel(names[0])
            if len(names) > 1:
                neighbour = camel(names[1])
        face_list = ", ".join(faces.split())
        disp_c = '"' + disp.replace('"', '\\"') + '"'
        print(f"    /* {bid:>2} */ row({disp_c}, \"{reg}\", Material::{MATERIALS[mat]}, "
              f"StepSound::{SOUNDS[snd]}, {fl(hard)}, {fl(res)}, {tick}, {flag_expr},")
        print(f"                RenderType::{RENDER[r]}, {fl(height)}, {{{face_list}}}, "
              f"{SHAPES[shape]}, RandomTickOp::{tick_op}, NeighborChangeOp::{neighbour}),")


if __name__ == "__main__":
    main()
