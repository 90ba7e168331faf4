#!/usr/bin/env python3
"""Writes docs/performance.md (to standard output) from the results of scripts/bench.sh:
Google Benchmark JSON files (medians of the repetitions) and rd-measure's program.json."""
import argparse
import json
import os
import platform
import subprocess
import sys

used = set()
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load_benchmarks(results):
    """{program: {run_name: entry}} with the median aggregate (or the single run) of each."""
    out, errors = {}, {}
    for name in sorted(os.listdir(results)):
        if not name.endswith(".json") or name == "program.json":
            continue
        program = name[:-5]
        try:
            with open(os.path.join(results, name)) as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        runs = {}
        for b in data.get("benchmarks", []):
            run = normal_name(b.get("run_name", b["name"]))
            if b.get("error_occurred"):
                errors.setdefault(program, {})[run] = b.get("error_message", "error")
                continue
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            if b.get("run_type") == "aggregate" or run not in runs:
                runs[run] = b
        out[program] = runs
    return out, errors


def normal_name(name):
    """BM_X/100/min_time:1.000/real_time -> BM_X/100: the options Google Benchmark adds are dropped."""
    parts = [p for p in name.split("/") if ":" not in p and p not in ("real_time", "manual_time", "process_time")]
    return "/".join(parts)


def ns(entry):
    return entry["real_time"] * UNIT_NS.get(entry.get("time_unit", "ns"), 1.0)


def fmt_time(value_ns):
    if value_ns is None:
        return "–"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if abs(value_ns) >= scale:
            return f"{value_ns / scale:.3g} {unit}"
    return f"{value_ns:.3g} ns"


def ratio(a, b):
    if a is None or b is None or b == 0:
        return "–"
    return f"{a / b:.2f}×"


class Report:
    def __init__(self, benches, errors, program):
        self.benches, self.errors, self.program = benches, errors, program
        self.lines = []

    def get(self, program, run):
        used.add(run)
        entry = self.benches.get(program, {}).get(run)
        return ns(entry) if entry else None

    def cpu(self, program, run):
        """The run's CPU time on the benchmark's thread, in ns."""
        entry = self.benches.get(program, {}).get(run)
        return entry["cpu_time"] * UNIT_NS.get(entry.get("time_unit", "ns"), 1.0) if entry else None

    def counter(self, program, run, name):
        entry = self.benches.get(program, {}).get(run)
        return entry.get(name) if entry else None

    def why_missing(self, program, run):
        if program in self.errors and run in self.errors[program]:
            return self.errors[program][run]
        if program not in self.benches:
            return f"{program} did not run"
        return f"{run} not in {program}'s results"

    def row(self, what, value, floor, floor_name, program=None, run=None, note=""):
        if value is None:
            reason = self.why_missing(program, run) if program else "not measured"
            self.lines.append(f"| {what} | not measured: {reason} | {floor_name} | {fmt_time(floor)} | – | {note} |")
            return
        self.lines.append(
            f"| {what} | {fmt_time(value)} | {floor_name} | {fmt_time(floor)} | {ratio(value, floor)} | {note} |")


def machine():
    cpu = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    mem = ""
    try:
        with open("/proc/meminfo") as f:
            kb = int(f.readline().split()[1])
            mem = f", {kb / 1048576:.0f} GiB RAM"
    except (OSError, ValueError, IndexError):
        pass
    return f"{os.cpu_count()} CPUs (nproc {len(os.sched_getaffinity(0))}), {cpu}{mem}, {platform.system()} {platform.release()}"


def flood_beside(program):
    """The flood of both builds from rd-measure's record, side by side, and what the Windows one showed."""
    windows, linux = program.get("flood_windows"), program.get("flood") or {}
    if not windows:
        return []
    out = ["", f"### Flood, both builds in the same run: {windows.get('rate', '?')} chat datagrams a second for "
           f"{windows.get('seconds', '?')} s", ""]
    if windows.get("error"):
        return out + [f"The Windows build's flood was not measured: {windows['error']}."]

    def ms(record, key):
        value = record.get(key)
        return f"{value:.1f} ms" if isinstance(value, (int, float)) and value >= 0 else "–"

    def mib(record, key):
        value = record.get(key)
        return f"{value:.1f} MiB" if isinstance(value, (int, float)) and value >= 0 else "–"

    out += ["| During the flood and 3 s after it | Windows build under Wine | Linux build |", "|---|---|---|"]
    for what, key in (("UI thread late (ping round trip), median", "during_median_ms"),
                      ("99th percentile", "during_p99_ms"), ("worst", "during_max_ms")):
        out.append(f"| {what} | {ms(windows, key)} | {ms(linux, key)} |")
    out.append(f"| pings unanswered within 10 s | {windows.get('unanswered', '–')} | {linux.get('unanswered', '–')} |")
    for what, key in (("memory (RSS) before", "rss_before_mib"), ("at the peak", "rss_peak_mib"),
                      ("after", "rss_after_mib")):
        out.append(f"| {what} | {mib(windows, key)} | {mib(linux, key)} |")
    def ended(record):
        return "–" if "ended" not in record else ("yes" if record["ended"] else "no")

    out.append(f"| ended normally at the close button afterwards | {ended(windows)} | {ended(linux)} |")
    out += ["", "The Windows build's run, as rd-measure reported it:", ""]
    out += [f"- {line}" for line in windows.get("lines", [])]
    return out


