"""Where this machine keeps the libraries and helpers of its own architecture: Debian's multiarch
folder, /usr/lib/x86_64-linux-gnu on amd64, /usr/lib/aarch64-linux-gnu on arm64 and so on."""

import functools
import glob
import os
import shutil
import subprocess
import sysconfig


@functools.cache
def triplet() -> str:
    """The multiarch name of this machine's architecture, such as x86_64-linux-gnu; '' where
    neither Python nor the compiler knows one."""
    # Python's own is at hand without a process; a Python built elsewhere may lack it.
    name = sysconfig.get_config_var("MULTIARCH") or ""
    for command in (["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], ["gcc", "-print-multiarch"]):
        if name or shutil.which(command[0]) is None:
            break
        done = subprocess.run(command, capture_output=True, text=True)
        name = done.stdout.strip() if done.returncode == 0 else ""
    return name


def library(path: str) -> str:
    """The file or folder path (such as "faketime/libfaketime.so.1") in the multiarch folder; where
    it is not there, in whichever library folder has it; where none has it, the multiarch
    folder's path all the same, for the message that says it is missing."""
    own = os.path.join("/usr/lib", triplet(), path)
    if os.path.exists(own):
        return own
    found = sorted(glob.glob(os.path.join("/usr/lib", "*", path)))
    found += [p for p in (os.path.join("/usr/lib64", path), os.path.join("/usr/lib", path))
              if os.path.exists(p)]
    return found[0] if found else own
