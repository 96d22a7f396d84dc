#!/usr/bin/env python3
"""fault-table.py's negative controls: for each row of its table, the report,
console and exit code of a run that failed exactly the row's checks, which
the row's verdict must accept, and then runs wrong in one way each, every one
of which it must refuse: one check failing besides the row's (wherever a
check is left to pass), one of the row's failures passing, one check
"unsupported" besides the row's, and the exit code of the other outcome.

Usage: fault-table-controls.py EXPECTED_CHECKS.txt
"""
import json
import os
import runpy
import sys
import tempfile
import types

HERE = os.path.dirname(os.path.abspath(__file__))


fault_table = types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, "fault-table.py"), run_name="fault_table"))
report_controls = fault_table.load_script("check-report-controls.py")


def run_of(expected, failing, unsupported):
    """The report and console of a run whose checks FAILING failed and whose
    checks UNSUPPORTED were unsupported, every other one passing."""
    report, console = report_controls.passing_run(expected)
    for name in failing:
        report_controls.set_result(report, console, name, "fail", "1 of 4 pixels differ")
    for name in unsupported:
        report_controls.set_result(report, console, name, "unsupported", "no such format")
    return report, console


def variants(expected, failing, unsupported):
    """name, the checks the run fails, those it leaves unsupported, its exit code."""
    status = fault_table.wanted_status(failing)
    passing = [name for name in expected if name not in failing and name not in unsupported]
    wrong = []
    if passing:
        wrong.append(("one check failing besides the row's", failing + passing[-1:], unsupported, 1))
        wrong.append(("one check unsupported besides the row's", failing, unsupported + passing[:1], status))
    if failing:
        wrong.append(("one of the row's failures passing", failing[1:], unsupported,
                      fault_table.wanted_status(failing[1:])))
    wrong.append(("the exit code of the other outcome", failing, unsupported, 1 - status))
    return wrong


def judge(folder, report, console, status, failing, unsupported, expected_path):
    with open(os.path.join(folder, "report.json"), "w", encoding="utf-8") as f:
        json.dump(report, f)
    with open(os.path.join(folder, "console.txt"), "w", encoding="utf-8") as f:
        f.write("\r\n".join(console) + "\r\n")
    return fault_table.judged(folder, status, failing, unsupported, expected_path)[0]


def main(argv):
    expected_path = argv[1]
    with open(expected_path, encoding="utf-8") as f:
        expected = [line.strip() for line in f if line.strip()]
    problems = []
    refused = 0
    with tempfile.TemporaryDirectory() as folder:
        for number, (name, _, _, failing, unsupported) in enumerate(fault_table.rows(expected), 1):
            row = "row %d, %s" % (number, name)
            if not judge(folder, *run_of(expected, failing, unsupported), fault_table.wanted_status(failing),
                         failing, unsupported, expected_path):
                problems.append("%s: a run failing exactly its checks was refused" % row)
            for wrong, run_failing, run_unsupported, status in variants(expected, failing, unsupported):
                if judge(folder, *run_of(expected, run_failing, run_unsupported), status, failing, unsupported,
                         expected_path):
                    problems.append("%s: %s was accepted" % (row, wrong))
                else:
                    refused += 1
    if problems:
        for problem in problems:
            print("fault-table-controls.py: " + problem, file=sys.stderr)
        return 1
    print("fault table verdict: %d wrong runs refused, each row's right run accepted" % refused)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
