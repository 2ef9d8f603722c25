#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets under corpus/<target>/.

Usage: tests/fuzz/make_seeds.py [TITLE_PICTURE_DATA.cpp]

The seeds are small hand-made edge cases in the plate file format, the user.shp format, the
title's picture layout and the key bytes of the editing session target (see
editing_session_entry.cpp for the byte-to-key rule), plus the sample plates of samples/. With
the generated title_picture_data.cpp of a build, the title picture itself becomes a seed too.
"""
import os
import random
import re
import struct
import sys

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
    picture = sys.argv[1] if len(sys.argv) > 1 else None
    write_all('plate_file', plate_seeds())
    write_all('user_symbols', symbol_seeds())
    write_all('title_decoder', title_seeds(picture))
    write_all('editing_session', session_seeds())
    for name, entries in DICTIONARIES.items():
        with open(os.path.join(HERE, name), 'w') as f:
            f.write('# Made by make_seeds.py.\n')
            for key, value in entries:
                f.write('%s="%s"\n' % (key, dict_value(value)))


if __name__ == '__main__':
    main()
