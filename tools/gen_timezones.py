#!/usr/bin/env python3
"""Writes res/timezones.txt, the time-zone list of the clock page.

One section per Windows time zone, with the fields the Windows registry keeps
for it: the key name, "Display", "Std" and the 44-byte "TZI" rule record as
hex. The zones, their English display names and their IANA zones come from
CLDR's windowsZones.xml (the "001" territory of each zone; the display name is
the comment above it); the rules come from the POSIX TZ string on the last
line of the IANA zone's tzdata file.

Run by hand when the zone data changes, and commit the result; the build and
the program never read these sources:

    tools/gen_timezones.py [--cldr windowsZones.xml] [--zoneinfo DIR] [--out FILE]
"""

import argparse
import re
import struct
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

DEFAULT_CLDR = "/usr/share/unicode/cldr/common/supplemental/windowsZones.xml"
DEFAULT_ZONEINFO = "/usr/share/zoneinfo"
DEFAULT_OUT = Path(__file__).resolve().parent.parent / "res" / "timezones.txt"

# The program compiles the file in by including it inside a raw string literal.
OPEN_LITERAL = 'R"tzdata('
CLOSE_LITERAL = ')tzdata"'


def read_windows_zones(path):
    """[(key, display, iana)] in file order, from the "001" entries."""
    parser = ET.XMLParser(target=ET.TreeBuilder(insert_comments=True))
    root = ET.parse(path, parser=parser).getroot()
    zones = []
    for table in root.iter("mapTimezones"):
        comment = None
        for node in table:
            if node.tag is ET.Comment:
                comment = node.text.strip()
            elif node.tag == "mapZone" and node.get("territory") == "001":
                if not comment or not comment.startswith("("):
                    raise SystemExit(f"{node.get('other')}: no display name comment")
                zones.append((node.get("other"), comment, node.get("type").split()[0]))
    return zones


def posix_footer(zoneinfo, iana):
    data = (Path(zoneinfo) / iana).read_bytes()
    if not data.startswith(b"TZif"):
        raise SystemExit(f"{iana}: not a TZif file")
    lines = data.rstrip(b"\n").split(b"\n")
    return lines[-1].decode("ascii")


class PosixTz:
    """The parts of a POSIX TZ string: offsets are seconds west of UTC."""

    def __init__(self, text):
        self.text = text
        self.pos = 0
        self.std_name = self._name()
        self.std_offset = self._offset()
        self.dst_name = None
        self.dst_offset = None
        self.start = self.end = None
        if self.pos < len(text):
            self.dst_name = self._name()
            self.dst_offset = self.std_offset - 3600
            if self.pos < len(text) and text[self.pos] != ",":
                self.dst_offset = self._offset()
            if self.pos < len(text):
                self._expect(",")
                self.start = self._rule()
                self._expect(",")
                self.end = self._rule()
            else:
                # POSIX leaves the default rule to the implementation; glibc's.
                self.start = (3, 2, 0, 7200)
                self.end = (11, 1, 0, 7200)
        if self.pos != len(text):
            self._fail("trailing text")

    def _fail(self, why):
        raise SystemExit(f"TZ string {self.text!r}: {why} at {self.pos}")

    def _expect(self, ch):
        if self.text[self.pos:self.pos + 1] != ch:
            self._fail(f"expected {ch!r}")
        self.pos += 1

    def _name(self):
        if self.text.startswith("<", self.pos):
            end = self.text.find(">", self.pos)
            if end < 0:
                self._fail("unclosed name")
            name = self.text[self.pos + 1:end]
            self.pos = end + 1
            return name
        m = re.compile(r"[A-Za-z]{3,}").match(self.text, self.pos)
        if not m:
            self._fail("bad name")
        self.pos = m.end()
        return m.group(0)

    def _time(self):
        m = re.compile(r"([+-]?)(\d{1,3})(?::(\d{1,2}))?(?::(\d{1,2}))?").match(self.text, self.pos)
        if not m:
            self._fail("bad time")
        self.pos = m.end()
        secs = int(m.group(2)) * 3600 + int(m.group(3) or 0) * 60 + int(m.group(4) or 0)
        return -secs if m.group(1) == "-" else secs

    def _offset(self):
        return self._time()

    def _rule(self):
        m = re.compile(r"M(\d{1,2})\.(\d)\.(\d)").match(self.text, self.pos)
        if not m:
            self._fail("only Mm.w.d rules can be written as a Windows rule")
        self.pos = m.end()
        time = 7200
        if self.text.startswith("/", self.pos):
            self.pos += 1
            time = self._time()
        return (int(m.group(1)), int(m.group(2)), int(m.group(3)), time)


