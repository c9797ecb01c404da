#!/usr/bin/env python3
"""Turn an 8x16 PSF console font into the code page 437 glyph table.

Usage:
  python3 tools/gen_font.py /usr/share/consolefonts/Uni2-Terminus16.psf.gz \
      > common/font_data.cpp

The font must be 8 pixels wide, 16 high and carry a Unicode table. Each code
page 437 position takes the glyph the font maps to its Unicode character;
positions whose character the font lacks stay blank.
"""

import gzip
import os
import sys

PSF1_MAGIC = b"\x36\x04"
PSF1_MODE512 = 0x01
PSF1_MODEHASTAB = 0x02
PSF1_MODEHASSEQ = 0x04
PSF2_MAGIC = b"\x72\xb5\x4a\x86"
PSF2_HAS_UNICODE_TABLE = 0x01

# The graphic characters code page 437 shows at positions 0-31 and 127;
# Python's cp437 codec decodes these as control characters instead.
CP437_LOW = (
    "\u0000\u263a\u263b\u2665\u2666\u2663\u2660\u2022"
    "\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
    "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8"
    "\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
)
CP437_DEL = "\u2302"

LICENCE = """\
Terminus Font is licensed under the SIL Open Font License, Version 1.1.

Copyright (c) 2010 Dimitar Toshkov Zhekov,
with Reserved Font Name "Terminus Font".

To avoid name conflicts with other products named "Terminus", the
archive should be distributed as "Terminus Font", not "Terminus".

-----------------------------------------------------------
SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007
-----------------------------------------------------------

PREAMBLE
The goals of the Open Font License (OFL) are to stimulate worldwide
development of collaborative font projects, to support the font creation
efforts of academic and linguistic communities, and to provide a free and
open framework in which fonts may be shared and improved in partnership
with others.

The OFL allows the licensed fonts to be used, studied, modified and
redistributed freely as long as they are not sold by themselves. The
fonts, including any derivative works, can be bundled, embedded,
redistributed and/or sold with any software provided that any reserved
names are not used by derivative works. The fonts and derivatives,
however, cannot be released under any other type of license. The
requirement for fonts to remain under this license does not apply
to any document created using the fonts or their derivatives.

DEFINITIONS
"Font Software" refers to the set of files released by the Copyright
Holder(s) under this license and clearly marked as such. This may
include source files, build scripts and documentation.

"Reserved Font Name" refers to any names specified as such after the
copyright statement(s).

"Original Version" refers to the collection of Font Software components as
distributed by the Copyright Holder(s).

"Modified Version" refers to any derivative made by adding to, deleting,
or substituting -- in part or in whole -- any of the components of the
Original Version, by changing formats or by porting the Font Software to a
new environment.

"Author" refers to any designer, engineer, programmer, technical
writer or other person who contributed to the Font Software.

PERMISSION & CONDITIONS
Permission is hereby granted, free of charge, to any person obtaining
a copy of the Font Software, to use, study, copy, merge, embed, modify,
redistribute, and sell modified and unmodified copies of the Font
Software, subject to the following conditions:

1) Neither the Font Software nor any of its individual components,
in Original or Modified Versions, may be sold by itself.

2) Original or Modified Versions of the Font Software may be bundled,
redistributed and/or sold with any software, provided that each copy
contains the above copyright notice and this license. These can be
included either as stand-alone text files, human-readable headers or
in the appropriate machine-readable metadata fields within text or
binary files as long as those fields can be easily viewed by the user.

3) No Modified Version of the Font Software may use the Reserved Font
Name(s) unless explicit written permission is granted by the corresponding
Copyright Holder. This restriction only applies to the primary font name as
presented to the users.

4) The name(s) of the Copyright Holder(s) or the Author(s) of the Font
Software shall not be used to promote, endorse or advertise any
Modified Version, except to acknowledge the contribution(s) of the
Copyright Holder(s) and the Author(s) or with their explicit written
permission.

5) The Font Software, modified or unmodified, in part or in whole,
must be distributed entirely under this license, and must not be
distributed under any other license. The requirement for fonts to
remain under this license does not apply to any document created
using the Font Software.

TERMINATION
This license becomes null and void if any of the above conditions are
not met.

DISCLAIMER
THE FONT SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND,
EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO ANY WARRANTIES OF
MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT
OF COPYRIGHT, PATENT, TRADEMARK, OR OTHER RIGHT. IN NO EVENT SHALL THE
COPYRIGHT HOLDER BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY,
INCLUDING ANY GENERAL, SPECIAL, INDIRECT, INCIDENTAL, OR CONSEQUENTIAL
DAMAGES, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING
FROM, OUT OF THE USE OR INABILITY TO USE THE FONT SOFTWARE OR FROM
OTHER DEALINGS IN THE FONT SOFTWARE."""


