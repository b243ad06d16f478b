#!/usr/bin/env python3
"""Fails when a source file includes a header from a layer above its own,
or defines what a lower layer declares without being listed as doing so.

The core's folders are layers in the order a chunk is made and lived in; each
may include only its own layer and those below it. The core knows nothing of
the network, the client or the server, and the network nothing of the client
or the server.

A layer may also reach up through a small interface declared low on purpose:
the declaration stands in the low layer, which calls or owns through it, and
the one definition sits above, beside what it needs. Each such interface is
listed in DECLARED_LOW; any other definition of a lower layer's declaration
(a member of a lower layer's type, or the functions of a lower layer's
header that a source file takes as its own) is refused, and so is a listed
interface that is no longer there.
"""
import argparse
import os
import pathlib
import re
import sys

# Lowest first. "core" is the folder of shared types itself.
CORE_LAYERS = ["core", "core/registry", "core/records", "core/world", "core/blocks",
               "core/gen", "core/stream", "core/entity", "core/tick", "core/player"]
# Above the core: what each group may include besides the whole core.
GROUPS = {
    "net": {"net"},
    "client": {"net", "client"},
    "server": {"net", "server"},
}

# What is declared low and defined above, on purpose: (the type or header
# declared low, where it is declared, the source file that defines it).
DECLARED_LOW = [
    # Block code (explosions) deals its hits through the same rules as the entities.
    ("core/records/damage.h", "core/records/damage.h", "core/entity/damage.cpp"),
    # A mob's handle ends it through its kind's row in the kind table.
    ("MobDestroyer", "core/records/mob_record.h", "core/entity/mob_kinds.cpp"),
    # The world owns its terrain generator and frees it without knowing it.
    ("TerrainGeneratorDeleter", "core/world/world.h", "core/gen/terrain_generator.cpp"),
]

# Quoted and angled includes alike: either form finds a header under src/.
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
# A type defined (not only declared) at the start of a line.
TYPE = re.compile(r"^(?:struct|class)\s+(\w+)\b(?![^\n]*;)", re.M)
# A member defined at the start of a line: the qualified name comes before
# any parenthesis, brace or assignment of the line, so calls do not count.
MEMBER = re.compile(r"^(?![\s#/])[^\n{}=;(]*?\b([A-Z]\w*)::(operator\(\)|~?\w+)\s*\(", re.M)


def layer_of(path):
    """The layer or group of a path relative to src/, or None outside them."""
    parts = pathlib.PurePosixPath(path).parts
    if not parts:
        return None
    if parts[0] == "core":
        if len(parts) >= 3 and f"core/{parts[1]}" in CORE_LAYERS:
            return f"core/{parts[1]}"
        if len(parts) == 2:
            return "core"
        return "core/?" + parts[1]
    if parts[0] in GROUPS:
        return parts[0]
    return None


def rank(layer):
    """Position in the layer order; every group above the core ranks above it."""
    return CORE_LAYERS.index(layer) if layer in CORE_LAYERS else len(CORE_LAYERS)


def allowed(src_layer, inc_layer):
    if src_layer.startswith("core"):
        if not inc_layer.startswith("core") or inc_layer.startswith("core/?"):
            return False
        return CORE_LAYERS.index(inc_layer) <= CORE_LAYERS.index(src_layer)
    if inc_layer.startswith("core"):
        return not inc_layer.startswith("core/?")
    return inc_layer in GROUPS[src_layer]


def resolve(root, source, inc):
    """The included path relative to src/: beside the including file when it
    names a file there or starts with a dot, else as written; None when it
    leads out of src/."""
    beside = pathlib.Path(os.path.normpath(source.parent / inc))
    if inc.startswith(".") or beside.is_file():
        rel = os.path.relpath(beside, root)
        return None if rel.startswith("..") else pathlib.PurePath(rel).as_posix()
    return pathlib.PurePosixPath(inc).as_posix()


def check(root, declared_low=DECLARED_LOW):
    """The faults of the tree below root (a src/ folder), one line each."""
    files = sorted(f for f in root.rglob("*") if f.suffix in (".h", ".cpp"))
    faults = []
    types = {}
    for f in files:
        if f.suffix == ".h":
            for name in TYPE.findall(f.read_text()):
                types.setdefault(name, f.relative_to(root).as_posix())
    listed = {(name, where, by) for name, where, by in declared_low}
    used = set()

    def defined_above(name, where, rel, what):
        if (name, where, rel) in listed:
            used.add((name, where, rel))
        else:
            faults.append(f"{rel}: defines {what} declared in {where}, a lower layer (list it in DECLARED_LOW)")

    for f in files:
        rel = f.relative_to(root).as_posix()
        src_layer = layer_of(rel)
        if src_layer is None:
            continue
        if src_layer.startswith("core/?"):
            faults.append(f"{rel}: folder is not a known core layer")
            continue
        text = f.read_text()
        includes = [resolve(root, f, inc) for inc in INCLUDE.findall(text)]
        for inc in includes:
            inc_layer = layer_of(inc) if inc else None
            if inc_layer is None:
                continue
            if not allowed(src_layer, inc_layer):
                faults.append(f"{rel}: includes {inc} ({inc_layer} is above {src_layer})")
        if f.suffix != ".cpp":
            continue
        own = includes[0] if includes else None
        if own and pathlib.PurePosixPath(own).stem == f.stem and layer_of(own) \
                and rank(layer_of(own)) < rank(src_layer):
            defined_above(own, own, rel, "the functions")
        for name, member in MEMBER.findall(text):
            where = types.get(name)
            if where and layer_of(where) and rank(layer_of(where)) < rank(src_layer):
                defined_above(name, where, rel, f"{name}::{member}")
    for name, where, by in sorted(listed - used):
        faults.append(f"DECLARED_LOW lists {name} ({where}, defined in {by}), which is not defined there any more")
    return faults


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent / "src",
                        help="the src/ folder to check")
    args = parser.parse_args(argv)
    faults = check(args.root)
    for line in faults:
        print(line, file=sys.stderr)
    if faults:
        print(f"layer check: {len(faults)} fault(s) break the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
