#!/usr/bin/env python3
"""Mutation testing of the engine and the command-line layer.

Each mutation in mutations.toml (beside this script) is one small fault of the kind a developer
makes: a comparison off by one, a wrong side, a missed update, a skipped branch. For each one the
tool writes the fault into a scratch copy of the source tree, rebuilds the test executables of
the layer it belongs to in one scratch build that is reused from mutant to mutant, runs them with
a time limit and puts the file back. A mutant is

  killed          a test failed (or the process crashed)
  timed out       the tests ran past the time limit (counted as caught)
  survived        every test passed: the fault goes unnoticed
  did not build   the mutated source does not compile (the mutation needs rewriting)
  not applicable  its snippet is not in the file (any more): the code changed, retarget it

Survivors that are not faults at all carry a status in the data: `equivalent` (the program
behaves the same) or `speed-only` (only time or memory change, which tests do not measure). They
are listed apart and left out of the score.

The working tree is never written: the scratch copy and its build live in build/mutation/.
Everything runs under `nice -n 19` with one build job. Standard library only.
"""

from __future__ import annotations

import argparse
import dataclasses
import filecmp
import fnmatch
import os
import shutil
import signal
import subprocess
import sys
import time
import tomllib
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent.resolve()
DATA = HERE / "mutations.toml"
ACCEPTED_STATUSES = ("equivalent", "speed-only")
NICE = ["nice", "-n", "19"]


@dataclasses.dataclass
class Suite:
    """The tests that judge mutants of the files under one path prefix."""

    path: str
    targets: list[str]


@dataclasses.dataclass
class Mutation:
    id: str
    file: str
    original: str
    replacement: str
    description: str
    occurrence: int | None = None
    status: str | None = None
    reason: str | None = None


@dataclasses.dataclass
class Outcome:
    mutation: Mutation
    verdict: str  # killed, timed out, survived, did not build, not applicable
    detail: str = ""
    seconds: float = 0.0


def load_data(path: Path) -> tuple[list[Suite], list[Mutation]]:
    with path.open("rb") as stream:
        data = tomllib.load(stream)
    suites = [Suite(path=s["path"], targets=list(s["targets"])) for s in data.get("suite", [])]
    mutations = []
    problems = []
    seen = set()
    known = {f.name for f in dataclasses.fields(Mutation)}
    for record in data.get("mutation", []):
        unknown = set(record) - known
        if unknown:
            problems.append(f"{record.get('id', '?')}: unknown keys {sorted(unknown)}")
            continue
        try:
            mutation = Mutation(**record)
        except TypeError as error:
            problems.append(f"{record.get('id', '?')}: {error}")
            continue
        if mutation.id in seen:
            problems.append(f"{mutation.id}: the id is used twice")
        seen.add(mutation.id)
        if mutation.original == mutation.replacement:
            problems.append(f"{mutation.id}: the replacement equals the original")
        if mutation.status is not None and mutation.status not in ACCEPTED_STATUSES:
            problems.append(f"{mutation.id}: status must be one of {ACCEPTED_STATUSES}")
        if mutation.status is not None and not mutation.reason:
            problems.append(f"{mutation.id}: an accepted survivor needs a reason")
        if suite_of(mutation, suites) is None:
            problems.append(f"{mutation.id}: no [[suite]] covers {mutation.file}")
        mutations.append(mutation)
    if problems:
        sys.exit(f"{path}:\n  " + "\n  ".join(problems))
    return suites, mutations


def suite_of(mutation: Mutation, suites: list[Suite]) -> Suite | None:
    matching = [s for s in suites if mutation.file.startswith(s.path)]
    return max(matching, key=lambda s: len(s.path)) if matching else None


def locate(text: str, mutation: Mutation) -> tuple[int | None, str]:
    """Offset of the snippet to replace, or None and why it cannot be applied."""
    count = text.count(mutation.original)
    if count == 0:
        return None, "snippet not found in the file"
    if mutation.occurrence is None:
        if count > 1:
            return None, f"snippet found {count} times: set `occurrence` (1 to {count})"
        return text.index(mutation.original), ""
    if not 1 <= mutation.occurrence <= count:
        return None, f"occurrence {mutation.occurrence} asked for, snippet found {count} times"
    offset = -1
    for _ in range(mutation.occurrence):
        offset = text.index(mutation.original, offset + 1)
    return offset, ""


def tracked_files() -> list[str]:
    """The files of the working tree that git knows or would add: tracked and untracked, not
    ignored."""
    listing = subprocess.run(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        cwd=REPO, check=True, capture_output=True).stdout
    return [name for name in listing.decode().split("\0") if name and (REPO / name).is_file()]


