#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets under corpus/<target>/.

Usage: tests/fuzz/make_seeds.py [TITLE_PICTURE_DATA.cpp] [--plate-tool PLATE_TOOL]

The seeds are small hand-made edge cases in the plate file format, the user.shp format, the
title's picture layout, the key bytes of the editing session target (see
editing_session_entry.cpp for the byte-to-key rule), the viewer session's folders and keys
(viewer_session_entry.cpp), pairs of plates for diff (plate_diff_entry.cpp) and texts for
assemble, plus the sample plates of samples/. With the generated title_picture_data.cpp of a
build, the title picture itself becomes a seed too; with a built plate-tool, the dumps of the
plate seeds in each of dump's forms become seeds of assemble.
"""
import os
import random
import re
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def w(v):
    return struct.pack('<H', v & 0xFFFF)


def header(kind, magic=b'KDR'):
    return magic + w(kind)


def line(x1, y1, x2, y2, colour, style=0):
    return bytes([0]) + w(x1) + w(y1) + w(x2) + w(y2) + bytes([colour, style])


def ellipse(cx, cy, rx, ry, colour, clip=(638, 544, 1, 20)):
    return bytes([1]) + w(cx) + w(cy) + w(rx) + w(ry) + b''.join(w(c) for c in clip) + bytes([colour])


def symbol(x, y, index, colour):
    return bytes([2]) + w(x) + w(y) + w(index) + bytes([colour])


def fill(x, y, colour):
    return bytes([3]) + w(x) + w(y) + bytes([colour])


def text(x, y, page, colour, chars, count=None):
    if isinstance(chars, str):
        chars = chars.encode('latin-1')
    return bytes([4]) + w(x) + w(y) + w(len(chars) if count is None else count) + w(page) + bytes([colour]) + chars


END = b'\xff'


def plate_seeds():
    s = {}
    s['empty_sid_star.kdr'] = header(0) + END
    s['header_only.kdr'] = header(0)
    s['magic_only.kdr'] = b'KDR'
    s['no_magic.kdr'] = header(0, b'KDX') + END
    s['every_record.kdr'] = (header(0) + line(10, 30, 600, 500, 4) + ellipse(320, 300, 100, 60, 2) +
                            symbol(200, 200, 16, 12) + fill(320, 300, 14) +
                            b''.join(text(4, 547 + 9 * p, p, 10, 'PAGE %d' % p) for p in range(6)) +
                            text(4, 600, 1, 3, '', count=0) + text(4, 30, 0, 9, '~\x7f\x80\xff') + END)
    s['cut_line.kdr'] = header(1) + fill(50, 50, 3) + line(1, 2, 3, 4, 5)[:7]
    s['cut_text.kdr'] = header(0) + text(4, 547, 1, 10, 'AB', count=300) + END
    s['after_end.kdr'] = header(2) + line(5, 25, 400, 25, 7) + END + line(0, 0, 639, 749, 1) + b'junk'
    s['no_end_byte.kdr'] = header(1) + line(5, 25, 400, 25, 7) + fill(10, 30, 2)
    s['unknown_type.kdr'] = header(0) + fill(100, 100, 5) + b'\x07' + fill(1, 1, 1) + END
    s['kind_7.kdr'] = header(7) + line(0, 0, 639, 818, 15) + END
    s['kind_65535.kdr'] = header(65535) + text(0, 0, 0, 1, 'X') + END
    s['big_ellipses.kdr'] = (header(2) + ellipse(320, 240, 65535, 65535, 3) + ellipse(0, 0, 46341, 3, 4) +
                             ellipse(65535, 65535, 40000, 40000, 5, (65535, 65535, 0, 0)) +
                             ellipse(320, 240, 0, 0, 6) + ellipse(10, 10, 300, 1, 7, (0, 0, 639, 749)) + END)
    s['edge_fills.kdr'] = (header(1) + fill(0, 100, 2) + fill(639, 100, 3) + fill(100, 0, 4) + fill(100, 818, 5) +
                           fill(640, 10, 6) + fill(10, 819, 7) + fill(65535, 65535, 8) + END)
    s['wrapping_lines.kdr'] = (header(0) + line(600, 100, 65535, 100, 2) + line(0, 0, 65535, 65535, 3, 1) +
                               line(320, 819, 320, 0, 4, 7) + line(32768, 32768, 0, 0, 5) + END)
    # Steep sound lines of 4 and 7 rows a column, drawn a column at a time.
    s['steep_lines.kdr'] = header(1) + line(100, 100, 110, 140, 4) + line(200, 100, 210, 170, 5) + END
    s['damaged_symbols.kdr'] = (header(0) + symbol(0, 0, 24, 1) + symbol(639, 749, 48, 2) + symbol(100, 100, 49, 3) +
                                symbol(120, 100, 65535, 4) + symbol(65535, 65535, 3, 5) + symbol(300, 818, 4, 0x1C) + END)
    full = header(0) + fill(700, 800, 3) * 2000
    s['exactly_12006.kdr'] = full + END
    s['longer_12007.kdr'] = full + END + b'\x00'
    s['pages.kdr'] = header(0) + b''.join(text(4 + 60 * p, 547 + 9 * p, p, p + 8, 'TEXT') for p in range(1, 6)) + END
    samples = os.path.join(ROOT, 'samples')
    if os.path.isdir(samples):
        for name in sorted(os.listdir(samples)):
            if name.upper().endswith('.KDR'):
                with open(os.path.join(samples, name), 'rb') as f:
                    s['sample_' + name.lower()] = f.read()
    return s


def bitmap(seed):
    return bytes((seed * 37 + k * 11 + 0x5A) & 0xFF for k in range(18))


def symbol_seeds():
    s = {}
    s['count_0.shp'] = b'KDR\x00'
    s['count_3.shp'] = b'KDR\x03' + b''.join(bitmap(i) for i in range(3))
    s['count_25_full.shp'] = b'KDR\x19' + b''.join(bitmap(i) for i in range(25))
    s['count_200.shp'] = b'KDR\xc8' + b''.join(bitmap(i) for i in range(30))
    s['count_2_one_bitmap.shp'] = b'KDR\x02' + bitmap(9)
    s['short.shp'] = b'KD'
    s['no_magic.shp'] = b'KDX\x05' + bitmap(1) * 5
    s['all_ink.shp'] = b'KDR\x19' + b'\xff' * (25 * 18)
    s['longer_than_read.shp'] = b'KDR\x19' + bytes(range(256)) * 2
    return s


def lzw_encode(pixels, min_code_size):
    """The GIF LZW coding of the title's layout: clear code first, a clear code when the table
    is full, the end code last; codes packed least-significant bit first."""
    clear = 1 << min_code_size
    end = clear + 1
    out, acc, nbits = bytearray(), 0, 0

    def emit(code, width):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def reset():
        return {(i,): i for i in range(clear)}, clear + 2, min_code_size + 1

    table, nxt, width = reset()
    emit(clear, width)
    if pixels:
        cur = (pixels[0],)
        for p in pixels[1:]:
            cand = cur + (p,)
            if cand in table:
                cur = cand
                continue
            emit(table[cur], width)
            if nxt < 4096:
                table[cand] = nxt
                nxt += 1
                if nxt > (1 << width) and width < 12:
                    width += 1
            else:
                emit(clear, width)
                table, nxt, width = reset()
            cur = (p,)
        emit(table[cur], width)
    emit(end, width)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def title_layout(width, height, min_code_size, codes, table_bits=3):
    h = bytearray(b'GIF87a') + w(640) + w(480) + bytes([0x80 | table_bits, 0, 0]) + bytes(48)
    h += b'\x2c' + w(0) + w(0) + w(width) + w(height) + b'\x00' + bytes([min_code_size])
    return bytes(h) + codes


def title_seeds(picture_data):
    s = {}
    rows = [p % 16 for p in range(640)] * 2
    s['two_rows.gif'] = title_layout(640, 2, 4, lzw_encode(rows, 4))
    runs = [5] * 4000 + [9] * 1000
    s['long_runs_kwkwk.gif'] = title_layout(100, 50, 4, lzw_encode(runs, 4))
    noise = [(i * 7919 + (i >> 3) * 31) % 16 for i in range(20000)]
    s['table_full_clear.gif'] = title_layout(640, 32, 4, lzw_encode(noise, 4))
    s['code_size_2.gif'] = title_layout(8, 8, 2, lzw_encode([i % 4 for i in range(64)], 2), table_bits=1)
    s['code_size_8.gif'] = title_layout(64, 4, 8, lzw_encode([i % 256 for i in range(256)], 8), table_bits=7)
    s['header_only.gif'] = title_layout(640, 480, 4, b'')
    s['end_code_only.gif'] = title_layout(640, 480, 4, bytes([0x11]))
    s['first_code_past_table.gif'] = title_layout(640, 480, 4, bytes([0x10, 0xFF, 0xFF, 0xFF, 0xFF]))
    s['round_trip_noise.bin'] = bytes([6, 0x3F, 0x00]) + bytes((i * 131) & 0xFF for i in range(3000))
    s['round_trip_width_1.bin'] = bytes([2, 0x00, 0x00]) + bytes(i & 3 for i in range(500))
    s['round_trip_no_pixels.bin'] = bytes([4, 0x00, 0x00])
    # 256 colours of noise 640 wide: the encoder's table reaches 4,096 entries near pixel 3,950
    # and clears; a thousand pixels more go on after the clear.
    noise256 = random.Random(11)
    s['round_trip_full_table.bin'] = bytes([6, 0x7F, 0x02]) + bytes(noise256.randrange(256) for _ in range(5000))
    if picture_data:
        with open(picture_data) as f:
            values = re.findall(r'0x([0-9A-Fa-f]{2})', f.read().split('=', 1)[1])
        s['title_picture.gif'] = bytes(int(v, 16) for v in values)
    return s


# Key bytes of the editing session target.
F = {n: bytes([0x80 + n - 1]) for n in range(1, 11)}
UP, DOWN, LEFT, RIGHT, HOME, END_KEY, PGUP, PGDN = (bytes([0x8A + i]) for i in range(8))
ENTER, ESC, BACKSPACE = b'\r', b'\x1b', b'\x08'
UP4, DOWN4, LEFT4, RIGHT4 = (bytes([0xA0 + i]) for i in range(4))
UP16, DOWN16, LEFT16, RIGHT16 = (bytes([0xA4 + i]) for i in range(4))
UP64, DOWN64, LEFT64, RIGHT64 = (bytes([0xA8 + i]) for i in range(4))
UP8, DOWN8, LEFT8, RIGHT8 = UP4 * 2, DOWN4 * 2, LEFT4 * 2, RIGHT4 * 2
TITLE = b' '  # the key that ends the title picture


def session_seeds():
    s = {}
    # Folder 0: an approach plate and a user.shp.
    s['draw_every_tool_and_save'] = (b'\x00' + TITLE + F[1] + b's' + RIGHT64 + b'e' + DOWN8 + b'c' + RIGHT8 + b'r' +
                                     b'f' + F[4] + F[3] + F[1] + LEFT64 + b'f' + F[6] + ESC + F[6] + b'TOOLS' + ENTER)
    s['load_edit_undo_save'] = (b'\x00' + TITLE + F[5] + ENTER + RIGHT64 + b'f' + F[6] + F[6] + b's' + DOWN64 + b'e' +
                                ESC + F[6] + b'DEMO2' + ENTER + F[6] + b'DEMO2' + ENTER + b'x')
    s['display_every_page'] = b'\x00' + TITLE + F[4] + ENTER + PGUP * 5 + PGDN + DOWN * 12 + UP + HOME + END_KEY + ESC
    s['text_on_pages'] = (b'\x00' + TITLE + F[1] + F[2] + b'HELLO' + BACKSPACE + LEFT + b'Y' + F[5] + b'P1' + PGUP +
                          b'P2' + PGDN + PGDN + b'P5' + F[6] + F[2] + F[2] + b'AB' + ESC)
    # The text origin moved every way in text mode, and held at the bounds of the text area.
    s['text_origin_moves'] = (b'\x00' + TITLE + F[1] + F[2] + UP + DOWN + RIGHT + LEFT + UP64 + UP64 + DOWN64 * 3 +
                              RIGHT64 * 2 + LEFT8 + b'A' + ESC + F[6] + b'MOVED' + ENTER)
    s['text_line_full'] = b'\x00' + TITLE + F[3] + F[5] + F[5] + F[5] + F[2] + b'W' * 40 + BACKSPACE + b'Z'
    s['symbols_cycle'] = b'\x00' + TITLE + F[2] + (F[4] + F[3] + RIGHT8 + RIGHT8) * 28 + UP64 + F[3]
    s['quit_mid_text'] = b'\x00' + TITLE + F[1] + F[2] + b'UNFINISHED'
    s['quit_in_save_dialog'] = b'\x00' + TITLE + F[1] + b'f' + ESC + F[6] + b'HALF'
    s['quit_in_file_select'] = b'\x00' + TITLE + F[1] + b'f' + ESC + F[5] + b' '
    s['quit_after_undoing_everything'] = b'\x00' + TITLE + F[2] + b'f' + F[6] + F[6] + ESC
    s['reserved_rows_and_quit'] = b'\x00' + TITLE + F[7] + b'f' + ESC + F[8] + ESC + F[9] + ESC + F[10]
    # Folder 1: a plate with room for one more fill.
    s['full_plate'] = (b'\x01' + TITLE + F[5] + ENTER + b'f' + b'f' + b's' + RIGHT8 + b'e' + F[3] + b'c' + b'r' +
                       F[2] + b'AB' + F[6] + ESC + F[6] + b'FULL2' + ENTER)
    s['undo_past_load'] = b'\x01' + TITLE + F[5] + ENTER + b'f' + F[6] + F[6] + F[6] + ESC
    s['many_fills_undo_stack'] = b'\x01' + TITLE + F[1] + (b'f' + RIGHT8) * 200 + F[6] * 10
    # Folder 2: damaged files.
    s['load_each_damaged'] = b'\x02' + TITLE + b''.join(F[5] + b' ' * n + ENTER + b'x' + ESC for n in range(7))
    s['display_each_damaged'] = b'\x02' + TITLE + b''.join(F[4] + b' ' * n + ENTER + PGUP + b'x' + ESC for n in range(7))
    s['load_damaged_then_draw'] = b'\x02' + TITLE + F[5] + ENTER + b'f' + F[2] + b'Q' + F[6] + ESC + F[6] + b'D' + ENTER
    # Folder 3: no plate files.
    s['empty_folder'] = (b'\x03' + TITLE + F[5] + b'x' + F[4] + b'x' + F[6] + b'x' + F[1] + b'f' + ESC + F[6] + b'A' +
                         ENTER + F[6] + b'a' + ENTER + b'x' + F[6] + ESC + F[5] + ENTER + ESC)
    s['name_of_nine'] = b'\x03' + TITLE + F[1] + b'f' + ESC + F[6] + b'ABCDEFGHIJ' + ENTER
    # Folder 4: text pages, and every UNSAVEDn.KDR taken.
    s['nine_names_taken'] = b'\x04' + TITLE + F[5] + ENTER + F[5] + F[2] + b'NEW'
    s['pages_walk'] = b'\x04' + TITLE + F[5] + ENTER + F[5] + F[2] + PGUP * 6 + PGDN * 2 + ESC + F[4] + ENTER + PGUP * 5
    return s


def assemble_seeds(plates, plate_tool):
    s = {}
    s['comments_and_blank_lines.txt'] = (b'# a plate by hand\n\nmagic KDR, kind 2\n  # the runway\n'
                                         b'line x1 250 y1 300 x2 390 y2 300 colour 7 style 0\n\n'
                                         b'end byte\n')
    s['crlf_and_tabs.txt'] = (b'magic KDR, kind 0 (SID/STAR), 31 bytes\r\n\t    0  fill x 10\ty 30 colour 2\r\n'
                              b'     6  text x 4 y 547 count 3 page 1 colour 10 "A\\"\\\\"\r\n'
                              b'end byte at 19, 0 bytes after it\r\n')
    s['escapes.txt'] = (b'magic KDR, kind 1\ntext x 0 y 0 count 4 page 0 colour 15 "\\u0000\\u00ff\\u007f~"\n'
                        b'end byte, 0 bytes after it\n')
    s['every_field_at_most.txt'] = (b'magic KDR, kind 65535\n'
                                    b'line x1 65535 y1 65535 x2 0 y2 0 colour 255 style 255\n'
                                    b'ellipse centreX 65535 centreY 1 radiusX 2 radiusY 3 clipXMax 4 clipYMax 5 '
                                    b'clipXMin 6 clipYMin 7 colour 255\n'
                                    b'symbol x 1 y 2 symbolIndex 65535 colour 255\n'
                                    b'end byte\n')
    s['value_too_big.txt'] = b'magic KDR, kind 0\nfill x 65536 y 1 colour 2\nend byte\n'
    s['count_disagrees.txt'] = b'magic KDR, kind 0\ntext x 1 y 2 count 5 page 1 colour 3 "AB"\nend byte\n'
    s['bytes_after_end.txt'] = b'magic KDR, kind 0\nend byte at 0, 3 bytes after it\n'
    s['damaged_dump.txt'] = b'magic KDR, kind 0, 12 bytes\n     0  fill x 1 y 2 colour 3\nend of file at 6 before any end byte\n'
    s['empty.txt'] = b''
    s['json_by_hand.json'] = (b'{"magic": "KDR", "kind": 2, "records": [\n'
                              b'  {"type": "symbol", "x": 300, "y": 250, "symbolIndex": 20, "colour": 12},\n'
                              b'  {"type": "text", "x": 4, "y": 30, "count": 2, "page": 0, "colour": 9, "chars": "\\u00e9~"}\n'
                              b'], "end": {}}\n')
    s['json_wrong_types.json'] = b'{"magic": 1, "kind": "2", "records": {}, "end": {"bytesAfter": "0"}, "tooLong": 1}\n'
    s['json_number_overflow.json'] = b'{"magic": "KDR", "kind": 1E400, "records": [], "end": {}}\n'
    s['json_bytes_after_too_big.json'] = b'{"magic": "KDR", "kind": 0, "records": [], "end": {"bytesAfter": 6.5e73}}\n'
    s['json_not_closed.json'] = b'{"magic": "KDR", "kind": 0, "records": [{"type": "fill", "x": 1'
    if plate_tool:
        with tempfile.TemporaryDirectory() as tmp:
            for name, data in sorted(plates.items()):
                path = os.path.join(tmp, 'plate.kdr')
                with open(path, 'wb') as f:
                    f.write(data)
                for form, options in (('text', []), ('plain', ['--no-offsets']), ('json', ['--json']),
                                      ('plain_json', ['--json', '--no-offsets'])):
                    r = subprocess.run([plate_tool, 'dump'] + options + [path], capture_output=True)
                    # Past max_len in run.sh the fuzzer would only cut it.
                    if r.returncode in (0, 1) and r.stdout and len(r.stdout) <= 8192:
                        s['%s.%s' % (os.path.splitext(name)[0], form)] = r.stdout
    return s


# The viewer session's input: flags, keys, then each file after the mark.
VIEWER_MARK = b'FILE:'
LAST_IS_USER_SYMBOLS, FIRST_PLATE_NAMED, WHOLE_PROGRAM = 1, 2, 4
V_SPACE, V_ENTER, V_ESC, V_UP, V_DOWN, V_HOME, V_END, V_PGUP, V_PGDN, V_LEFT, V_X = (bytes([i]) for i in range(11))


def viewer_seeds(plates):
    def session(flags, keys, files):
        return bytes([flags]) + keys + b''.join(VIEWER_MARK + f for f in files)

    shp = b'KDR\x03' + b''.join(bitmap(i) for i in range(3))
    sid = plates['sample_brwsid.kdr'] if 'sample_brwsid.kdr' in plates else plates['pages.kdr']
    # The entry reads at most 32 keys.
    walk = V_PGUP * 4 + V_PGDN + V_DOWN * 3 + V_UP + V_HOME + V_END + V_LEFT + V_X
    s = {}
    # The drawing itself is the plate targets' part: plates that replay quickly keep the
    # sessions many.
    s['each_plate_in_turn'] = session(LAST_IS_USER_SYMBOLS,
                                      V_ENTER + walk + V_ESC + V_SPACE + V_ENTER + V_PGUP + V_ESC + V_SPACE * 2 +
                                      V_ENTER + V_ESC + V_ESC,
                                      [plates['every_record.kdr'], plates['damaged_symbols.kdr'], sid, shp])
    # A fill after an ellipse, with the ellipse's clip left behind by the plate before.
    s['fill_after_ellipse'] = session(0, (V_ENTER + V_ESC + V_SPACE) * 3 + V_ESC,
                                      [header(2) + ellipse(320, 300, 40, 30, 3, (400, 340, 240, 260)) + END,
                                       header(2) + line(100, 200, 540, 200, 4) + line(100, 400, 540, 400, 4) +
                                       fill(320, 300, 5) + END, plates['steep_lines.kdr']])
    s['first_plate_named'] = session(FIRST_PLATE_NAMED, walk + V_ESC + V_SPACE + V_ENTER + V_ESC + V_ESC,
                                     [sid, plates['pages.kdr']])
    s['whole_program'] = session(WHOLE_PROGRAM | LAST_IS_USER_SYMBOLS, V_ENTER + V_PGUP + V_ESC + V_ESC,
                                 [plates['damaged_symbols.kdr'], shp])
    s['damaged_plates'] = session(0, (V_ENTER + V_PGUP + V_DOWN + V_ESC + V_SPACE) * 6 + V_ESC,
                                  [plates[n] for n in ('cut_line.kdr', 'cut_text.kdr', 'after_end.kdr', 'no_end_byte.kdr',
                                                       'unknown_type.kdr', 'header_only.kdr')])
    s['no_magic_ends'] = session(0, V_SPACE + V_ENTER + V_DOWN, [plates['every_record.kdr'], plates['no_magic.kdr']])
    s['first_plate_without_magic'] = session(FIRST_PLATE_NAMED, V_ESC, [plates['magic_only.kdr']])
    s['no_plate_files'] = session(LAST_IS_USER_SYMBOLS, V_X + V_ENTER, [shp])
    s['longer_than_a_plate'] = session(0, V_ENTER + V_END + V_ESC + V_ESC, [plates['longer_12007.kdr']])
    return s


# diff's pairs: the old file's length in two bytes, the old file, the new one. The entry makes
# the picture for inputs whose FNV-1a hash is 0 modulo 16: a pair that asks for it gets bytes
# after the new plate's end byte (which dump and diff pass over) until its hash is.
PICTURE = 1


def fnv1a(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def pair(old, new, picture=0):
    data = w(len(old)) + old + new
    if picture:
        for k in range(4096):
            candidate = data + bytes([k & 0xFF, k >> 8])
            if fnv1a(candidate) % 16 == 0:
                return candidate
    return data


def diff_seeds(plates):
    base = (header(2) + line(250, 300, 390, 300, 7) + ellipse(120, 303, 30, 30, 1) + symbol(300, 250, 20, 12) +
            fill(300, 303, 14) + text(290, 290, 0, 14, 'RWY 27') + text(95, 260, 0, 11, 'HOLD'))
    s = {}
    s['same'] = pair(base + END, base + END)
    s['record_added'] = pair(base + END, base + line(1, 2, 3, 4, 5) + END)
    s['record_removed'] = pair(base + END, header(2) + line(250, 300, 390, 300, 7) + symbol(300, 250, 20, 12) + END)
    s['text_changed'] = pair(header(0) + text(4, 547, 1, 10, 'ABC') + fill(9, 9, 9) + END,
                             header(0) + text(4, 547, 1, 10, 'ABD') + fill(9, 9, 9) + END, PICTURE)
    s['texts_swapped'] = pair(header(0) + text(1, 1, 1, 1, 'A') + text(1, 1, 1, 1, 'B') + END,
                              header(0) + text(1, 1, 1, 1, 'B') + text(1, 1, 1, 1, 'A') + END)
    s['kind_changed'] = pair(header(0) + fill(1, 1, 1) + END, header(1) + fill(1, 1, 1) + END)
    s['damaged_sides'] = pair(plates['cut_text.kdr'], plates['unknown_type.kdr'], PICTURE)
    s['not_a_plate'] = pair(plates['no_magic.kdr'], base + END)
    s['empty_plates'] = pair(header(0) + END, header(1) + END)
    s['sample_against_itself'] = pair(plates['every_record.kdr'], plates['every_record.kdr'], PICTURE)
    if 'sample_brwapt.kdr' in plates:
        apt = plates['sample_brwapt.kdr']
        s['sample_one_record_off'] = pair(apt, apt[:5] + apt[5 + 11:])
    return s


DICTIONARIES = {
    'plate.dict': [
        ('magic', b'KDR'), ('kind_sid_star', b'\x00\x00'), ('kind_airport', b'\x01\x00'), ('kind_approach', b'\x02\x00'),
        ('line', b'\x00'), ('ellipse', b'\x01'), ('symbol', b'\x02'), ('fill', b'\x03'), ('text', b'\x04'),
        ('end_byte', b'\xff'), ('word_max', b'\xff\xff'), ('word_sign', b'\x00\x80'), ('x_639', b'\x7f\x02'),
        ('x_640', b'\x80\x02'), ('y_545', b'\x21\x02'), ('y_546', b'\x22\x02'), ('y_749', b'\xed\x02'),
        ('y_750', b'\xee\x02'), ('y_818', b'\x32\x03'), ('y_819', b'\x33\x03'), ('symbol_24', b'\x18\x00'),
        ('symbol_48', b'\x30\x00'), ('symbol_49', b'\x31\x00'), ('page_1', b'\x01\x00'), ('page_5', b'\x05\x00'),
        ('line_record', line(10, 30, 600, 30, 4)), ('fill_record', fill(320, 300, 2)),
        ('text_record', text(4, 547, 1, 10, 'AB')), ('symbol_record', symbol(100, 100, 3, 5)),
        ('ellipse_record', ellipse(320, 240, 50, 50, 6)),
    ],
    'title.dict': [
        ('signature', b'GIF87a'), ('separator', b'\x2c'), ('width_640', b'\x80\x02'), ('clear_code_5_bits', b'\x10'),
        ('end_code_5_bits', b'\x11'), ('flags_16_colours', b'\x83'),
    ],
    'session.dict': [('f%d' % n, F[n]) for n in range(1, 11)] + [
        ('up', UP), ('down', DOWN), ('left', LEFT), ('right', RIGHT), ('pgup', PGUP), ('pgdn', PGDN), ('enter', ENTER),
        ('esc', ESC), ('backspace', BACKSPACE), ('right64', RIGHT64), ('down16', DOWN16), ('down64', DOWN64),
        ('line', b's' + RIGHT8 + b'e'), ('circle', b'c' + RIGHT8 + b'r'), ('new_plate', TITLE + F[1]),
        ('load_first', F[5] + ENTER), ('display_first', F[4] + ENTER), ('save_as_a', F[6] + b'A' + ENTER),
        ('text_mode', F[2]), ('undo', F[6]), ('raw_key', b'\xff'),
    ],
    'assemble.dict': [
        ('header', b'magic KDR, kind '), ('kind_name', b' (SID/STAR)'), ('size', b', 12006 bytes'),
        ('line', b'line x1 1 y1 2 x2 3 y2 4 colour 5 style 0'),
        ('ellipse', b'ellipse centreX 1 centreY 2 radiusX 3 radiusY 4 clipXMax 5 clipYMax 6 clipXMin 7 '
                    b'clipYMin 8 colour 9'),
        ('symbol', b'symbol x 1 y 2 symbolIndex 3 colour 4'), ('fill', b'fill x 1 y 2 colour 3'),
        ('text', b'text x 1 y 2 count 1 page 1 colour 3 "A"'), ('end', b'end byte'),
        ('end_at', b'end byte at 0, 0 bytes after it'), ('escape', b'\\u00'), ('quote', b'\\"'),
        ('comment', b'\n# '), ('word_max', b'65535'), ('byte_max', b'255'), ('too_big', b'65536'),
        ('json_header', b'{"magic": "KDR", "kind": 0, "records": ['), ('json_end', b'], "end": {"bytesAfter": 0}}'),
        ('json_fill', b'{"type": "fill", "x": 1, "y": 2, "colour": 3}'), ('json_chars', b'"chars": "'),
        ('json_position', b'"position": '), ('json_stopped', b'"stopped": '), ('json_too_long', b'"tooLong": true'),
    ],
    'viewer.dict': [
        ('file', VIEWER_MARK), ('magic', b'KDR'), ('end_byte', b'\xff'), ('plate_header', b'KDR\x00\x00'),
        ('fill_record', fill(320, 300, 2)), ('ellipse_record', ellipse(320, 240, 50, 50, 6)),
        ('text_record', text(4, 547, 1, 10, 'AB')), ('symbol_record', symbol(100, 100, 24, 5)),
        ('display_walk', V_PGUP + V_DOWN + V_END + V_ESC), ('next_plate', V_ESC + V_SPACE + V_ENTER),
    ],
    'diff.dict': [
        ('magic', b'KDR'), ('kind_sid_star', b'\x00\x00'), ('end_byte', b'\xff'), ('line_record', line(10, 30, 600, 30, 4)),
        ('fill_record', fill(320, 300, 2)), ('text_record', text(4, 547, 1, 10, 'AB')),
        ('symbol_record', symbol(100, 100, 3, 5)), ('ellipse_record', ellipse(320, 240, 50, 50, 6)),
    ],
}


def dict_value(b):
    return ''.join(chr(c) if 0x20 <= c < 0x7F and c not in (0x22, 0x5C) else '\\x%02x' % c for c in b)


def write_all(target, seeds):
    d = os.path.join(HERE, 'corpus', target)
    os.makedirs(d, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(d, name), 'wb') as f:
            f.write(data)


def main():
    args = sys.argv[1:]
    plate_tool = None
    if '--plate-tool' in args:
        i = args.index('--plate-tool')
        plate_tool = args[i + 1]
        del args[i:i + 2]
    picture = args[0] if args else None
    plates = plate_seeds()
    write_all('plate_file', plates)
    write_all('user_symbols', symbol_seeds())
    write_all('title_decoder', title_seeds(picture))
    write_all('editing_session', session_seeds())
    write_all('plate_assemble', assemble_seeds(plates, plate_tool))
    write_all('viewer_session', viewer_seeds(plates))
    write_all('plate_diff', diff_seeds(plates))
    for name, entries in DICTIONARIES.items():
        with open(os.path.join(HERE, name), 'w') as f:
            f.write('# Made by make_seeds.py.\n')
            for key, value in entries:
                f.write('%s="%s"\n' % (key, dict_value(value)))


if __name__ == '__main__':
    main()
