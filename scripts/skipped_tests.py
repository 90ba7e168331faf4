#!/usr/bin/env python3
"""The skipped tests of one ctest run, each with its reason, one per line: "NAME: REASON".

    skipped_tests.py CTEST_OUTPUT LAST_TEST_LOG

CTEST_OUTPUT is what ctest printed (its list "The following tests did not run"); LAST_TEST_LOG is
the run's Testing/Temporary/LastTest.log, which holds every test's output. The reason of a
GoogleTest program is its "rd-skip: Suite.Case: reason" lines (tests/support/skip_reporting_main.cpp);
of a script, its last line that speaks of a skip, else its last line. A test that passed with some
cases skipped is listed as well, with how many of its cases were.
"""
import re
import sys

SKIP_LINE = re.compile(r"^rd-skip: (?P<case>[^:]+): (?P<reason>.*)$")
EVERY_CASE = "rd-skip: every case skipped"


def outputs(log_text):
    """Each test's name and output in LastTest.log."""
    found = {}
    pattern = re.compile(
        r"^\d+/\d+ Test: (?P<name>.+?)\n.*?^Output:\n-+\n(?P<output>.*?)^<end of output>",
        re.S | re.M,
    )
    for match in pattern.finditer(log_text):
        found[match.group("name")] = match.group("output")
    return found


def skipped_names(ctest_output):
    """The tests that ctest listed as skipped."""
    return re.findall(r"^\s*\d+ - (\S+) \(Skipped\)", ctest_output, re.M)


def case_reasons(output):
    """The (case, reason) pairs of a GoogleTest program's skip lines."""
    pairs = []
    for line in output.splitlines():
        match = SKIP_LINE.match(line.strip())
        if match and line.strip() != EVERY_CASE:
            pairs.append((match.group("case"), match.group("reason")))
    return pairs


def summarised(pairs):
    """One reason for many cases: the first, with how many share it and how many differ."""
    reasons = [reason for _, reason in pairs]
    first = reasons[0]
    same = reasons.count(first)
    text = f"{pairs[0][0]}: {first}" if len(pairs) == 1 else f"{first} ({same} of {len(pairs)} cases)"
    if same < len(pairs):
        others = sorted({reason for reason in reasons if reason != first})
        text += "; also: " + "; ".join(others)
    return text


def script_reason(output):
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    for line in reversed(lines):
        if "skip" in line.lower():
            return line
    return lines[-1] if lines else "(it printed nothing)"


def main():
    ctest_output = open(sys.argv[1], encoding="utf-8", errors="replace").read()
    try:
        log_text = open(sys.argv[2], encoding="utf-8", errors="replace").read()
    except OSError:
        log_text = ""
    logged = outputs(log_text)
    skipped = skipped_names(ctest_output)
    for name in skipped:
        output = logged.get(name, "")
        pairs = case_reasons(output)
        print(f"{name}: {summarised(pairs) if pairs else script_reason(output)}")
    for name, output in logged.items():
        if name in skipped:
            continue
        pairs = case_reasons(output)
        if pairs:
            print(f"{name} (passed; {len(pairs)} of its cases skipped): {summarised(pairs)}")


if __name__ == "__main__":
    main()
