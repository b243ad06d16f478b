#!/usr/bin/env python3
"""Fails when a source file includes a header from a layer above its own.

The core's folders are layers in the order a chunk is made and lived in; each
may include only its own layer and those below it. The core knows nothing of
the network, the client or the server, and the network nothing of the client
or the server.
"""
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
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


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


def allowed(src_layer, inc_layer):
    if src_layer.startswith("core"):
        if not inc_layer.startswith("core") or inc_layer.startswith("core/?"):
            return False
        return CORE_LAYERS.index(inc_layer) <= CORE_LAYERS.index(src_layer)
    if inc_layer.startswith("core"):
        return not inc_layer.startswith("core/?")
    return inc_layer in GROUPS[src_layer]


def main():
    root = pathlib.Path(__file__).resolve().parent.parent / "src"
    faults = []
    for f in sorted(root.rglob("*")):
        if f.suffix not in (".h", ".cpp"):
            continue
        rel = f.relative_to(root).as_posix()
        src_layer = layer_of(rel)
        if src_layer is None:
            continue
        if src_layer.startswith("core/?"):
            faults.append(f"{rel}: folder is not a known core layer")
            continue
        for inc in INCLUDE.findall(f.read_text()):
            inc_layer = layer_of(inc)
            if inc_layer is None:
                continue
            if not allowed(src_layer, inc_layer):
                faults.append(f"{rel}: includes {inc} ({inc_layer} is above {src_layer})")
    for line in faults:
        print(line, file=sys.stderr)
    if faults:
        print(f"layer check: {len(faults)} include(s) break the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
