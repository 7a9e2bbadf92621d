"""Validates the desktop entry with desktop-file-validate and the metainfo with appstreamcli.
Exits with 77 (skipped) when a validator is missing and nothing that could run failed."""

import shutil
import subprocess
import sys

SKIPPED = 77


def main(desktop_entry, metainfo):
    checks = [
        (["desktop-file-validate", desktop_entry], "desktop-file-utils"),
        (["appstreamcli", "validate", "--no-net", "--strict", "--explain", metainfo], "appstream"),
    ]
    failed, missing = False, []
    for command, package in checks:
        if shutil.which(command[0]) is None:
            missing.append(f"{command[0]} (Debian's {package})")
            continue
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True)
        # desktop-file-validate exits 0 on hints too; any line it prints is an issue.
        output = result.stdout.strip()
        if result.returncode != 0 or (command[0] == "desktop-file-validate" and output):
            failed = True
            print(f"FAIL: {' '.join(command)}\n{output}")
        else:
            print(f"ok: {' '.join(command)}")
    if failed:
        return 1
    if missing:
        print("skipped, not installed: " + ", ".join(missing))
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
