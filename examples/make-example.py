#!/usr/bin/env python3
"""Writes example-firmware.hex, the bundled example firmware for trying firmware-update.

Its content is made up: a 32-byte header (a name and a build number), then 3 KB of
pseudo-random "code" and, at 0x3800, a 256-byte table. It is written the way most toolchains
write their HEX files: a type 04 record first, 16-byte data records, an end-of-file record,
CR LF line ends. Run it again after a change and commit both files.
"""
import pathlib


def record(kind, address, data=b""):
    fields = bytes([len(data), address >> 8 & 0xFF, address & 0xFF, kind]) + bytes(data)
    checksum = -sum(fields) & 0xFF
    return ":" + (fields + bytes([checksum])).hex().upper()


def pseudo_random(count, seed):
    # A fixed linear congruential sequence, so that the file never changes between runs.
    out = bytearray()
    for _ in range(count):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(seed >> 16 & 0xFF)
    return bytes(out)


def blocks():
    header = b"EXAMPLE FIRMWARE".ljust(28, b"\0") + (1042).to_bytes(4, "little")
    yield 0x0000, header + pseudo_random(3 * 1024, seed=415)
    yield 0x3800, bytes(range(256))


def main():
    lines = [record(0x04, 0, b"\x00\x00")]
    for start, data in blocks():
        for offset in range(0, len(data), 16):
            lines.append(record(0x00, start + offset, data[offset:offset + 16]))
    lines.append(record(0x01, 0))
    out = pathlib.Path(__file__).with_name("example-firmware.hex")
    out.write_bytes(("\r\n".join(lines) + "\r\n").encode("ascii"))


if __name__ == "__main__":
    main()
