#!/usr/bin/env python3
"""One-off transcriber: reads the item table (markdown, given as the first
argument) and prints the rows of src/core/blocks/item_table.cpp. The game
build never runs this; its output is reviewed and committed."""
import re
import sys


def camel(word):
    return word[0].upper() + word[1:]


def main():
    lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("| Id | Registry name | Display name | Max damage"))
    out = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        iid, reg, disp, dmg, icon, tool, armour, other, stack = cells
        reg = reg.strip("`")
        disp = "" if disp == "(empty)" else disp.strip('"')
        icon_c = "std::nullopt" if icon == "-" else icon
        s = f'    item({iid}, "{reg}", "{disp}", {icon_c}, {stack})'
        if dmg != "-":
            s += f".damage({dmg})"
        if tool != "-":
            k, m = [t.strip() for t in tool.split(",")]
            s += f".tool(ToolKind::{camel(k)}, ToolMaterial::{camel(m)})"
        if armour != "-":
            k, m = [t.strip() for t in armour.split(",")]
            s += f".armor(ArmorSlot::{camel(k)}, ArmorMaterial::{camel(m)})"
        if other != "-":
            m = re.fullmatch(r"food (\d+)", other)
            if m:
                s += f".food({m.group(1)})"
            elif other.startswith("bucket "):
                s += f".bucket(BucketContent::{camel(other.split()[1])})"
            elif other.startswith("minecart "):
                s += f".minecart(MinecartKind::{camel(other.split()[1])})"
            elif other.startswith("places block "):
                s += f".places({other.split()[2]})"
            elif other.startswith("record title "):
                s += f".record({other.split(' ', 2)[2]})"
            else:
                raise SystemExit("unknown column: " + other)
        out.append(s + ",")
    assert len(out) == 106, len(out)
    print("\n".join(out))


if __name__ == "__main__":
    main()
