"""Builds the Debian package as a release does, from a build folder of its own with the
distribution's flags, twice with cpack, and checks what a packager would: the same bytes both
times, every time stamp the last commit's, the files and their modes, the control fields and the
dependencies, the binary's hardening, and lintian at the warning level.

    python3 check_deb.py --source DIR --work DIR --version 1.0.0.0-2 [--cmake cmake] [--cpack cpack]
"""

import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest

ARGS = None
# At most as many as CTest sets aside for the test (PROCESSORS), and no more than it may use.
BUILD_JOBS = min(4, len(os.sched_getaffinity(0)))
ICON_SIZES = (32, 48, 64, 128, 256)
EXPECTED_FILES = {
    "usr/bin/Tikarol",
    "usr/share/applications/tikarol.desktop",
    "usr/share/doc/tikarol/changelog.Debian.gz",
    "usr/share/doc/tikarol/copyright",
    "usr/share/man/man1/Tikarol.1.gz",
    "usr/share/metainfo/io.github.tikarol.Tikarol.metainfo.xml",
    *(f"usr/share/icons/hicolor/{s}x{s}/apps/tikarol.png" for s in ICON_SIZES),
}
# The Qt libraries the program links and the C and C++ runtimes, each with a lowest version.
EXPECTED_DEPENDS = ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6")
# Who makes the package, as scripts/release passes it on.
MAINTAINER = "Tikarol Packager <packager@tikarol.test>"


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout


def commit_time(source):
    """The time cpack is to give every file: SOURCE_DATE_EPOCH, else the last commit's."""
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    with open(os.path.join(source, "packaging", "source-date-epoch")) as file:
        stamp = file.read().strip()
    if stamp.isdigit():
        return int(stamp)
    return int(run("git", "-C", source, "log", "-1", "--format=%ct"))