def fail(message):
    sys.stderr.write("gen_font.py: %s\n" % message)
    sys.exit(2)


def read_psf1(path, data):
    mode, char_size = data[2], data[3]
    count = 512 if mode & PSF1_MODE512 else 256
    if char_size != 16:
        fail("%s: glyphs are 8x%d, need 8x16" % (path, char_size))
    if not mode & (PSF1_MODEHASTAB | PSF1_MODEHASSEQ):
        fail("%s: font has no Unicode table" % path)
    glyphs = [data[4 + i * 16 : 4 + (i + 1) * 16] for i in range(count)]
    # Each glyph's entry: 16-bit characters, then 0xFFFE-led sequences, then 0xFFFF.
    by_char = {}
    pos = 4 + count * 16
    for index in range(count):
        in_sequence = False
        while True:
            value = int.from_bytes(data[pos : pos + 2], "little")
            pos += 2
            if value == 0xFFFF:
                break
            if value == 0xFFFE:
                in_sequence = True
            elif not in_sequence:
                by_char.setdefault(chr(value), index)
    return glyphs, by_char


def read_psf2(path, data):
    fields = [int.from_bytes(data[4 + 4 * i : 8 + 4 * i], "little") for i in range(7)]
    _, header_size, flags, count, char_size, height, width = fields
    if width != 8 or height != 16 or char_size != 16:
        fail("%s: glyphs are %dx%d, need 8x16" % (path, width, height))
    if not flags & PSF2_HAS_UNICODE_TABLE:
        fail("%s: font has no Unicode table" % path)
    end = header_size + count * char_size
    glyphs = [data[header_size + i * char_size : header_size + (i + 1) * char_size]
              for i in range(count)]
    # Each glyph's entry: UTF-8 characters, then 0xFE-led sequences, then 0xFF.
    by_char = {}
    table = data[end:]
    pos = 0
    for index in range(count):
        stop = table.index(b"\xff", pos)
        entry = table[pos:stop]
        pos = stop + 1
        for ch in entry.split(b"\xfe")[0].decode("utf-8"):
            by_char.setdefault(ch, index)
    return glyphs, by_char


def read_font(path):
    """Returns (glyphs, Unicode character -> glyph index) of an 8x16 PSF font."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:2] == PSF1_MAGIC:
        return read_psf1(path, data)
    if data[:4] == PSF2_MAGIC:
        return read_psf2(path, data)
    fail("%s: not a PSF font" % path)


def cp437_char(code):
    if code < 32:
        return CP437_LOW[code]
    if code == 127:
        return CP437_DEL
    return bytes([code]).decode("cp437")


def describe(code, ch):
    if 32 <= code < 127:
        shown = "'\\\\'" if ch == "\\" else "'%s'" % ch
        return "0x%02X %s" % (code, shown)
    return "0x%02X U+%04X" % (code, ord(ch))


def main(argv):
    if len(argv) != 2:
        fail("usage: gen_font.py FONT.psf[.gz]")
    path = argv[1]
    glyphs, by_char = read_font(path)
    blank = bytes(16)

    out = []
    out.append("// 8x16 glyphs laid out as code page 437: one glyph per line, row 0 first,")
    out.append("// bit 7 the leftmost pixel. Positions the font has no glyph for are blank.")
    out.append("//")
    out.append("// Generated from the Terminus Font (%s, Debian package" % os.path.basename(path))
    out.append("// console-setup-linux) by, from the repository:")
    out.append("// python3 tools/gen_font.py /usr/share/consolefonts/%s > common/font_data.cpp" %
               os.path.basename(path))
    out.append("//")
    for line in LICENCE.split("\n"):
        out.append(("// " + line).rstrip())
    out.append("")
    out.append('#include "common/font.h"')
    out.append("")
    out.append("namespace quavis {")
    out.append("")
    out.append("// clang-format off")
    out.append("const unsigned char kFont8x16[256][16] = {")
    missing = []
    for code in range(256):
        ch = cp437_char(code)
        index = by_char.get(ch) if code != 0 else None
        glyph = glyphs[index] if index is not None else blank
        if index is None and code != 0:
            missing.append(code)
        row = ",".join("0x%02X" % b for b in glyph)
        out.append("  {%s},  // %s" % (row, describe(code, ch)))
    out.append("};")
    out.append("// clang-format on")
    out.append("")
    out.append("}  // namespace quavis")
    sys.stdout.write("\n".join(out) + "\n")
    if missing:
        sys.stderr.write("gen_font.py: blank: %s\n" % " ".join("0x%02X" % c for c in missing))


if __name__ == "__main__":
    main(sys.argv)
