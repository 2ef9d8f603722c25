#!/usr/bin/python3
"""What the desktop reads of the programs' windows, in real windows under Xvfb.

plate-viewer started on a plate of a name beyond ASCII: the window's title (_NET_WM_NAME) names
that plate and the program, goes back to the program alone at the file select and names the next
plate shown; its class (WM_CLASS) is the StartupWMClass of its desktop entry; it carries the
programs' icon (_NET_WM_ICON, 64 x 64: the symbol's yellow in the middle, a clear corner).
plate-editor's window has its own class and title and the same icon.

    window_properties_test.py PLATE-VIEWER PLATE-EDITOR SOURCE-DIR
Exit status 0 when all holds, 1 when not, 77 (skipped) without Xvfb, xdotool or xprop.
"""
import os
import shutil
import signal
import sys
import tempfile

from xvfb import Display, start_window, wait_for

SKIP = 77
YELLOW = 0xFFC2C220  # ARGB of the plate palette's yellow (48, 48, 8)


def prop(display, window, name, form=''):
    """The value of a property as xprop prints it after "NAME(TYPE) = " or "NAME = "."""
    args = ['xprop', '-id', window] + (['-f', name, form] if form else []) + [name]
    line = display.run(*args).strip()
    return line.split(' = ', 1)[1] if ' = ' in line else None


def desktop_class(source, program):
    with open(os.path.join(source, 'packaging', 'quorvan-%s.desktop' % program)) as f:
        for line in f:
            if line.startswith('StartupWMClass='):
                return line.strip().split('=', 1)[1]
    return None


def check_icon(display, window, what):
    failures = []
    values = prop(display, window, '_NET_WM_ICON', '32c')
    numbers = [int(v) for v in values.split(',')] if values else []
    if numbers[:2] != [64, 64] or len(numbers) != 2 + 64 * 64:
        return ['%s: _NET_WM_ICON is not one 64 x 64 picture: %s' % (what, numbers[:2])]
    pixel = lambda x, y: numbers[2 + y * 64 + x] & 0xFFFFFFFF
    if pixel(32, 31) != YELLOW:
        failures.append('%s: the icon\'s middle is %08x, not the yellow %08x' % (what, pixel(32, 31), YELLOW))
    if pixel(0, 0) >> 24 != 0:
        failures.append('%s: the icon\'s corner is not clear: %08x' % (what, pixel(0, 0)))
    return failures


def start(display, args):
    program, window = start_window(display, args)
    display.run('xdotool', 'windowfocus', '--sync', window)
    return program, window


def stop(program):
    if program.poll() is None:
        program.send_signal(signal.SIGTERM)
        program.wait(30)


def title_becomes(display, window, title):
    try:
        return wait_for(lambda: prop(display, window, '_NET_WM_NAME') == '"%s"' % title, 10, title)
    except RuntimeError:
        return False


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    viewer, editor, source = sys.argv[1:]
    if not all(shutil.which(tool) for tool in ('Xvfb', 'xdotool', 'xprop')):
        print('skipped: Xvfb, xdotool and xprop are needed')
        return SKIP
    failures = []
    display = Display()
    try:
        with tempfile.TemporaryDirectory() as folder:
            sample = os.path.join(source, 'samples', 'BRWAPT.KDR')
            shutil.copy(sample, os.path.join(folder, 'BRWAPT.KDR'))
            given = 'Branwell APT \u00e9t\u00e9.kdr'
            shutil.copy(sample, os.path.join(folder, given))

            program, window = start(display, [viewer, os.path.join(folder, given)])
            try:
                steps = [(None, given + ' \u2013 plate-viewer'), ('Escape', 'plate-viewer'),
                         ('Return', 'BRWAPT.KDR \u2013 plate-viewer')]
                for key, title in steps:
                    if key:
                        display.run('xdotool', 'key', key)
                    if not title_becomes(display, window, title):
                        failures.append('plate-viewer after %s: the title is %s, not "%s"' %
                                        (key or 'the start', prop(display, window, '_NET_WM_NAME'), title))
                wanted = desktop_class(source, 'plate-viewer')
                if prop(display, window, 'WM_CLASS') != '"%s", "%s"' % (wanted, wanted):
                    failures.append('plate-viewer: WM_CLASS is %s, the desktop entry says %s' %
                                    (prop(display, window, 'WM_CLASS'), wanted))
                failures += check_icon(display, window, 'plate-viewer')
            finally:
                stop(program)

            program, window = start(display, [editor, '--dir', folder])
            try:
                if not title_becomes(display, window, 'plate-editor'):
                    failures.append('plate-editor: the title is %s' % prop(display, window, '_NET_WM_NAME'))
                wanted = desktop_class(source, 'plate-editor')
                if prop(display, window, 'WM_CLASS') != '"%s", "%s"' % (wanted, wanted):
                    failures.append('plate-editor: WM_CLASS is %s, the desktop entry says %s' %
                                    (prop(display, window, 'WM_CLASS'), wanted))
                failures += check_icon(display, window, 'plate-editor')
            finally:
                stop(program)
    finally:
        display.close()
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
