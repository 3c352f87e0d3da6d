"""scripts/ci/releases.sh, CI's check of the other supported releases, on a copy of its files with
stand-ins for scripts/fresh-root.sh (which logs the roots it makes and the commands it runs in
them, and fails those the case names), scripts/install-deps.sh and sudo. The releases it checks
must be those packaging/releases names but CI's own machine's, each with every command of the
checks line in order, and what it says of each release must be what happened there: a failed
command, or a root that could not be made, fails the run and is named, and nothing else is.

usage: releases_test.py SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

FRESH_ROOT = r"""#!/bin/sh
# Stand-in: --machine-suite prints $MACHINE; --suite S ROOT true makes ROOT unless S is $NO_ROOT;
# ROOT COMMAND logs the command and fails it when "<suite>:<command>" is in $FAILS.
case $1 in
  --machine-suite) echo "$MACHINE"; exit 0 ;;
  --suite)
    echo "make $2" >>"$LOG"
    [ "$2" != "$NO_ROOT" ] || exit 1
    mkdir -p "$3" && echo "$2" >"$3/suite"
    exit 0 ;;
esac
suite=$(cat "$1/suite")
echo "run $suite $2" >>"$LOG"
case " $FAILS " in *" $suite:$2 "*) exit 3 ;; esac
exit 0
"""


def read_releases(source):
    suites, checks = [], []
    with open(os.path.join(source, "packaging/releases")) as f:
        for line in f:
            words = line.split()
            if words[:1] == ["release"]:
                suites.append(words[1])
            elif words[:1] == ["checks"]:
                checks = words[1:]
    return suites, checks


def make_copy(source, work):
    copy = os.path.join(work, "tree")
    for path in ("scripts/ci/releases.sh", "scripts/lib/common.sh", "scripts/lib/releases.sh", "packaging/releases"):
        os.makedirs(os.path.dirname(os.path.join(copy, path)), exist_ok=True)
        shutil.copy(os.path.join(source, path), os.path.join(copy, path))
    stand_ins = {"scripts/fresh-root.sh": FRESH_ROOT, "scripts/install-deps.sh": "#!/bin/sh\nexit 0\n",
                 "bin/sudo": '#!/bin/sh\nexec "$@"\n'}
    for path, text in stand_ins.items():
        full = os.path.join(copy, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
        os.chmod(full, 0o755)
    return copy


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    source = sys.argv[1]
    suites, checks = read_releases(source)
    if len(suites) < 2 or not checks:
        raise SystemExit(f"packaging/releases names releases {suites} and checks {checks}: too few to test")
    first, last = suites[0], suites[-1]
    passed = "passed: " + " ".join(checks)

    def runs(*releases, stop=None):
        log = []
        for r in releases:
            log.append(f"make {r}")
            if r != stop:
                log += [f"run {r} {c}" for c in checks]
        return log

    others = [s for s in suites if s != first]
    # Each case: this machine's suite, RELEASES, the failing "suite:command"s, the release whose root
    # cannot be made; then the exit status, the fresh-root.sh calls, and the line said of each release.
    cases = {
        "every other release passes": (first, "", [], "", 0, runs(*others),
                                       {first: "this machine's own, checked by .ci/run",
                                        **{s: passed for s in others}}),
        "a check fails on one release": (
            first, "", [f"{last}:{checks[0]}", f"{last}:{checks[-1]}"], "", 1, runs(*others),
            {first: "this machine's own, checked by .ci/run", **{s: passed for s in others[:-1]},
             last: f"FAIL: {checks[0]} {checks[-1]} (root kept in ROOTS/{last})"}),
        "a root cannot be made": (
            last, "", [], first, 1, runs(*suites[:-1], stop=first),
            {first: "FAIL: no root, nothing checked", **{s: passed for s in suites[1:-1]},
             last: "this machine's own, checked by .ci/run"}),
        "a machine of no supported release checks them all": (
            "experimental", "", [], "", 0, runs(*suites), {s: passed for s in suites}),
        "RELEASES names one": (
            first, last, [], "", 0, runs(last),
            {first: "this machine's own, checked by .ci/run", **{s: f"not checked (RELEASES={last})" for s in
                                                                   suites[1:-1]}, last: passed}),
        "RELEASES names no supported one": (
            first, "buster", [], "", 1, [],
            {first: "this machine's own, checked by .ci/run", **{s: "not checked (RELEASES=buster)" for s in others},
             "buster": "FAIL: not a supported release"}),
    }
    failed = False
    with tempfile.TemporaryDirectory(prefix="releases-") as scratch:
        work = os.path.realpath(scratch)
        copy = make_copy(source, work)
        for case, (machine, releases, fails, no_root, status, calls, said) in cases.items():
            log = os.path.join(work, "log")
            roots = os.path.join(work, "roots")
            for path in (log, roots):
                if os.path.isdir(path):
                    shutil.rmtree(path)
                elif os.path.exists(path):
                    os.remove(path)
            env = dict(os.environ, PATH=f"{copy}/bin:{os.environ['PATH']}", MACHINE=machine, RELEASES=releases,
                       FAILS=" ".join(fails), NO_ROOT=no_root, LOG=log, RELEASES_DIR=roots)
            proc = subprocess.run(["bash", os.path.join(copy, "scripts/ci/releases.sh")], env=env, capture_output=True,
                                  text=True, timeout=60)
            got_calls = open(log).read().split("\n")[:-1] if os.path.exists(log) else []
            lines = (proc.stdout + proc.stderr).split("\n")
            wanted_lines = {f"releases.sh: {r}: {text.replace('ROOTS', roots)}" for r, text in said.items()}
            summary = {line for line in lines if any(line.startswith(f"releases.sh: {r}: ") for r in said)
                       and not line.startswith(("releases.sh: == ",))}
            if (proc.returncode, got_calls, summary) != (status, calls, wanted_lines):
                failed = True
                print(f"FAIL {case}: status {proc.returncode} (wanted {status})\n  calls {got_calls}\n  wanted {calls}\n"
                      f"  said {sorted(summary)}\n  wanted {sorted(wanted_lines)}\n{proc.stdout}{proc.stderr}")
            else:
                print(f"ok {case}: status {status}, {len(calls)} calls of fresh-root.sh")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
