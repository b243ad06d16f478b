#!/usr/bin/env python3
"""One-off transcriber: reads the shaped and shapeless recipe tables
(markdown, given as the first argument) and prints the rows of
src/core/blocks/recipes.cpp. The game build never runs this; its output is
reviewed and committed."""
import re
import sys

REF = r"`(\w+)` \((\d+)\)(?: damage (\d+))?"


def cell(m):
    name, iid, dmg = m
    return (f"cell({iid}, {dmg})" if dmg else f"cell({iid})"), name


def main():
    lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
    i = next(k for k, l in enumerate(lines) if l.startswith("| # | result | count | size | pattern"))
    shaped = []
    for line in lines[i + 2:]:
        if not line.startswith("|"):
            break
        num, result, count, size, pattern, key = [c.strip() for c in line.strip().strip("|").split("|")]
        (res_c, res_name), = [cell(m) for m in re.findall(REF, result)]
        w, h = [int(v) for v in size.split("×")]
        rows = pattern.split()
        assert len(rows) == h and all(len(r) == w for r in rows), num
        keys = re.findall(r"([A-Z]) " + REF, key)
        key_c = ", ".join(f"{{'{k}', {cell((n, d, dm))[0]}}}" for k, n, d, dm in keys)
        names = ", ".join(f"{k} {n}" for k, n, _, _ in keys)
        rows_c = ", ".join(f'"{r}"' for r in rows)
        shaped.append(f"    shaped({res_c}, {count}, {{{rows_c}}}, {{{key_c}}}), // {num} {res_name}: {names}")
    assert len(shaped) == 115
    j = next(k for k, l in enumerate(lines) if l.startswith("| # | result | count | ingredients"))
    shapeless = []
    for line in lines[j + 2:]:
        if not line.startswith("|"):
            break
        num, result, count, ingredients = [c.strip() for c in line.strip().strip("|").split("|")]
        (res_c, res_name), = [cell(m) for m in re.findall(REF, result)]
        cells = [cell(m) for m in re.findall(REF, ingredients)]
        assert 1 <= len(cells) <= 4
        cells_c = ", ".join(c for c, _ in cells)
        shapeless.append(f"    shapeless({res_c}, {count}, {{{cells_c}}}), // {num} {res_name}")
    assert len(shapeless) == 31
    print("\n".join(shaped))
    print("----")
    print("\n".join(shapeless))


if __name__ == "__main__":
    main()