def systemtime(rule, zone, warnings):
    """The 16-byte SYSTEMTIME of a Mm.w.d/time rule (year 0: every year)."""
    month, week, weekday, secs = rule
    millis = 0
    if secs == 24 * 3600:
        # Midnight at the end of the day: the last moment of that day keeps
        # the day itself exact.
        secs, millis = 24 * 3600 - 1, 999
    elif secs < 0 or secs >= 24 * 3600:
        # Whole days before or after: the neighbouring weekday of the same
        # week (off by a week in the years where that crosses a month edge).
        days = secs // 86400
        secs -= days * 86400
        weekday = (weekday + days) % 7
        warnings.append(f"{zone}: rule {rule} moved to weekday {weekday}")
    return struct.pack("<8H", 0, month, weekday, week, secs // 3600, secs // 60 % 60, secs % 60, millis)


def tzi_record(tz, zone, warnings):
    """Bias, StandardBias, DaylightBias (minutes, UTC = local + bias), then
    StandardDate (end of daylight-saving time) and DaylightDate (its start)."""
    if tz.std_offset % 60 or (tz.dst_offset or 0) % 60:
        raise SystemExit(f"{zone}: offset with seconds")
    std_off, dst_off, start, end = tz.std_offset, tz.dst_offset, tz.start, tz.end
    if dst_off is not None and dst_off > std_off:
        # Daylight time behind standard time (Irish style): swap so that the
        # record's standard time is the earlier one and its shift is forward.
        std_off, dst_off, start, end = dst_off, std_off, end, start
        warnings.append(f"{zone}: negative daylight-saving time swapped")
    bias = std_off // 60
    if dst_off is None:
        return struct.pack("<3i", bias, 0, 0) + bytes(32)
    daylight_bias = (dst_off - std_off) // 60
    return (struct.pack("<3i", bias, 0, daylight_bias)
            + systemtime(end, zone, warnings) + systemtime(start, zone, warnings))


def display_offset(display):
    """Minutes east of UTC from the display's "(UTC+hh:mm)" prefix; 0 for "(UTC)"."""
    m = re.match(r"\(UTC(?:([+-])(\d\d):(\d\d))?\)", display)
    if not m:
        return None
    if not m.group(1):
        return 0
    minutes = int(m.group(2)) * 60 + int(m.group(3))
    return -minutes if m.group(1) == "-" else minutes


def offset_prefix(minutes_east):
    if minutes_east == 0:
        return "(UTC)"
    sign = "-" if minutes_east < 0 else "+"
    m = abs(minutes_east)
    return f"(UTC{sign}{m // 60:02d}:{m % 60:02d})"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cldr", default=DEFAULT_CLDR)
    ap.add_argument("--zoneinfo", default=DEFAULT_ZONEINFO)
    ap.add_argument("--out", default=str(DEFAULT_OUT))
    args = ap.parse_args()

    tzdata_version = ""
    version_file = Path(args.zoneinfo) / "tzdata.zi"
    if version_file.exists():
        first = version_file.read_text(encoding="ascii").splitlines()[0]
        tzdata_version = first.split()[-1] if first.startswith("# version") else ""

    warnings = []
    out = [
        OPEN_LITERAL,
        "; The time zones offered by the clock page, one section per zone with the",
        "; values the Windows registry keeps for it (TZI: Bias, StandardBias,",
        "; DaylightBias, StandardDate, DaylightDate; 44 bytes little-endian, as hex).",
        f"; Written by tools/gen_timezones.py from CLDR windowsZones.xml and tzdata {tzdata_version}.",
        "; Do not edit; run the tool again.",
    ]
    for key, display, iana in read_windows_zones(args.cldr):
        footer = posix_footer(args.zoneinfo, iana)
        record = tzi_record(PosixTz(footer), key, warnings)
        assert len(record) == 44
        bias = struct.unpack_from("<i", record)[0]
        shown = display_offset(display)
        if shown is None:
            raise SystemExit(f"{key}: display {display!r} has no (UTC...) offset")
        if shown != -bias:
            # The CLDR names can be older than tzdata; the offset shown must be
            # the one the rules give, as the device gets DIFF from the rules.
            fixed = offset_prefix(-bias) + display[display.index(")") + 1:]
            warnings.append(f"{key}: {display!r} shown as {fixed!r} ({iana} is {footer})")
            display = fixed
        if len(display.encode("utf-8")) > 64:
            warnings.append(f"{key}: display longer than the device keeps")
        out += ["", f"[{key}]", f"Display={display}", f"Std={key}", f"TZI={record.hex()}"]
    out.append(CLOSE_LITERAL)
    if any(CLOSE_LITERAL in line for line in out[1:-1]):
        raise SystemExit("a zone text would end the compiled-in literal")

    Path(args.out).write_text("\n".join(out) + "\n", encoding="utf-8")
    for w in warnings:
        print("warning:", w, file=sys.stderr)
    print(f"wrote {args.out}", file=sys.stderr)


if __name__ == "__main__":
    main()