def load():
    """The load average when the report is written: the machine may be shared with other work."""
    try:
        with open("/proc/loadavg") as f:
            one, five, fifteen = f.read().split()[:3]
    except (OSError, ValueError):
        return "not known."
    return (f"load average {one} / {five} / {fifteen} (1 / 5 / 15 minutes) when this report was written; "
            "the machine is shared with other builds and test runs, so every figure carries their noise.")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--results", required=True)
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--command", default="./run bench")
    ap.add_argument("--soak", default="")
    ap.add_argument("--notes", default="")
    a = ap.parse_args()

    benches, errors = load_benchmarks(a.results)
    program = {}
    try:
        with open(os.path.join(a.results, "program.json")) as f:
            program = json.load(f)
    except (OSError, ValueError):
        pass
    r = Report(benches, errors, program)
    L = r.lines
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
    date = subprocess.run(["date", "-u", "+%Y-%m-%d %H:%M UTC"], capture_output=True, text=True).stdout.strip()

    L += ["# Performance", "",
          "Every figure is measured beside a floor: the least that the same work costs on the same machine",
          "in the same run, done with bare means (a bare client, a bare socket, a bare widget). The ratio",
          "column is figure ÷ floor, so it carries over between machines where the raw figures do not.",
          "", f"- Produced by: `{a.command}` (scripts/bench.sh) at commit {commit}, {date}.",
          f"- Machine: {machine()}.",
          f"- Load: {load()}",
          f"- Benchmarks: Google Benchmark, `--benchmark_repetitions={a.repetitions}`; each figure is the median",
          "  of those repetitions (each repetition itself an average over its iterations).",
          "- Whole-program figures: the real `remote-diagnostic` under Xvfb, in a private network and mount",
          "  namespace with zt-standin and vci-standin (bench/program/, `rd-measure`); medians of "
          f"{program.get('repetitions', a.repetitions)} runs where a row says so.", ""]

    L += ["## Network operations against zt-standin (bench_vpn)", "",
          "| Operation | Median | Floor | Floor median | Ratio | Note |", "|---|---|---|---|---|---|"]
    floor = r.get("bench_vpn", "BM_Floor_CurlGet")
    curl = r.get("bench_vpn", "BM_CurlProcess")
    for run, what in (("BM_GetNodeStatus", "getNodeStatus"), ("BM_ListNetworks", "listNetworks"),
                      ("BM_JoinNetwork", "joinNetwork"), ("BM_NetworkStatus", "networkStatus"),
                      ("BM_LeaveNetwork", "leaveNetwork")):
        v = r.get("bench_vpn", run)
        r.row(what, v, floor, "bare libcurl GET, new connection", "bench_vpn", run,
              f"{ratio(v, curl)} of a curl process per call" if v and curl else "")
    r.row("curl process per call", curl, floor, "bare libcurl GET, new connection", "bench_vpn", "BM_CurlProcess")
    for case, what in (("LongStatusLine", "a status line of 60,000 bytes"), ("EndlessHeaders", "header lines without end"),
                       ("EndlessHeaderLine", "one header line without end")):
        run = f"BM_RdiagStatusPeak/{case}"
        r.get("bench_vpn", run)
        peak = r.counter("bench_vpn", run, "peak_MiB")
        L.append(f"| rdiag status memory peak, {what} | "
                 + (f"{peak:.1f} MiB" if peak is not None else f"not measured: {r.why_missing('bench_vpn', run)}")
                 + " | – | – | – | the head bound ends the call, not the deadline |")

    L += ["", "## Discovery, connect and chat", "",
          "| Measure | Median | Floor | Floor median | Ratio | Note |", "|---|---|---|---|---|---|"]
    d = r.get("bench_discovery", "DiscoveryCall")
    dfloor = r.get("bench_discovery", "BareRoundTrip")
    r.row("one discovery call, interface answering at once", d, dfloor,
          "bare request/reply on sockets, then listening on for the same 250 ms settle time",
          "bench_discovery", "DiscoveryCall",
          "the call ends 250 ms after the reply (other interfaces are heard), not after the 2 s collection")
    r.row("CPU of one discovery call on its thread", r.cpu("bench_discovery", "DiscoveryCall"),
          r.cpu("bench_discovery", "BareRoundTrip"), "the bare exchange's CPU on its thread", "bench_discovery",
          "DiscoveryCall", "what the call does beside waiting: its sockets, their arrival stamps, the reads")
    c = r.get("bench_session", "BM_ConnectToChatStart")
    cfloor = None
    if floor is not None and dfloor is not None:
        cfloor = 5 * floor + dfloor
    r.row("connect to chat ready, beyond the 1 s poll tick", c, cfloor,
          "5 bare GETs + 1 bare discovery exchange with its 250 ms settle", "bench_session", "BM_ConnectToChatStart",
          "service OK at once, interface answering at once; the floor's parts run back to back, the connect after "
          "an idle second")
    rt = r.get("bench_chat", "BM_TransportRoundTrip")
    rtf = r.get("bench_chat", "BM_BareThreadedUdpPingPong")
    rt1 = r.get("bench_chat", "BM_BareUdpPingPong")
    r.row("chat round trip, vci-standin echoing", rt, rtf,
          "bare UDP ping-pong with vci-standin, with the same thread hand-offs (an eventfd to a thread polling it and "
          "the socket, a condition variable back)", "bench_chat", "BM_TransportRoundTrip",
          f"the bare ping-pong on one thread, no hand-off: {fmt_time(rt1)} ({ratio(rt, rt1)})" if rt1 else "")
    fl = r.get("bench_chat", "BM_FlushSendQueue")
    flf = r.get("bench_chat", "BM_BareSendtoLoop")
    r.row("flushing 10,000 queued datagrams", fl, flf, "bare sendto loop, same socket", "bench_chat",
          "BM_FlushSendQueue")

    L += ["", "## Session log (shown widgets: bench_toolkit beside bench_program_floor)", "",
          "| Measure | Median | Floor | Floor median | Ratio | Note |", "|---|---|---|---|---|---|"]
    for line, what in (("100", "shown session-log append at line 100"),
                       ("100000", "shown session-log append at line 100,000")):
        run = "BM_RichEditAppendAtLine/" + line
        r.row(what, r.get("bench_toolkit", run), r.get("bench_program_floor", "BM_BarePlainTextAppend/" + line),
              "bare Qt QPlainTextEdit appendHtml of a coloured line", "bench_toolkit", run,
              "the program's append: text, colour, paragraph format, scroll, selection reset")
    grow = r.counter("bench_program_floor", "BM_LogMemory_ProgramLogBox", "rss_growth_mib")
    grow_floor = r.counter("bench_program_floor", "BM_LogMemory_BarePlainText", "rss_growth_mib")
    if grow is not None:
        L.append(f"| memory that 100,000 log lines add to the log box | {grow:.1f} MiB | bare QPlainTextEdit, "
                 f"100,000 coloured lines | {grow_floor if grow_floor is not None else float('nan'):.1f} MiB | "
                 f"{ratio(grow, grow_floor)} | RSS growth, each measured in a process that does nothing else |")
    else:
        L.append("| memory that 100,000 log lines add to the log box | not measured | – | – | – | |")

    L += ["", "## The whole program (rd-measure)", ""]
    rows = program.get("rows", {})
    if not rows:
        L.append("Not measured in this run: " + program.get("error", "rd-measure did not run (needs root, Xvfb and the "
                                                          "namespaces)") + ".")
    else:
        L += ["| Measure | Program | Floor | Floor figure | Ratio | Note |", "|---|---|---|---|---|---|"]
        for row in rows:
            value, fl_value, unit = row.get("value"), row.get("floor"), row.get("unit", "")

            def show(x):
                if x is None:
                    return "–"
                if unit == "ms":
                    return f"{x:.1f} ms"
                if unit == "MiB":
                    return f"{x:.1f} MiB"
                if unit == "%":
                    return f"{x:.2f} % of one CPU"
                return f"{x:g} {unit}".strip()

            rat = ratio(value, fl_value) if fl_value else "–"
            L.append(f"| {row['what']} | {show(value)} | {row.get('floor_name', '–')} | {show(fl_value)} | {rat} | "
                     f"{row.get('note', '')} |")
    idle = next((row for row in rows if row.get("what", "").startswith("memory (RSS) at idle")), None)
    if idle and grow is not None:
        L += ["", f"Memory after 100,000 session-log lines: the program cannot be driven to write 100,000 lines "
              f"through its window in a measurement (each line is a step of a connect), so the figure is composed: "
              f"{idle['value']:.1f} MiB at idle + {grow:.1f} MiB that 100,000 lines add to the same log box "
              f"(bench_program_floor) = **{idle['value'] + grow:.1f} MiB**; the floor composed the same way from "
              f"bare-qt-window and a bare QPlainTextEdit is {idle['floor'] + (grow_floor or 0):.1f} MiB."]
    flood = program.get("flood")
    if flood:
        L += ["", "### Flood: vci-standin sends "
              f"{flood.get('rate', '?')} chat datagrams a second for {flood.get('seconds', '?')} s", ""]
        for line in flood.get("lines", []):
            L.append(f"- {line}")
    L += ["", "## The Windows build under Wine (scripts/bench-windows.sh)", ""]
    windows = {}
    try:
        with open(os.path.join(a.results, "windows.json")) as f:
            windows = json.load(f)
    except (OSError, ValueError):
        pass
    if not windows.get("rows"):
        L.append("Not measured in this run: " + windows.get("error", "no Windows build (./run build --preset windows)")
                 + ".")
    else:
        L += [f"Wine is not Windows: these are figures of {windows.get('wine', 'Wine')} on this machine, on Xvfb "
              "without a window manager, beside the Linux build's from the same run. They show the Windows "
              "build working at a sane cost, not what a Windows PC measures.", "",
              "| Measure | Windows build under Wine | Linux build, same run | Note |", "|---|---|---|---|"]
        linux_rows = {row.get("what", ""): row for row in rows}

        def linux(prefix):
            for what, row in linux_rows.items():
                if what.startswith(prefix):
                    return row.get("value")
            return None

        def append_us(line):
            value_ns = r.get("bench_toolkit", "BM_RichEditAppendAtLine/" + line)
            return value_ns / 1000.0 if value_ns is not None else None

        pairs = {"start to first window": linux("start to first window"),
                 "memory (RSS) at idle": linux("memory (RSS) at idle"),
                 "shown session-log append at line 100": append_us("100"),
                 "shown session-log append at line 5,000": append_us("100000")}
        for row in windows["rows"]:
            unit = row.get("unit", "")
            other = next((v for k, v in pairs.items() if row["what"].startswith(k)), None)

            def show(x):
                if x is None:
                    return "–"
                return f"{x:.1f} {'µs' if unit == 'us' else unit}"

            note = row.get("note", "")
            if row.get("floor"):
                note += (f"; floor: {row.get('floor_name', 'floor')} {show(row['floor'])}, "
                         f"ratio {ratio(row.get('value'), row['floor'])}")
            if other and row["what"].startswith("start to first window"):
                note += f"; {ratio(row.get('value'), other)} the Linux build's"
            if row["what"].startswith("shown session-log append at line 5,000"):
                note += "; the Linux figure is at line 100,000"
            L.append(f"| {row['what']} | {show(row.get('value'))} | {show(other)} | {note} |")
    L += flood_beside(program)
    others = []
    shown_programs = {"bench_vpn", "bench_discovery", "bench_session", "bench_chat", "bench_toolkit",
                      "bench_program_floor"}
    for prog in sorted(benches):
        for run, entry in sorted(benches[prog].items()):
            if prog in shown_programs and run in used:
                continue
            others.append(f"| {prog} | {run} | {fmt_time(ns(entry))} |")
    if others:
        L += ["", "## Every other benchmark of the run (medians)", "", "| Program | Benchmark | Median |",
              "|---|---|---|"] + others
    if errors:
        L += ["", "Benchmarks that reported an error or skipped:", ""]
        for prog, runs in sorted(errors.items()):
            for run, message in sorted(runs.items()):
                L.append(f"- {prog} {run}: {message}")
    L += ["", "## Soak (`./run soak N`)", ""]
    soak = ""
    if a.soak and os.path.exists(a.soak):
        with open(a.soak) as f:
            soak = f.read().strip()
    L += [soak if soak else "No recorded soak run.", ""]
    if a.notes and os.path.exists(a.notes):
        with open(a.notes) as f:
            L += [f.read().rstrip(), ""]
    print("\n".join(L))


if __name__ == "__main__":
    sys.exit(main())
