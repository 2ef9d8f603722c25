"""A private X server (Xvfb) for the tests of real windows, and waiting on what it shows."""
import os
import subprocess
import time


def wait_for(predicate, seconds, what, every=0.02):
    """The first true value of predicate(), asked every `every` seconds; an error after `seconds`."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(every)
    raise RuntimeError('timed out waiting for ' + what)


def start_window(display, args, env=None, seconds=90):
    """A program started on the display, and its window once shown; a sanitizer build on a busy
    machine can take a while to map it. A program that ends before is an error in its own words."""
    program = subprocess.Popen(args, env=env or display.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def shown():
        if program.poll() is not None:
            return 'ended'
        return (display.run('xdotool', 'search', '--onlyvisible', '--pid', str(program.pid), check=False)
                or '').split()
    try:
        window = wait_for(shown, seconds, 'the window of ' + args[0])
    except RuntimeError:
        program.kill()
        program.wait()
        raise
    if window == 'ended':
        raise RuntimeError('%s ended with %d before its window showed: %s' %
                           (args[0], program.returncode, program.stderr.read().decode(errors='replace').strip()))
    return program, window[0]


class Display:
    """Xvfb on a free display number, 1600 x 1200, with key repeat held off for 5 s."""

    def __init__(self):
        # -noreset: the server would otherwise start over when its last client leaves (the probe
        # below), and a program connecting meanwhile is refused ("x11 not available").
        read, write = os.pipe()
        self.server = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1600x1200x24',
                                        '-nolisten', 'tcp', '-noreset', '-ardelay', '5000'],
                                       pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b''
        while not number.endswith(b'\n'):
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        self.name = ':' + number.decode().strip()
        # X11 by name: should SDL fail to reach the server, it says why instead of falling back
        # to a window nobody sees.
        self.env = dict(os.environ, DISPLAY=self.name, SDL_VIDEODRIVER='x11')
        # The number comes before the server always takes a client: ask it something first.
        wait_for(lambda: self.run('xdotool', 'getdisplaygeometry', check=False) is not None, 30,
                 'the X server ' + self.name)

    def run(self, *args, check=True):
        """A command's output on this display; None (or an error when `check`) when it fails."""
        result = subprocess.run(list(args), env=self.env, capture_output=True, timeout=60)
        if result.returncode != 0:
            if check:
                raise RuntimeError('%s ended with %d: %s' % (args[0], result.returncode, result.stderr))
            return None
        return result.stdout.decode('utf-8', errors='replace')

    def close(self):
        self.server.terminate()
        self.server.wait(10)
