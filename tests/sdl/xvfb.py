"""A private X server (Xvfb) for the tests of real windows, and waiting on what it shows."""
import ctypes
import os
import subprocess
import time


class _ClientMessage(ctypes.Structure):
    # XClientMessageEvent, as Xlib lays it out.
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                ('format', ctypes.c_int), ('data', ctypes.c_long * 5)]


class _Image(ctypes.Structure):
    # The start of an XImage, as Xlib lays it out.
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int), ('format', ctypes.c_int),
                ('data', ctypes.c_void_p), ('byte_order', ctypes.c_int), ('bitmap_unit', ctypes.c_int),
                ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int), ('depth', ctypes.c_int),
                ('bytes_per_line', ctypes.c_int), ('bits_per_pixel', ctypes.c_int)]


class _Event(ctypes.Union):
    _fields_ = [('xclient', _ClientMessage), ('pad', ctypes.c_long * 24)]  # an XEvent is 24 longs


def wait_for(predicate, seconds, what, every=0.02):
    """The first true value of predicate(), asked every `every` seconds; an error after `seconds`."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(every)
    raise RuntimeError('timed out waiting for ' + what)


def leak_suppressions(folder):
    """LSAN_OPTIONS for a sanitizer build of a program, written into `folder`: what the system's
    D-Bus library keeps at exit is not ours."""
    path = os.path.join(folder, 'leaks.supp')
    with open(path, 'w') as f:
        f.write('leak:libdbus-1.so\n')
    return 'suppressions=' + os.path.abspath(path) + ':print_suppressions=0'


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

    def close_window(self, window):
        """What a window manager sends when the user closes the window: WM_DELETE_WINDOW. There
        is no window manager here, and xdotool's windowclose destroys the window instead."""
        x = ctypes.CDLL('libX11.so.6')
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        connection = x.XOpenDisplay(self.name.encode())
        if not connection:
            raise RuntimeError('cannot connect to the X server ' + self.name)
        event = _Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(window)
        event.xclient.message_type = x.XInternAtom(connection, b'WM_PROTOCOLS', 0)
        event.xclient.format = 32
        event.xclient.data[0] = x.XInternAtom(connection, b'WM_DELETE_WINDOW', 0)
        x.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event))
        x.XFlush(connection)
        x.XCloseDisplay(connection)

    def window_colours(self, window):
        """The colours (0xRRGGBB) a window shows, as a set; None when it is gone."""
        x = ctypes.CDLL('libX11.so.6')
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
        x.XGetImage.restype = ctypes.POINTER(_Image)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XSetErrorHandler.restype = ctypes.c_void_p
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A window gone meanwhile is an answer, not an end of the test: Xlib's own handler exits.
        ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)
        kept = x.XSetErrorHandler(ignore)
        connection = x.XOpenDisplay(self.name.encode())
        try:
            root, left, top = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
            width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
            if not x.XGetGeometry(connection, int(window), ctypes.byref(root), ctypes.byref(left), ctypes.byref(top),
                                  ctypes.byref(width), ctypes.byref(height), ctypes.byref(border), ctypes.byref(depth)):
                return None
            image = x.XGetImage(connection, int(window), 0, 0, width.value, height.value, 0xFFFFFFFF, 2)  # ZPixmap
            if not image or image.contents.bits_per_pixel != 32:
                return None
            data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * height.value)
            x.XFree(image.contents.data)
            x.XFree(image)
            return {int.from_bytes(data[i:i + 3], 'little') for i in range(0, len(data), 4)}
        finally:
            x.XCloseDisplay(connection)
            x.XSetErrorHandler(kept)

    def close(self):
        self.server.terminate()
        self.server.wait(10)
