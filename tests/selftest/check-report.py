#!/usr/bin/env python3
"""Checks what one vistrel-selftest run wrote: its JSON report must parse and
hold, for its one adapter, exactly the expected checks in order; the checks
that failed must be exactly those named by --failing (none by default), each
with its reason, and those "unsupported" exactly those named by
--unsupported (none by default): Wine's renderers support every format and
sample count checked, so an "unsupported" there would be the self-test
skipping what it should check, unless the device was made to lack it. The
totals must add up, and the console must have said the same, line for line,
with the closing count.

Usage: check-report.py REPORT.json CONSOLE.txt EXPECTED_CHECKS.txt
                       [--failing NAME...] [--unsupported NAME...]
"""
import json
import sys


def main(argv):
    report_path, console_path, expected_path = argv[1:4]
    named = {"--failing": set(), "--unsupported": set()}
    adding_to = None
    for word in argv[4:]:
        if word in named:
            adding_to = named[word]
        elif adding_to is None:
            print("check-report.py: %r before --failing or --unsupported" % word, file=sys.stderr)
            return 2
        else:
            adding_to.add(word)
    failing, unsupported = named["--failing"], named["--unsupported"]
    with open(expected_path, encoding="utf-8") as f:
        expected = [line.strip() for line in f if line.strip()]
    with open(report_path, encoding="utf-8") as f:
        report = json.load(f)
    with open(console_path, encoding="utf-8") as f:
        console = [line.rstrip("\r\n") for line in f]
    problems = []

    adapters = report.get("adapters", [])
    if len(adapters) != 1 or adapters[0].get("adapter") != "0" or adapters[0].get("deviceMade") is not True:
        problems.append("the report should hold one adapter, 0, with a device made: %r" % adapters)
        return report_problems(problems)
    checks = adapters[0]["checks"]
    names = [c["name"] for c in checks]
    if names != expected:
        problems.append("checks in the report: %s\n  expected: %s" % (names, expected))
    for c in checks:
        result, detail = c.get("result"), c.get("detail", "")
        wanted = "fail" if c["name"] in failing else "unsupported" if c["name"] in unsupported else "ok"
        if result not in ("ok", "fail", "unsupported"):
            problems.append("%s: unknown result %r" % (c["name"], result))
        elif result != wanted:
            problems.append("%s: %s%s, expected %s" % (c["name"], result, ": " + detail if detail else "", wanted))
        if result != "ok" and not detail:
            problems.append("%s: %s without a reason" % (c["name"], result))
        line = {"ok": "ok %s" % c["name"], "fail": "FAIL %s: %s" % (c["name"], detail),
                "unsupported": "unsupported %s: %s" % (c["name"], detail)}.get(result)
        if line not in console:
            problems.append("the console has no line %r" % line)
    totals = {r: sum(1 for c in checks if c["result"] == r) for r in ("ok", "fail", "unsupported")}
    if (report.get("passed"), report.get("failed"), report.get("unsupported")) != (
            totals["ok"], totals["fail"], totals["unsupported"]):
        problems.append("the report's totals do not add up: %r" % {k: report.get(k) for k in ("passed", "failed", "unsupported")})
    closing = "%d passed, %d failed, %d unsupported" % (totals["ok"], totals["fail"], totals["unsupported"])
    if not console or console[-1] != closing:
        problems.append("the console's last line should be %r, not %r" % (closing, console[-1] if console else ""))
    if problems:
        return report_problems(problems)
    print("selftest report: %d checks as expected, %d ok, failed: %s, unsupported: %s; the console agrees"
          % (len(checks), totals["ok"], ", ".join(sorted(failing)) or "none",
             ", ".join(sorted(unsupported)) or "none"))
    return 0


def report_problems(problems):
    for problem in problems:
        print("check-report.py: " + problem, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