def members(deb):
    """The data archive's entries: {path without ./: TarInfo}."""
    with tempfile.TemporaryDirectory(dir=ARGS.work) as folder:
        data = os.path.join(folder, "data.tar")
        with open(data, "wb") as out:
            subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], stdout=out, check=True)
        with tarfile.open(data) as archive:
            return {m.name.removeprefix("./").rstrip("/"): m for m in archive.getmembers()
                    if m.name not in (".", "./")}


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        build = os.path.join(ARGS.work, "build")
        shutil.rmtree(ARGS.work, ignore_errors=True)
        os.makedirs(ARGS.work)
        run(ARGS.cmake, "-S", ARGS.source, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
            "-DTIKAROL_TESTS=OFF", f"-DTIKAROL_MAINTAINER={MAINTAINER}")
        run(ARGS.cmake, "--build", build, "--parallel", str(BUILD_JOBS))
        cls.debs = []
        for run_number in (1, 2):
            out = os.path.join(ARGS.work, f"cpack-{run_number}")
            run(ARGS.cpack, "-G", "DEB", "-B", out, cwd=build)
            found = [name for name in os.listdir(out) if name.endswith(".deb")]
            assert len(found) == 1, f"cpack made {found} in {out}"
            cls.debs.append(os.path.join(out, found[0]))
        cls.deb = cls.debs[0]
        cls.members = members(cls.deb)
        cls.unpacked = os.path.join(ARGS.work, "root")
        run("dpkg-deb", "-x", cls.deb, cls.unpacked)

    @classmethod
    def tearDownClass(cls):
        # The build folder stays for a look after a failure; the unpacked copies go.
        shutil.rmtree(os.path.join(ARGS.work, "root"), ignore_errors=True)

    def field(self, name):
        return run("dpkg-deb", "--field", self.deb, name).strip()

    def test_named_from_the_version(self):
        architecture = run("dpkg", "--print-architecture").strip()
        self.assertEqual(os.path.basename(self.deb),
                         f"tikarol_{ARGS.version}_{architecture}.deb")
        self.assertEqual(self.field("Package"), "tikarol")
        self.assertEqual(self.field("Version"), ARGS.version)
        self.assertEqual(self.field("Maintainer"), MAINTAINER)

    def test_changelog_names_this_release_first_and_every_release_signed(self):
        path = os.path.join(self.unpacked, "usr", "share", "doc", "tikarol", "changelog.Debian.gz")
        with gzip.open(path, "rt", encoding="utf-8") as file:
            changelog = file.read()
        headings = re.findall(r"^tikarol \((.+?)\) ", changelog, re.MULTILINE)
        self.assertEqual(headings[:1], [ARGS.version])
        self.assertEqual(len(headings), len(set(headings)), "a release number written twice")
        signatures = re.findall(r"^ -- (.+?)  ", changelog, re.MULTILINE)
        self.assertEqual(signatures, [MAINTAINER] * len(headings))

    def test_same_bytes_from_two_runs(self):
        with open(self.debs[0], "rb") as first, open(self.debs[1], "rb") as second:
            self.assertTrue(first.read() == second.read(),
                            f"{self.debs[0]} and {self.debs[1]} differ")

    def test_every_time_stamp_is_the_last_commits(self):
        expected = commit_time(ARGS.source)
        stamps = {name: m.mtime for name, m in self.members.items() if m.mtime != expected}
        self.assertEqual(stamps, {}, f"entries not stamped {expected}")

    def test_files_owners_and_modes(self):
        files = {name for name, m in self.members.items() if not m.isdir()}
        self.assertEqual(files, EXPECTED_FILES)
        for name, member in self.members.items():
            with self.subTest(name):
                self.assertEqual((member.uname, member.gname), ("root", "root"))
                executable = member.isdir() or name == "usr/bin/Tikarol"
                self.assertEqual(member.mode, 0o755 if executable else 0o644)

    def test_dependencies(self):
        depends = {}
        for item in self.field("Depends").split(","):
            match = re.fullmatch(r"\s*([a-z0-9.+-]+)(?:\s*\((>=\s*[^)]+)\))?\s*", item)
            self.assertIsNotNone(match, f"Depends item {item!r}")
            depends[match.group(1)] = match.group(2)
        for package in EXPECTED_DEPENDS:
            with self.subTest(package):
                self.assertIn(package, depends)
                self.assertTrue(depends[package], f"{package} without a lowest version")
        self.assertEqual(self.field("Recommends"), "fonts-liberation")

    def test_hardened_binary(self):
        program = os.path.join(self.unpacked, "usr", "bin", "Tikarol")
        dynamic = run("readelf", "--wide", "--dynamic", program)
        self.assertRegex(dynamic, r"\(FLAGS\)\s+BIND_NOW", "linked with -z now")
        self.assertRegex(dynamic, r"Flags:.*\bPIE\b", "a position-independent executable")
        self.assertIn("GNU_RELRO", run("readelf", "--wide", "--program-headers", program))
        self.assertIn("__stack_chk_fail", run("readelf", "--wide", "--dyn-syms", program))
        self.assertNotIn(".debug_info", run("readelf", "--wide", "--section-headers", program),
                         "stripped")

    def test_lintian_has_no_error_or_warning(self):
        if shutil.which("lintian") is None:
            self.fail("lintian is missing; scripts/setup --tests installs it")
        # lintian leaves a database file in its TMPDIR: one that goes with the test.
        with tempfile.TemporaryDirectory(dir=ARGS.work) as tmp:
            result = subprocess.run(["lintian", "--display-level", ">=warning", self.deb],
                                    capture_output=True, text=True,
                                    env=dict(os.environ, TMPDIR=tmp))
        tags = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
        self.assertEqual(tags, [], result.stdout + result.stderr)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True, help="a folder of its own, made anew")
    parser.add_argument("--version", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--cpack", default="cpack")
    ARGS, rest = parser.parse_known_args()
    ARGS.work = os.path.abspath(ARGS.work)
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
