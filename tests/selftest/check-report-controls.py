#!/usr/bin/env python3
"""check-report.py's negative controls: from expected-checks.txt it writes
the report and console of a run in which every check passed, which
check-report.py must accept, and then, one at a time, reports that are
wrong in one way each, every one of which it must refuse.

Usage: check-report-controls.py EXPECTED_CHECKS.txt
"""
import copy
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def passing_run(expected):
    checks = [{"name": name, "result": "ok", "detail": ""} for name in expected]
    report = {"passed": len(checks), "failed": 0, "unsupported": 0,
              "adapters": [{"adapter": "0", "deviceMade": True, "checks": checks}]}
    console = ["vistrel-selftest (x86), quick", "", "adapter 0:"] + ["ok " + name for name in expected]
    return report, console + ["", "%d passed, 0 failed, 0 unsupported" % len(checks)]


def set_result(report, console, name, result, detail):
    for check in report["adapters"][0]["checks"]:
        if check["name"] == name:
            check["result"], check["detail"] = result, detail
    line = {"fail": "FAIL %s: %s", "unsupported": "unsupported %s: %s"}[result] % (name, detail)
    console[console.index("ok " + name)] = line
    totals = {r: sum(1 for c in report["adapters"][0]["checks"] if c["result"] == r)
              for r in ("ok", "fail", "unsupported")}
    report["passed"], report["failed"], report["unsupported"] = totals["ok"], totals["fail"], totals["unsupported"]
    console[-1] = "%d passed, %d failed, %d unsupported" % (totals["ok"], totals["fail"], totals["unsupported"])


def drop_check(report, console, index):
    checks = report["adapters"][0]["checks"]
    removed = checks.pop(index)
    console.remove("ok " + removed["name"])
    report["passed"] -= 1
    console[-1] = "%d passed, 0 failed, 0 unsupported" % report["passed"]


def cases(expected):
    """name, how the passing run is changed, check-report.py's extra arguments."""
    first, middle, last = expected[0], expected[len(expected) // 2], expected[-1]

    def swap_two(report, console):
        checks = report["adapters"][0]["checks"]
        checks[0], checks[1] = checks[1], checks[0]

    def add_unknown(report, console):
        report["adapters"][0]["checks"].append({"name": "unknown-check", "result": "ok", "detail": ""})
        console.insert(-2, "ok unknown-check")
        report["passed"] += 1
        console[-1] = "%d passed, 0 failed, 0 unsupported" % report["passed"]

    return [
        ("the first check missing", lambda r, c: drop_check(r, c, 0), []),
        ("a check in the middle missing", lambda r, c: drop_check(r, c, len(expected) // 2), []),
        ("the last check missing", lambda r, c: drop_check(r, c, -1), []),
        ("two checks out of order", swap_two, []),
        ("a check not expected", add_unknown, []),
        ("a failure not named", lambda r, c: set_result(r, c, middle, "fail", "1 of 4 pixels differ"), []),
        ("a named failure that passed", lambda r, c: None, ["--failing", middle]),
        ("one of two named failures that passed",
         lambda r, c: set_result(r, c, first, "fail", "1 of 4 pixels differ"), ["--failing", first, last]),
        ("an unsupported check not named", lambda r, c: set_result(r, c, last, "unsupported", "no such format"), []),
        ("a named unsupported check that failed", lambda r, c: set_result(r, c, last, "fail", "wrong"),
         ["--unsupported", last]),
        ("a failure without its reason", lambda r, c: set_result(r, c, middle, "fail", ""), ["--failing", middle]),
        ("an unknown result", lambda r, c: r["adapters"][0]["checks"][0].update(result="skipped"), []),
        ("a check's console line missing", lambda r, c: c.remove("ok " + middle), []),
        ("a failure's console line with another reason",
         lambda r, c: (set_result(r, c, middle, "fail", "the reason"),
                       c.__setitem__(c.index("FAIL %s: the reason" % middle), "FAIL %s: another" % middle)),
         ["--failing", middle]),
        ("the report's totals off", lambda r, c: r.update(passed=r["passed"] - 1), []),
        ("the closing line off", lambda r, c: c.__setitem__(-1, "0 passed, 0 failed, 0 unsupported"), []),
        ("no closing line", lambda r, c: c.pop(), []),
        ("no adapter", lambda r, c: r.update(adapters=[]), []),
        ("two adapters", lambda r, c: r["adapters"].append(copy.deepcopy(r["adapters"][0])), []),
        ("no device made", lambda r, c: r["adapters"][0].update(deviceMade=False), []),
    ]


def check_report(folder, report, console, expected_path, arguments):
    report_path, console_path = os.path.join(folder, "report.json"), os.path.join(folder, "console.txt")
    with open(report_path, "w", encoding="utf-8") as f:
        json.dump(report, f)
    with open(console_path, "w", encoding="utf-8") as f:
        f.write("\r\n".join(console) + "\r\n")
    return subprocess.run([sys.executable, os.path.join(HERE, "check-report.py"), report_path, console_path,
                           expected_path, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def main(argv):
    expected_path = argv[1]
    with open(expected_path, encoding="utf-8") as f:
        expected = [line.strip() for line in f if line.strip()]
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        report, console = passing_run(expected)
        accepted = check_report(folder, report, console, expected_path, [])
        if accepted.returncode != 0:
            problems.append("the passing run was refused:\n" + accepted.stderr)
        failing = copy.deepcopy(report), list(console)
        set_result(*failing, expected[1], "fail", "1 of 4 pixels differ")
        set_result(*failing, expected[2], "unsupported", "no such format")
        accepted = check_report(folder, *failing, expected_path, ["--failing", expected[1],
                                                                  "--unsupported", expected[2]])
        if accepted.returncode != 0:
            problems.append("a run failing and lacking what it was told was refused:\n" + accepted.stderr)
        table = cases(expected)
        for name, change, arguments in table:
            wrong_report, wrong_console = copy.deepcopy(report), list(console)
            change(wrong_report, wrong_console)
            result = check_report(folder, wrong_report, wrong_console, expected_path, arguments)
            if result.returncode != 1 or "check-report.py: " not in result.stderr:
                problems.append("%s: check-report.py exited %d, expected 1 with its reasons:\n%s%s"
                                % (name, result.returncode, result.stdout, result.stderr))
    if problems:
        for problem in problems:
            print("check-report-controls.py: " + problem, file=sys.stderr)
        return 1
    print("report check: %d faulty reports refused, a passing one and a failing one accepted" % len(table))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
