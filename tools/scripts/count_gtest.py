#!/usr/bin/env python3
"""Counts passed and failed test cases from GoogleTest XML reports and a CTest JUnit report.

Prints "PASSED FAILED". A CTest test (one test executable) that failed while its GoogleTest
report shows no failing case (it crashed, hung, leaked at exit or wrote no report) adds one
failed case, so a broken executable is never counted as green.
"""
import os
import sys
import xml.etree.ElementTree as ET


def main():
    results_dir, junit = sys.argv[1], sys.argv[2]
    passed = failed = 0
    failing_reports = set()
    for name in os.listdir(results_dir):
        if not name.endswith(".xml") or name == os.path.basename(junit):
            continue
        executable = name[:-4]
        try:
            root = ET.parse(os.path.join(results_dir, name)).getroot()
        except ET.ParseError:
            continue
        for case in root.iter("testcase"):
            if case.get("status", "run") != "run" or case.get("result") == "skipped":
                continue
            if case.find("skipped") is not None:
                continue
            if case.find("failure") is not None or case.find("error") is not None:
                failed += 1
                failing_reports.add(executable)
            else:
                passed += 1
    try:
        ctest = ET.parse(junit).getroot()
        for case in ctest.iter("testcase"):
            name = case.get("name", "")
            broken = case.get("status") == "fail" or case.find("failure") is not None
            if broken and name not in failing_reports:
                failed += 1
    except (OSError, ET.ParseError):
        failed += 1
    print(passed, failed)


if __name__ == "__main__":
    main()