def sync_scratch_tree(tree: Path) -> None:
    """Makes `tree` a copy of the working tree's sources, rewriting only the files that differ so
    that the scratch build stays incremental from one run to the next."""
    wanted = set(tracked_files())
    for name in sorted(wanted):
        source = REPO / name
        copy = tree / name
        if copy.is_file() and filecmp.cmp(source, copy, shallow=False):
            continue
        copy.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(source, copy)
    if tree.is_dir():
        for copy in tree.rglob("*"):
            if copy.is_file() and copy.relative_to(tree).as_posix() not in wanted:
                copy.unlink()


def run_logged(command: list[str], log: Path, timeout: float | None = None,
               cwd: Path | None = None) -> tuple[int | None, float]:
    """Runs `command` in its own process group with its output in `log`. Returns the exit status
    (None on timeout, after killing the whole group) and the seconds it took."""
    start = time.monotonic()
    with log.open("wb") as output:
        process = subprocess.Popen(command, stdout=output, stderr=subprocess.STDOUT, cwd=cwd,
                                   start_new_session=True)
        try:
            status = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            status = None
    return status, time.monotonic() - start


def last_lines(log: Path, pattern: str, limit: int = 1) -> str:
    lines = log.read_text(errors="replace").splitlines()
    hits = [line.strip() for line in lines if pattern in line]
    return " | ".join(hits[:limit]) if hits else (lines[-1].strip() if lines else "")


class ScratchBuild:
    def __init__(self, root: Path):
        self.tree = root / "tree"
        self.build = root / "build"
        self.logs = root / "logs"

    def prepare(self) -> None:
        self.logs.mkdir(parents=True, exist_ok=True)
        sync_scratch_tree(self.tree)
        if not (self.build / "build.ninja").is_file():
            # No debug information and no -Werror: mutants build faster, and a mutant that only
            # provokes a warning still gets judged by the tests.
            status, _ = run_logged(
                NICE + ["cmake", "-S", str(self.tree), "-B", str(self.build), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG",
                        "-DORVANE_BUILD_TESTS=ON", "-DORVANE_BUILD_BENCH=OFF",
                        "-DORVANE_WERROR=OFF"],
                self.logs / "configure.log")
            if status != 0:
                sys.exit(f"configuring the scratch build failed: see {self.logs / 'configure.log'}")

    def compile(self, targets: list[str], log: Path) -> bool:
        status, _ = run_logged(NICE + ["ninja", "-C", str(self.build), "-j1", *targets], log)
        return status == 0

    def test(self, target: str, log: Path, timeout: float | None) -> tuple[int | None, float]:
        # The first failure settles the verdict, so the rest of the run is skipped.
        command = NICE + [str(self.build / "bin" / target), "--gtest_brief=1",
                          "--gtest_fail_fast"]
        return run_logged(command, log, timeout=timeout, cwd=self.build)


def judge(scratch: ScratchBuild, mutation: Mutation, suite: Suite,
          limits: dict[str, float]) -> Outcome:
    path = scratch.tree / mutation.file
    if not path.is_file():
        return Outcome(mutation, "not applicable", "the file does not exist")
    original = path.read_text()
    offset, why = locate(original, mutation)
    if offset is None:
        return Outcome(mutation, "not applicable", why)
    mutated = original[:offset] + mutation.replacement + original[offset + len(mutation.original):]
    log = scratch.logs / f"{mutation.id}.log"
    start = time.monotonic()
    path.write_text(mutated)
    try:
        if not scratch.compile(suite.targets, log):
            return Outcome(mutation, "did not build", last_lines(log, "error:"),
                           time.monotonic() - start)
        for target in suite.targets:
            test_log = scratch.logs / f"{mutation.id}.{target}.log"
            status, _ = scratch.test(target, test_log, limits[target])
            if status is None:
                return Outcome(mutation, "timed out", f"{target} ran past {limits[target]:.0f} s",
                               time.monotonic() - start)
            if status != 0:
                detail = last_lines(test_log, "[  FAILED  ]") if status > 0 else \
                    f"{target} ended by signal {-status}"
                return Outcome(mutation, "killed", f"{target}: {detail}", time.monotonic() - start)
        return Outcome(mutation, "survived", "", time.monotonic() - start)
    finally:
        # Rewritten, not renamed back: its new modification time makes the next build recompile
        # what the mutant changed.
        path.write_text(original)


def baseline(scratch: ScratchBuild, suites: list[Suite], timeout: float | None) -> dict[str, float]:
    """Builds and runs every suite unmutated; each test executable's time limit is a multiple of
    its clean run."""
    targets = sorted({t for s in suites for t in s.targets})
    print(f"building the unmutated scratch tree ({', '.join(targets)}) ...", flush=True)
    log = scratch.logs / "baseline-build.log"
    if not scratch.compile(targets, log):
        sys.exit(f"the unmutated tree does not build: see {log}")
    limits = {}
    for target in targets:
        test_log = scratch.logs / f"baseline.{target}.log"
        status, seconds = scratch.test(target, test_log, None)
        if status != 0:
            sys.exit(f"{target} fails without any mutation: see {test_log}")
        limits[target] = timeout if timeout else max(60.0, 5 * seconds)
        print(f"  {target}: passes in {seconds:.1f} s, limit {limits[target]:.0f} s", flush=True)
    return limits


