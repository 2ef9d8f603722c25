#!/usr/bin/python3
"""The notice of a kept plate in plate-editor's window, under Xvfb.

Drawing never saved is kept as UNSAVED1.KDR when a START row takes the plate away, and the
window then says so over the picture, as standard error does. Each case draws a dot on a new
SID/STAR plate and chooses F2 (a new airport plate), which keeps it, then:

- the next keys take the notice down and act as ever: a dot on the airport plate, saved;
- the window closed while the notice is up: the window stays, showing only the notice (white
  text in a grey frame on black), until a key; then the program ends with status 0;
- the window closed, then SIGTERM while the notice is held: the program ends with status 0;
- SIGTERM while the notice is up: the program ends with status 0, holding nothing up.

    unsaved_notice_test.py PLATE-EDITOR
Exit status 0 when all holds, 1 when not, 77 (skipped) without Xvfb or xdotool.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from xvfb import Display, leak_suppressions, start_window, wait_for

SKIP = 77
KEPT_LINE = 'plate-editor: the unsaved plate was kept as UNSAVED1.KDR\n'
GREY, WHITE, BLACK = 0xAAAAAA, 0xFFFFFF, 0x000000


def plate(kind):
    """A plate of `kind` holding one dot at the crosshair's start (100, 100) in colour 1."""
    word = lambda v: v.to_bytes(2, 'little')
    return b'KDR' + word(kind) + b'\x00' + word(100) * 4 + b'\x01\x00' + b'\xff'


def start_with_notice(display, folder, scratch):
    """The editor with the notice up over a new airport plate, the SID/STAR plate kept."""
    editor = sys.argv[1]
    env = dict(display.env, LSAN_OPTIONS=leak_suppressions(scratch))
    program, window = start_window(display, [editor, '--dir', folder], env)
    display.run('xdotool', 'windowfocus', '--sync', window)
    # Past the title, a SID/STAR plate, a dot, the main menu, then an airport plate.
    display.run('xdotool', 'key', '--delay', '0', 'space', 'F1', 's', 'e', 'Escape', 'F2')
    kept = os.path.join(folder, 'UNSAVED1.KDR')
    wait_for(lambda: os.path.exists(kept) or program.poll() is not None, 120, 'UNSAVED1.KDR')
    return program, window


def ended(program, seconds=60):
    try:
        program.wait(seconds)
    except subprocess.TimeoutExpired:
        return None
    return program.returncode, program.stderr.read().decode(errors='replace')


def only_the_notice(display, window):
    colours = display.window_colours(window)
    return colours is not None and {GREY, WHITE} <= colours and colours <= {GREY, WHITE, BLACK}


def run_case(display, name, steps):
    failures = []
    with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as scratch:
        program, window = start_with_notice(display, folder, scratch)
        try:
            kept = os.path.join(folder, 'UNSAVED1.KDR')
            if not os.path.exists(kept) or open(kept, 'rb').read() != plate(0):
                failures.append('%s: UNSAVED1.KDR is not the SID/STAR plate with its dot' % name)
            else:
                failures += steps(program, window, folder)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
    return failures


def keys_go_on(display):
    def steps(program, window, folder):
        display.run('xdotool', 'key', '--delay', '0', 's', 'e', 'Escape', 'F6')
        display.run('xdotool', 'type', '--delay', '0', 'B')
        display.run('xdotool', 'key', '--delay', '0', 'Return', 'F10')
        result = ended(program)
        saved = os.path.join(folder, 'B.KDR')
        if result != (0, KEPT_LINE):
            return ['keys after the notice: the program ended with %s' % (result,)]
        if not os.path.exists(saved) or open(saved, 'rb').read() != plate(1):
            return ['keys after the notice: B.KDR is not the airport plate with its dot']
        return []
    return steps


def closed_then_key(display):
    def steps(program, window, folder):
        display.close_window(window)
        try:
            wait_for(lambda: program.poll() is not None or only_the_notice(display, window), 60,
                     'the notice alone in the window')
        except RuntimeError:
            pass
        if program.poll() is not None or not only_the_notice(display, window):
            return ['window closed: the window did not stay with the notice alone (%s)' % (ended(program, 1),)]
        display.run('xdotool', 'key', 'Return')
        result = ended(program)
        return [] if result == (0, KEPT_LINE) else ['window closed, then a key: the program ended with %s' % (result,)]
    return steps


def closed_then_signal(display):
    def steps(program, window, folder):
        display.close_window(window)
        wait_for(lambda: program.poll() is not None or only_the_notice(display, window), 60,
                 'the notice alone in the window')
        program.send_signal(signal.SIGTERM)
        result = ended(program)
        return [] if result == (0, KEPT_LINE) else ['window closed, then SIGTERM: the program ended with %s' % (result,)]
    return steps


def signal_at_notice(display):
    def steps(program, window, folder):
        program.send_signal(signal.SIGTERM)
        result = ended(program)
        return [] if result == (0, KEPT_LINE) else ['SIGTERM with the notice up: the program ended with %s' % (result,)]
    return steps


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    if not shutil.which('Xvfb') or not shutil.which('xdotool'):
        print('skipped: Xvfb and xdotool are needed')
        return SKIP
    failures = []
    display = Display()
    try:
        for name, case in [('keys after the notice', keys_go_on), ('window closed, then a key', closed_then_key),
                           ('window closed, then SIGTERM', closed_then_signal),
                           ('SIGTERM with the notice up', signal_at_notice)]:
            failures += run_case(display, name, case(display))
    finally:
        display.close()
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
