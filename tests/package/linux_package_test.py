#!/usr/bin/python3
"""Checks the Linux release zip as a Double Commander user meets it.

  linux_package_test.py ZIP

Entries, the library (an x86-64 ELF shared object whose only symbols are the Lister functions,
executable when unpacked), the texts (LF line ends, version, how to register it and where
rsvg-convert comes from), and that the zip is written again byte for byte.
"""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
ZIP = None


class LinuxPackage(unittest.TestCase):
    def setUp(self):
        self.archive = zipfile.ZipFile(ZIP)

    def tearDown(self):
        self.archive.close()

    def test_entries_and_modes(self):
        self.assertEqual(self.archive.namelist(), ["Pictara.ini.sample", "Pictara.wlx", "readme.txt"])
        modes = {i.filename: (i.external_attr >> 16) & 0o777 for i in self.archive.infolist()}
        self.assertEqual(modes, {"Pictara.ini.sample": 0o644, "Pictara.wlx": 0o755, "readme.txt": 0o644})

    def test_library_exports_only_the_lister_functions(self):
        data = self.archive.read("Pictara.wlx")
        self.assertEqual(data[:4], b"\x7fELF")
        self.assertEqual(data[4], 2, "64-bit")
        with tempfile.TemporaryDirectory() as folder:
            library = os.path.join(folder, "Pictara.wlx")
            pathlib.Path(library).write_bytes(data)
            symbols = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, text=True,
                                     check=True).stdout.split()[2::3]
            self.assertEqual(sorted(symbols), sorted(["ListLoad", "ListLoadW", "ListLoadNext", "ListLoadNextW",
                                                      "ListCloseWindow", "ListGetDetectString", "ListSetDefaultParams",
                                                      "ListSendCommand"]))
            self.assertNotIn(".debug_info", subprocess.run(["objdump", "-h", library], capture_output=True,
                                                           text=True).stdout)

    def test_texts(self):
        readme = self.archive.read("readme.txt").decode("utf-8")
        version = ZIP.name.split("-")[1]
        self.assertIn("Pictara " + version, readme)
        for needed in ("librsvg2-bin", "Options > Plugins", "Pictara.wlx", "~/.config/pictara/Pictara.ini",
                       "system-wide"):
            self.assertIn(needed, readme)
        self.assertNotIn("@VERSION@", readme)
        self.assertNotIn("@LICENCE@", readme)
        for name in ("readme.txt", "Pictara.ini.sample"):
            text = self.archive.read(name)
            self.assertNotIn(b"\r", text, name)
            self.assertTrue(text.endswith(b"\n"), name)

    def test_written_again_byte_for_byte(self):
        with tempfile.TemporaryDirectory() as out:
            sys.path.insert(0, str(ROOT / "scripts"))
            import package_zip
            with tempfile.NamedTemporaryFile() as stripped:
                stripped.write(self.archive.read("Pictara.wlx"))
                stripped.flush()
                files = package_zip.linux_entries(ZIP.name.split("-")[1], None, stripped.name)
                again = pathlib.Path(out) / ZIP.name
                package_zip.write_zip(again, files, unix=True)
            self.assertEqual(again.read_bytes(), ZIP.read_bytes())


if __name__ == "__main__":
    ZIP = pathlib.Path(sys.argv.pop(1))
    unittest.main()
