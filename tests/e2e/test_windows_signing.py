"""The Windows build packaged as a publisher with a certificate packages it, under Wine: a
throw-away self-signed certificate made here with openssl, packaging/windows/package run with it,
`osslsigncode verify` for Tikarol.exe, the uninstaller and the installer, and the signed
installer installing and uninstalling; and a certificate without its password refused.

    python3 test_windows_signing.py --kit build-windows --tools DIR --prefix DIR --work DIR \
        --package packaging/windows/package
"""

import argparse
import os
import shutil
import subprocess
import sys
import zipfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import harness, wine  # noqa: E402
from support.clock import DECEMBER_CLOCK  # noqa: E402
from support.installation import added_since, files_under, modes  # noqa: E402

ARGS = None
PACKAGE_TIMEOUT = 600
UNINSTALL_TIMEOUT = 60
PASSWORD = "a password of the test's"


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=PACKAGE_TIMEOUT,
                          **kwargs)


def make_certificate(folder):
    """A self-signed code-signing certificate as a PKCS#12 file, its password in a file of its
    own, and the certificate alone (PEM) to verify against."""
    key, pem = os.path.join(folder, "key.pem"), os.path.join(folder, "certificate.pem")
    p12, password = os.path.join(folder, "certificate.p12"), os.path.join(folder, "password")
    with open(password, "w") as file:
        file.write(PASSWORD)
    for command in (["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                     "-subj", "/CN=Tikarol test publisher", "-addext",
                     "extendedKeyUsage=codeSigning", "-keyout", key, "-out", pem],
                    ["openssl", "pkcs12", "-export", "-inkey", key, "-in", pem, "-out", p12,
                     "-passout", f"file:{password}"]):
        result = run(*command)
        assert result.returncode == 0, result.stderr
    return p12, password, pem


class SignedTest(wine.WineTest):
    clock = DECEMBER_CLOCK

    @classmethod
    def setUpClass(cls):
        shutil.rmtree(ARGS.work, ignore_errors=True)
        os.makedirs(ARGS.work)
        cls.p12, cls.password, cls.pem = make_certificate(ARGS.work)
        cls.signed = os.path.join(ARGS.work, "kit")
        result = run(ARGS.package, cls.kit.folder, cls.signed,
                     env=dict(os.environ, TIKAROL_SIGN_PKCS12=cls.p12,
                              TIKAROL_SIGN_PASSWORD_FILE=cls.password))
        assert result.returncode == 0, result.stdout + result.stderr
        cls.kit = wine.Kit(cls.signed)
        super().setUpClass()
        cls.user, _ = modes(cls.session)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(ARGS.work, ignore_errors=True)

    def assertSigned(self, path):
        result = run("osslsigncode", "verify", "-CAfile", self.pem, "-in", path)
        self.assertEqual(result.returncode, 0, f"{path}:\n{result.stdout}{result.stderr}")
        self.assertIn("Signature verification: ok", result.stdout)

    def test_every_executable_the_user_receives_is_signed(self):
        for path in (self.kit.program, os.path.join(self.signed, "nsis", "Uninstall.exe"),
                     self.kit.installer()):
            with self.subTest(os.path.basename(path)):
                self.assertSigned(path)
        with zipfile.ZipFile(self.kit.portable_zip()) as archive:
            packed = next(name for name in archive.namelist() if name.endswith("/Tikarol.exe"))
            with open(self.kit.program, "rb") as file:
                self.assertEqual(archive.read(packed), file.read(), "the zip's Tikarol.exe")

    def test_the_signed_installer_installs_and_uninstalls(self):
        session = self.session
        before = files_under(session.drive_c())
        result = session.run_windows(os.path.join(self.tools, "limited.exe"),
                                     self.kit.installer(), "/S")
        self.assertEqual(result[0], 0, result[2])
        folder = session.drive_c(*self.user.folder)
        for name in ("Tikarol.exe", "Uninstall.exe"):
            with self.subTest(f"installed {name}"):
                self.assertSigned(os.path.join(folder, name))
        session.wine(os.path.join(self.tools, "limited.exe"), os.path.join(folder, "Uninstall.exe"),
                     "/S")
        harness.wait_until(lambda: not os.path.exists(folder) and not session.left_behind(),
                           UNINSTALL_TIMEOUT, "the uninstaller to finish")
        self.assertEqual(added_since(before, session.drive_c()), [], "left behind by the uninstaller")

    def test_a_certificate_without_its_password_is_refused(self):
        out = os.path.join(ARGS.work, "refused")
        result = run(ARGS.package, ARGS.kit, out,
                     env=dict(os.environ, TIKAROL_SIGN_PKCS12=self.p12))
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("TIKAROL_SIGN_PASSWORD_FILE", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(out, "deploy")), "packaged all the same")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True, help="a folder of the test's own, made anew")
    parser.add_argument("--package", required=True, help="packaging/windows/package")
    parser.add_argument("--kit", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.work = os.path.abspath(ARGS.work)
    sys.argv = [sys.argv[0], "--kit", ARGS.kit, *rest]
    wine.main()


if __name__ == "__main__":
    main()