def report(outcomes: list[Outcome], elapsed: float) -> str:
    def of(verdict: str, accepted: bool | None = None) -> list[Outcome]:
        chosen = [o for o in outcomes if o.verdict == verdict]
        if accepted is not None:
            chosen = [o for o in chosen if (o.mutation.status is not None) == accepted]
        return chosen

    caught = of("killed") + of("timed out")
    survivors = of("survived", accepted=False)
    accepted = of("survived", accepted=True)
    scored = len(caught) + len(survivors)
    lines = [""]
    lines.append(f"mutants: {len(outcomes)}: {len(of('killed'))} killed, "
                 f"{len(of('timed out'))} timed out, {len(survivors)} survived, "
                 f"{len(accepted)} accepted survivors, {len(of('did not build'))} did not build, "
                 f"{len(of('not applicable'))} not applicable ({elapsed / 60:.0f} min)")
    if scored:
        lines.append(f"score: {len(caught)}/{scored} caught ({100 * len(caught) / scored:.0f}%), "
                     "accepted survivors left out")
    sections = [
        ("survivors", survivors, lambda o: o.mutation.description),
        ("accepted survivors", accepted,
         lambda o: f"{o.mutation.status}: {o.mutation.reason}"),
        ("accepted as survivors but caught (drop the status)",
         [o for o in caught if o.mutation.status], lambda o: o.detail),
        ("did not build (rewrite the mutation)", of("did not build"), lambda o: o.detail),
        ("not applicable (retarget the snippet)", of("not applicable"), lambda o: o.detail),
    ]
    for title, chosen, text in sections:
        if chosen:
            lines.append(f"\n{title}:")
            lines += [f"  {o.mutation.id} ({o.mutation.file}): {text(o)}" for o in chosen]
    return "\n".join(lines) + "\n"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--only", nargs="+", metavar="ID",
                        help="run these mutations (shell patterns on the id)")
    parser.add_argument("--check", action="store_true",
                        help="only check that every snippet still applies; builds nothing")
    parser.add_argument("--timeout", type=float,
                        help="seconds per test executable (default: 5 x its clean run, >= 60)")
    parser.add_argument("--scratch", type=Path, default=REPO / "build" / "mutation",
                        help="where the scratch copy and its build live (default: build/mutation)")
    args = parser.parse_args()

    suites, mutations = load_data(DATA)
    if args.only:
        mutations = [m for m in mutations if any(fnmatch.fnmatch(m.id, p) for p in args.only)]
        if not mutations:
            sys.exit("no mutation matches --only")

    if args.check:
        stale = 0
        for mutation in mutations:
            source = REPO / mutation.file
            offset, why = locate(source.read_text(), mutation) if source.is_file() else \
                (None, "the file does not exist")
            if offset is None:
                stale += 1
                print(f"not applicable: {mutation.id} ({mutation.file}): {why}")
        print(f"{len(mutations) - stale} of {len(mutations)} mutations apply")
        return 1 if stale else 0

    root = args.scratch.resolve()
    if REPO in (root, *root.parents) and REPO / "build" not in (root, *root.parents):
        sys.exit("the scratch copy must live outside the sources (under build/ or elsewhere)")
    scratch = ScratchBuild(root)
    scratch.prepare()
    used = [s for s in suites if any(suite_of(m, suites) is s for m in mutations)]
    limits = baseline(scratch, used, args.timeout)

    # Mutants of one file in a row: each build then recompiles that file's dependants once.
    order = {name: index for index, name in enumerate(dict.fromkeys(m.file for m in mutations))}
    mutations.sort(key=lambda m: order[m.file])
    start = time.monotonic()
    outcomes = []
    for number, mutation in enumerate(mutations, 1):
        outcome = judge(scratch, mutation, suite_of(mutation, suites), limits)
        outcomes.append(outcome)
        note = f" [{mutation.status}]" if mutation.status else ""
        print(f"[{number}/{len(mutations)}] {outcome.verdict:<14} {mutation.id}{note} "
              f"({outcome.seconds:.0f} s) {outcome.detail}", flush=True)
    text = report(outcomes, time.monotonic() - start)
    print(text, end="")
    (scratch.logs.parent / "report.txt").write_text(text)
    unsettled = [o for o in outcomes if o.verdict in ("did not build", "not applicable") or
                 (o.verdict == "survived" and o.mutation.status is None)]
    return 1 if unsettled else 0


if __name__ == "__main__":
    sys.exit(main())
