#!/usr/bin/env python3
"""The layer check on small trees written to a temporary folder."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_layers  # noqa: E402


class LayerCheck(unittest.TestCase):
    def tree(self, files):
        """A src/ folder holding the files, each given by its path and text."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        root = pathlib.Path(folder.name) / "src"
        for path, text in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text)
        return root

    def faults(self, files, declared_low=()):
        return check_layers.check(self.tree(files), declared_low)

    def test_includes_of_own_and_lower_layers_pass(self):
        self.assertEqual(self.faults({
            "core/registry/ids.h": "",
            "core/world/world.h": '#include "core/registry/ids.h"\n#include <vector>\n',
            "core/world/world.cpp": '#include "world.h"\n',
            "net/packets.h": '#include "core/world/world.h"\n',
            "server/state.h": '#include "net/packets.h"\n#include "core/world/world.h"\n',
        }), [])

    def test_a_net_or_core_file_may_not_include_a_server_header(self):
        cases = {
            "core/world/world.h": '#include "server/state.h"\n',
            "core/world/world.cpp": '#include "../../server/state.h"\n',
            "core/log.h": "#include <server/state.h>\n",
            "net/packets.cpp": '#include "server/state.h"\n',
            "net/codec.h": '#include "../server/state.h"\n',
        }
        for path, text in cases.items():
            with self.subTest(path):
                faults = self.faults({"server/state.h": "", path: text})
                self.assertEqual(len(faults), 1, faults)
                self.assertIn(f"{path}: includes server/state.h (server is above", faults[0])

    def test_a_lower_core_layer_may_not_include_a_higher_one(self):
        faults = self.faults({"core/entity/mob.h": "", "core/world/world.h": '#include "core/entity/mob.h"\n'})
        self.assertEqual(faults, ["core/world/world.h: includes core/entity/mob.h (core/entity is above core/world)"])

    def test_definitions_of_a_lower_layers_declarations_must_be_listed(self):
        files = {
            "core/records/mob.h": "struct MobEnder {\n    void operator()(int) const;\n};\n",
            "core/records/damage.h": "void damageMob();\n",
            "core/entity/kinds.cpp": '#include "core/records/mob.h"\n'
                                     "void MobEnder::operator()(int) const {}\n"
                                     "int one() { return MobEnder::count(); }\n",
            "core/entity/damage.cpp": '#include "core/records/damage.h"\n\nvoid damageMob() {}\n',
        }
        faults = self.faults(files)
        self.assertEqual(len(faults), 2, faults)
        self.assertIn("core/entity/damage.cpp: defines the functions declared in core/records/damage.h", faults[0])
        self.assertIn("core/entity/kinds.cpp: defines MobEnder::operator()", faults[1])
        listed = [("core/records/damage.h", "core/records/damage.h", "core/entity/damage.cpp"),
                  ("MobEnder", "core/records/mob.h", "core/entity/kinds.cpp")]
        self.assertEqual(self.faults(files, listed), [])

    def test_a_listed_interface_that_is_gone_is_a_fault(self):
        faults = self.faults({"core/world/world.h": ""},
                             [("GeneratorEnder", "core/world/world.h", "core/gen/generator.cpp")])
        self.assertEqual(len(faults), 1)
        self.assertIn("DECLARED_LOW lists GeneratorEnder", faults[0])


if __name__ == "__main__":
    unittest.main()
