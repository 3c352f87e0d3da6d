"""scripts/fresh-root.sh's reading of a machine's apt sources: the release a root gets by default
(--machine-suite) and the archives it gets for a release (--sources), from the one-line form
(sources.list, *.list) and the deb822 form (*.sources) alike. The suites move to the release asked
for, with their -updates and -security suites, except to unstable, which has none; source-package,
disabled and commented entries are left out, and so are the machine's own repositories (file:,
cdrom:, flat ones) that a root cannot reach; an entry named twice is given once; a machine of a
thousand entries is read as one of three. Each case is a scratch apt directory; nothing is made and
nothing needs root.

usage: fresh_root_sources_test.py FRESH_ROOT_SH
"""
import os
import subprocess
import sys
import tempfile

KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"
DEBIAN12_SOURCES = f"""Types: deb
# a comment inside a stanza
URIs: http://archive.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: {KEYRING}

Types: deb
URIs: http://archive.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: {KEYRING}
"""
MAIN = f"deb [signed-by={KEYRING}] http://archive.example/debian"
SECURITY = f"deb [signed-by={KEYRING}] http://archive.example/debian-security"

# (name, files of the apt directory, the suite asked for (None: the default), the release the
# machine is taken for, the entries a root gets)
CASES = [
    ("debian12 machine, its own release", {"sources.list.d/debian.sources": DEBIAN12_SOURCES}, None,
     "bookworm", [f"{MAIN} bookworm main", f"{MAIN} bookworm-updates main", f"{SECURITY} bookworm-security main"]),
    ("debian12 machine, a root of 13", {"sources.list.d/debian.sources": DEBIAN12_SOURCES}, "trixie",
     "bookworm", [f"{MAIN} trixie main", f"{MAIN} trixie-updates main", f"{SECURITY} trixie-security main"]),
    ("debian12 machine, a root of unstable", {"sources.list.d/debian.sources": DEBIAN12_SOURCES}, "sid",
     "bookworm", [f"{MAIN} sid main"]),
    ("unstable machine, one-line form, a root of 12",
     {"sources.list": "# deb http://old.example/debian buster main\n"
                      "deb http://archive.example/debian sid main\n"
                      "deb-src http://archive.example/debian sid main\n"},
     "bookworm", "sid", ["deb http://archive.example/debian bookworm main"]),
    ("options and components of the one-line form",
     {"sources.list.d/extra.list":
      "deb [arch=amd64 signed-by=/etc/k.gpg] http://a.example/debian trixie main contrib\n"
      "deb [ signed-by=/etc/k.gpg ] http://a.example/debian trixie-security main\n"},
     "sid", "trixie", ["deb [signed-by=/etc/k.gpg] http://a.example/debian sid main contrib"]),
    ("disabled, source-only and inline-key stanzas; two URIs; an entry named twice",
     {"sources.list.d/a.sources":
      "Types: deb-src\nURIs: http://src.example/debian\nSuites: trixie\nComponents: main\n\n"
      "Types: deb\nURIs: http://off.example/debian\nSuites: trixie\nComponents: main\nEnabled: no\n\n"
      "Types: deb deb-src\nURIs: http://one.example/debian http://two.example/debian\n"
      "Suites: trixie\nComponents: main non-free-firmware\n"
      "Signed-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n -----END PGP PUBLIC KEY BLOCK-----\n",
      "sources.list.d/b.list": "deb http://one.example/debian trixie main non-free-firmware\n"},
     "bookworm", "trixie",
     ["deb http://one.example/debian bookworm main non-free-firmware",
      "deb http://two.example/debian bookworm main non-free-firmware"]),
    ("the machine's own repositories: autopkgtest's flat one while it tests, a file: and a cdrom: archive",
     {"sources.list.d/debian.sources": DEBIAN12_SOURCES,
      "sources.list.d/autopkgtest.list": "deb [ trusted=yes ] file:///tmp/autopkgtest.x/binaries /\n",
      "sources.list": "deb file:/srv/mirror bookworm main\n"
                      "deb cdrom:[Debian 12]/ bookworm main\n"
                      "deb http://flat.example/repo ./\n"},
     "trixie", "bookworm", [f"{MAIN} trixie main", f"{MAIN} trixie-updates main", f"{SECURITY} trixie-security main"]),
    # More entries than a pipe holds: the release is read from the first, the rest read to the end.
    ("a thousand mirrors",
     {"sources.list": "".join(f"deb http://mirror{i}.example/debian bookworm main\n" for i in range(1000))},
     "sid", "bookworm", [f"deb http://mirror{i}.example/debian sid main" for i in range(1000)]),
]


def run(script, apt_dir, *args):
    env = dict(os.environ, FRESH_ROOT_APT_DIR=apt_dir, LC_ALL="C")
    return subprocess.run(["bash", script, *args], env=env, capture_output=True, text=True, timeout=60)


def main():
    script = sys.argv[1]
    failures = 0
    for name, files, suite, machine, expected in CASES:
        with tempfile.TemporaryDirectory() as apt_dir:
            os.makedirs(os.path.join(apt_dir, "sources.list.d"))
            for path, text in files.items():
                with open(os.path.join(apt_dir, path), "w") as f:
                    f.write(text)
            got_machine = run(script, apt_dir, "--machine-suite")
            got = run(script, apt_dir, *(["--suite", suite] if suite else []), "--sources")
        for what, result, want in (("--machine-suite", got_machine, [machine]), ("--sources", got, expected)):
            lines = result.stdout.splitlines()
            if result.returncode != 0 or lines != want:
                failures += 1
                print(f"FAIL {name}: {what} gave status {result.returncode},\n  {lines}\n"
                      f"  instead of\n  {want}\n  stderr: {result.stderr.strip()}")
    bad = run(script, "/nonexistent", "--suite", "trixie/../x", "--sources")
    if bad.returncode != 2 or "no Debian release name" not in bad.stderr:
        failures += 1
        print(f"FAIL a suite that is no release name: status {bad.returncode}, stderr {bad.stderr.strip()!r}")
    print(f"{len(CASES)} source layouts and a bad suite name, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
