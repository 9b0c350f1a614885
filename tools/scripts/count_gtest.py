#!/usr/bin/env python3
"""Counts passed, failed and skipped test cases from GoogleTest XML reports and a CTest JUnit
report.

Usage: count_gtest.py RESULTS_DIR CTEST_JUNIT. Prints "PASSED FAILED SKIPPED".

Every CTest entry writes one GoogleTest report named after the entry (RESULTS_DIR/ENTRY.xml; an
entry name with '/' in it, as a parameterised case has, puts its report in a sub-folder). Natively
an entry is one test case; under Wine it is a group of cases chosen by a filter, and the groups
of one executable never overlap, so each case is counted once. A CTest entry that failed while its
report shows no failing case (it crashed, hung, leaked at exit or wrote no report) adds one failed
case, so a broken executable is never counted as green. A case that skipped itself (GTEST_SKIP) or
is disabled counts as skipped.
"""
import os
import sys
import xml.etree.ElementTree as ET


def count_report(path):
    """Returns (passed, failed, skipped) of one GoogleTest report; None when it cannot be read."""
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError):
        return None
    passed = failed = skipped = 0
    for case in root.iter("testcase"):
        if case.find("failure") is not None or case.find("error") is not None:
            failed += 1
        elif (case.get("status", "run") != "run" or case.get("result") == "skipped" or
              case.find("skipped") is not None):
            skipped += 1
        else:
            passed += 1
    return passed, failed, skipped


def main():
    results_dir, junit = sys.argv[1], sys.argv[2]
    junit = os.path.abspath(junit)
    passed = failed = skipped = 0
    failing_reports = set()
    for folder, _, names in os.walk(results_dir):
        for name in names:
            path = os.path.join(folder, name)
            if not name.endswith(".xml") or os.path.abspath(path) == junit:
                continue
            counts = count_report(path)
            if counts is None:
                continue
            passed += counts[0]
            failed += counts[1]
            skipped += counts[2]
            if counts[1]:
                entry = os.path.relpath(path, results_dir)[:-4].replace(os.sep, "/")
                failing_reports.add(entry)
    try:
        ctest = ET.parse(junit).getroot()
        for case in ctest.iter("testcase"):
            name = case.get("name", "")
            broken = case.get("status") == "fail" or case.find("failure") is not None
            if broken and name not in failing_reports:
                failed += 1
    except (OSError, ET.ParseError):
        failed += 1
    print(passed, failed, skipped)


if __name__ == "__main__":
    main()
