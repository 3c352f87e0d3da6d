"""scripts/install-deps.sh's command line and its choice of what to install. With no group, with
--list alone or with a group it does not know, it prints why on the error stream, exits with status
2 and asks nothing of dpkg or apt; --list prints the groups' packages and installs nothing. Otherwise
a package counts as installed only when dpkg-query's status of it reads "install ok installed": a
group all installed asks nothing of apt-get, and every package missing (not installed, removed with
its configuration left, half configured, unknown to dpkg) is asked of apt-get install, after an
update, without prompts; a failed update or install fails the script.

dpkg-query, apt-get, apt-cache and sudo are stand-ins on PATH that write down how they were called;
the script must find them there: one that names any of them by an absolute path is refused before
it runs, since the real apt-get would then install packages on this machine.

usage: install_deps_test.py INSTALL_DEPS_SH
"""
import os
import re
import subprocess
import sys
import tempfile

GROUPS = "play test bench package package-check style roots"
INSTALLED = "install ok installed"

# dpkg-query's answers: the package's ${Status}, or None where dpkg knows no such package (it then
# prints nothing on the standard output and exits with status 1).
DPKG_QUERY = """#!/bin/sh
echo "$*" >>"{log}/dpkg-query"
if [ $# -ne 3 ] || [ "$1" != -W ] || [ "$2" != '-f=${{Status}}' ]; then
  echo "stand-in dpkg-query: no answer to $*" >&2
  exit 2
fi
status=$(awk -v p="$3" '$1 == p {{ sub(/^[^ ]+ /, ""); print; exit }}' "{statuses}")
if [ -z "$status" ]; then
  echo "dpkg-query: no packages found matching $3" >&2
  exit 1
fi
printf '%s' "$status"
"""
APT_GET = """#!/bin/sh
echo "DEBIAN_FRONTEND=${{DEBIAN_FRONTEND-}} $*" >>"{log}/apt-get"
case $1 in
  update) exit {update_status} ;;
  install) exit {install_status} ;;
esac
exit 2
"""
# A machine that has read no package lists: the os-release then names the font's package.
APT_CACHE = "#!/bin/sh\nexit 100\n"
SUDO = '#!/bin/sh\nexec "$@"\n'

UPDATE = "DEBIAN_FRONTEND=noninteractive update -qq"
INSTALL = "DEBIAN_FRONTEND=noninteractive install -y -qq --no-install-recommends"

ALL_STYLE = {"clang-format": INSTALLED, "git": INSTALLED}
ALL_ROOTS = {"mmdebstrap": INSTALLED, "arch-test": INSTALLED, "git": INSTALLED}


def usage_refused(script):
    """The error stream of a run that names no group: the usage, then what to do."""
    return lambda err: (err.startswith(f"usage: {script} GROUP...") and
                        err.endswith(f"Name the groups to install, for example: {script} play\n"))


def exactly(text):
    return lambda out: out == text


# Each case: what it shows, the arguments, dpkg's statuses, the exit statuses of apt-get update and
# install, then what must come of it: the exit status, a test of the standard output and of the error
# stream, and apt-get's calls (the packages of an install as a set: apt takes each once).
def cases(script):
    nothing = exactly("")
    refused = usage_refused(script)
    no_group = exactly(f"install-deps.sh: no group 'nosuch' (groups: {GROUPS})\n")
    missing_style = {"clang-format": "unknown ok not-installed", "git": INSTALLED}
    return [
        ("no group", [], missing_style, 0, 0, 2, nothing, refused, None),
        ("--list alone", ["--list"], missing_style, 0, 0, 2, nothing, refused, None),
        ("an unknown group", ["nosuch"], missing_style, 0, 0, 2, nothing, no_group, None),
        ("an unknown group after a known one with a package missing", ["style", "nosuch"], missing_style,
         0, 0, 2, nothing, no_group, None),
        ("--list of an unknown group", ["--list", "nosuch"], missing_style, 0, 0, 2, nothing, no_group, None),
        ("--list of two groups, a package missing", ["--list", "style", "roots"], missing_style, 0, 0, 0,
         exactly("clang-format\ngit\nmmdebstrap\narch-test\ngit\n"), nothing, None),
        ("--help", ["--help"], missing_style, 0, 0, 0,
         lambda out: out.startswith(f"usage: {script} GROUP...") and "  roots " in out, nothing, None),
        ("a group all installed", ["style"], ALL_STYLE, 0, 0, 0, nothing, nothing, []),
        ("two groups all installed", ["style", "roots"], {**ALL_STYLE, **ALL_ROOTS}, 0, 0, 0, nothing,
         nothing, []),
        ("one package not installed", ["style"], missing_style, 0, 0, 0,
         exactly("install-deps.sh: installing, for style: clang-format\n"), nothing,
         [UPDATE, (INSTALL, {"clang-format"})]),
        ("one package removed, its configuration left", ["style"],
         {"clang-format": INSTALLED, "git": "deinstall ok config-files"}, 0, 0, 0,
         exactly("install-deps.sh: installing, for style: git\n"), nothing, [UPDATE, (INSTALL, {"git"})]),
        ("one package half configured", ["style"], {"clang-format": "install ok half-configured", "git": INSTALLED},
         0, 0, 0, exactly("install-deps.sh: installing, for style: clang-format\n"), nothing,
         [UPDATE, (INSTALL, {"clang-format"})]),
        ("one package unknown to dpkg", ["style"], {"git": INSTALLED}, 0, 0, 0,
         exactly("install-deps.sh: installing, for style: clang-format\n"), nothing,
         [UPDATE, (INSTALL, {"clang-format"})]),
        ("the last packages of two groups missing", ["style", "roots"],
         {"clang-format": INSTALLED, "mmdebstrap": INSTALLED, "arch-test": "unknown ok not-installed"}, 0, 0, 0,
         lambda out: out.startswith("install-deps.sh: installing, for style roots: "), nothing,
         [UPDATE, (INSTALL, {"git", "arch-test"})]),
        ("apt-get install fails", ["style"], missing_style, 0, 100, 100,
         exactly("install-deps.sh: installing, for style: clang-format\n"), nothing,
         [UPDATE, (INSTALL, {"clang-format"})]),
        ("apt-get update fails", ["style"], missing_style, 100, 0, 100,
         exactly("install-deps.sh: installing, for style: clang-format\n"), nothing, [UPDATE]),
    ]


