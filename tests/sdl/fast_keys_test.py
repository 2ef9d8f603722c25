#!/usr/bin/python3
"""Keys typed faster than the editor reads them, in a real window under Xvfb.

2,000 keys that draw and type into a plate go to plate-editor as real X key events, with no
delay between them (xdotool), then ESC, F6 and a name. The saved plate must be byte for byte
what `plate-tool play editor` saves for the same keys: no key lost, doubled or reordered. The
second run does the same while the window is resized all the time and switched to full screen
and back between bursts of keys.

    fast_keys_test.py PLATE-EDITOR PLATE-TOOL
Exit status 0 when both runs pass, 1 on a difference, 77 (skipped) without Xvfb or xdotool.
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from xvfb import Display, leak_suppressions, start_window, wait_for

SKIP = 77

# Keys of the editing screen, with the key script's name and xdotool's.
MOVES = [('Up', 'Up'), ('Down', 'Down'), ('Left', 'Left'), ('Right', 'Right')]
TOOLS = [('s', 's'), ('e', 'e'), ('c', 'c'), ('r', 'r'), ('f', 'f'), ('F1', 'F1'), ('F4', 'F4'), ('F3', 'F3')]
TEXT = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 '


def make_keys(count, seed):
    """Bursts of (script tokens, xdotool command): drawing keys, and text typed in text mode."""
    rng = random.Random(seed)
    bursts = []
    made = 0
    while made < count:
        if rng.random() < 0.25:
            text = ''.join(rng.choice(TEXT) for _ in range(rng.randint(5, 30))).strip() or 'A'
            text = ' '.join(text.split())  # one space at a time
            # F2 switches to text mode and back; a Backspace takes the last character back.
            bursts.append((['F2', '"%s"' % text, 'Backspace', 'F2'], [['key', '--delay', '0', 'F2'],
                                                                     ['type', '--delay', '0', text],
                                                                     ['key', '--delay', '0', 'BackSpace', 'F2']]))
            made += len(text) + 3
        else:
            names = []
            for _ in range(rng.randint(20, 60)):
                names.append(rng.choice(TOOLS) if rng.random() < 0.3 else rng.choice(MOVES))
            bursts.append(([n[0] for n in names], [['key', '--delay', '0'] + [n[1] for n in names]]))
            made += len(names)
    return bursts, made


def xdotool(env, *args, check=True):
    return subprocess.run(['xdotool'] + list(args), env=env, check=check, capture_output=True, text=True,
                          timeout=60).stdout


def run_window(editor, display, folder, bursts, disturb):
    env = dict(display.env, SDL_RENDER_DRIVER='software', SDL_FRAMEBUFFER_ACCELERATION='0',
               LSAN_OPTIONS=leak_suppressions(os.path.join(folder, '..')))
    program = None
    resizer = None
    try:
        program, window = start_window(display, [editor, '--dir', folder], env)
        xdotool(env, 'windowmove', window, '0', '0')
        xdotool(env, 'windowfocus', '--sync', window)
        xdotool(env, 'key', '--delay', '0', 'space', 'F1')  # past the title, a new plate
        if disturb:
            # The window resized over and over while the keys arrive.
            resizer = subprocess.Popen(['sh', '-c', 'while :; do for s in "700 500" "1300 1000" "900 700" "1280 960"; '
                                        'do xdotool windowsize %s $s; sleep 0.05; done; done' % window],
                                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for i, (_, commands) in enumerate(bursts):
            for command in commands:
                xdotool(env, *command)
            if disturb and i % 7 == 3:
                # Full screen and back; Alt+Enter is the window's own and never reaches the program.
                xdotool(env, 'key', '--delay', '0', 'alt+Return')
                # With no window manager here, the window that changes to or from full screen is
                # mapped anew and the X server lets its keyboard focus go; a window manager would
                # give it back, so the test does, once the change has been made.
                time.sleep(0.5)
                wait_for(lambda: window in xdotool(env, 'search', '--onlyvisible', '--pid', str(program.pid),
                                                   check=False).split(), 30, 'the window after full screen')
                xdotool(env, 'windowfocus', '--sync', window)
        if resizer:
            resizer.terminate()
            resizer.wait(10)
            resizer = None
        xdotool(env, 'key', '--delay', '0', 'Escape', 'F6')
        xdotool(env, 'type', '--delay', '0', 'FAST')
        xdotool(env, 'key', '--delay', '0', 'Return', 'F10')
        program.wait(120)
        return program.returncode, program.stderr.read().decode(errors='replace')
    finally:
        if resizer:
            resizer.terminate()
        if program is not None and program.poll() is None:
            program.send_signal(signal.SIGTERM)
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()


def run_headless(tool, folder, bursts):
    tokens = ['Space', 'F1'] + [t for script, _ in bursts for t in script] + ['Esc', 'F6', '"FAST"', 'Enter', 'F10']
    result = subprocess.run([tool, 'play', 'editor', '--dir', folder, '--keys-text', ' '.join(tokens)],
                            capture_output=True, text=True, timeout=300)
    return result.returncode, result.stderr


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    editor, tool = sys.argv[1], sys.argv[2]
    if not shutil.which('Xvfb') or not shutil.which('xdotool'):
        print('skipped: Xvfb and xdotool are needed')
        return SKIP
    failures = 0
    display = Display()
    try:
        for name, disturb, seed in [('plain', False, 11), ('resized and full screen', True, 12)]:
            bursts, count = make_keys(2000, seed)
            with tempfile.TemporaryDirectory() as root:
                window_dir, headless_dir = os.path.join(root, 'window'), os.path.join(root, 'headless')
                os.mkdir(window_dir)
                os.mkdir(headless_dir)
                status, errors = run_headless(tool, headless_dir, bursts)
                if status != 0:
                    print('%s: plate-tool play ended with %d: %s' % (name, status, errors))
                    failures += 1
                    continue
                started = time.monotonic()
                status, errors = run_window(editor, display, window_dir, bursts, disturb)
                took = time.monotonic() - started
                expected = open(os.path.join(headless_dir, 'FAST.KDR'), 'rb').read()
                saved_path = os.path.join(window_dir, 'FAST.KDR')
                saved = open(saved_path, 'rb').read() if os.path.exists(saved_path) else None
                if status != 0 or saved != expected:
                    where = 'missing' if saved is None else next(
                        (str(i) for i, (a, b) in enumerate(zip(saved, expected)) if a != b),
                        'length %d, not %d' % (len(saved), len(expected)))
                    print('%s: %d keys, exit %d, FAST.KDR differs from plate-tool play (%s); %s' %
                          (name, count, status, where, errors.strip()))
                    failures += 1
                else:
                    print('%s: %d keys in %.1f s, FAST.KDR (%d bytes) as plate-tool play saves it' %
                          (name, count, took, len(saved)))
    finally:
        display.close()
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