def takes_from_path(script):
    """The names the script and its shell library call apt, dpkg or sudo by, if any is an absolute path."""
    found = []
    for path in (script, os.path.join(os.path.dirname(script), "lib", "common.sh")):
        with open(path) as f:
            found += re.findall(r"/[\w/.-]*/(?:apt-get|apt-cache|dpkg-query|sudo)\b", f.read())
    return found


def run_case(script, root, args, statuses, update_status, install_status):
    bin_dir = os.path.join(root, "bin")
    log = os.path.join(root, "log")
    os.makedirs(bin_dir)
    os.makedirs(log)
    status_file = os.path.join(root, "statuses")
    with open(status_file, "w") as f:
        f.writelines(f"{name} {status}\n" for name, status in statuses.items())
    os_release = os.path.join(root, "os-release")
    with open(os_release, "w") as f:
        f.write('ID=debian\nVERSION_ID="12"\n')
    stand_ins = {"dpkg-query": DPKG_QUERY.format(log=log, statuses=status_file),
                 "apt-get": APT_GET.format(log=log, update_status=update_status, install_status=install_status),
                 "apt-cache": APT_CACHE, "sudo": SUDO}
    for name, text in stand_ins.items():
        with open(os.path.join(bin_dir, name), "w") as f:
            f.write(text)
        os.chmod(os.path.join(bin_dir, name), 0o755)
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
               CAR_GAME_OS_RELEASE=os_release)
    env.pop("DEBIAN_FRONTEND", None)  # the script's own setting, not one it inherits, must reach apt-get
    proc = subprocess.run([script] + args, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=120)
    calls = {}
    for name in ("dpkg-query", "apt-get"):
        path = os.path.join(log, name)
        calls[name] = open(path).read().splitlines() if os.path.exists(path) else []
    return proc, calls


def apt_problem(apt_calls, want):
    """What is wrong with apt-get's calls, or None."""
    got = []
    for call in apt_calls:
        if call.startswith(INSTALL + " "):
            got.append((INSTALL, set(call[len(INSTALL) + 1:].split())))
        else:
            got.append(call)
    return None if got == want else f"apt-get was called {apt_calls}, wanted {want}"


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    script = os.path.abspath(sys.argv[1])
    absolute = takes_from_path(script)
    if absolute:
        print(f"FAIL the script calls {absolute} by an absolute path, not from PATH: its stand-ins would be "
              "passed by and this machine's packages changed, so nothing is run")
        sys.exit(1)
    failed = False
    for what, args, statuses, update_status, install_status, status, out_ok, err_ok, apt in cases(script):
        with tempfile.TemporaryDirectory(prefix="install-deps-") as root:
            proc, calls = run_case(script, root, args, statuses, update_status, install_status)
        problems = []
        if proc.returncode != status:
            problems.append(f"status {proc.returncode}, not {status}")
        if not out_ok(proc.stdout):
            problems.append(f"standard output {proc.stdout!r}")
        if not err_ok(proc.stderr):
            problems.append(f"error stream {proc.stderr!r}")
        if apt is None:
            if calls["dpkg-query"] or calls["apt-get"]:
                problems.append(f"asked dpkg-query {calls['dpkg-query']} and apt-get {calls['apt-get']}, "
                                "wanted nothing asked")
        else:
            problem = apt_problem(calls["apt-get"], apt)
            if problem:
                problems.append(problem)
        if problems:
            failed = True
            print(f"FAIL install-deps.sh {args}, {what}: {'; '.join(problems)}")
        else:
            print(f"ok install-deps.sh {args}, {what}: status {status}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
