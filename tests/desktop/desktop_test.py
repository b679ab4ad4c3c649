#!/usr/bin/python3
"""Drives Orbidex through its real window, as assistive tools do (AT-SPI), under the private
X display, window manager and buses that run.sh starts. Each check says what it saw."""
import ctypes
import ctypes.util
import os
import signal
import struct
import subprocess
import sys
import time
import traceback
import zlib

import pyatspi

SCREEN_W, SCREEN_H = 1366, 768
WORK = os.environ['ORBIDEX_DESKTOP_WORK']
ART = os.environ['ORBIDEX_DESKTOP_ARTIFACTS']
BIN = os.environ['ORBIDEX_DESKTOP_BIN']
VPRINTER = os.environ['ORBIDEX_DESKTOP_VPRINTER']
PORT = os.path.join(WORK, 'ttyVP')
PIDS = os.environ['ORBIDEX_DESKTOP_PIDS']


def started(process):
    """Notes a child for run.sh, which ends it if this driver cannot."""
    with open(PIDS, 'a') as out:
        out.write(f'{process.pid}\n')
    return process

failures = []
pending = []


class Failure(Exception):
    pass


def log(text):
    print(text, flush=True)


def wait_for(what, condition, timeout=20.0, interval=0.1):
    """The condition's value once it is true; Failure naming `what` after `timeout`."""
    end = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # stale accessible objects while windows come and go
            last_error = error
        if time.monotonic() >= end:
            detail = f' (last error: {last_error})' if last_error else ''
            raise Failure(f'timed out after {timeout:.0f} s waiting for {what}{detail}')
        time.sleep(interval)


# ---- screenshots (the root window read straight from the display, saved as PNG)

class _XImage(ctypes.Structure):
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int),
                ('format', ctypes.c_int), ('data', ctypes.POINTER(ctypes.c_ubyte)),
                ('byte_order', ctypes.c_int), ('bitmap_unit', ctypes.c_int),
                ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int),
                ('depth', ctypes.c_int), ('bytes_per_line', ctypes.c_int),
                ('bits_per_pixel', ctypes.c_int), ('red_mask', ctypes.c_ulong),
                ('green_mask', ctypes.c_ulong), ('blue_mask', ctypes.c_ulong)]


_X11 = None


def _x11():
    global _X11
    if _X11 is None:
        lib = ctypes.CDLL(ctypes.util.find_library('X11') or 'libX11.so.6')
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XGetImage.restype = ctypes.POINTER(_XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        _X11 = lib
    return _X11


def grab():
    """The whole screen as the display holds it: (width, height, RGB bytes). One GetImage of
    the root window; xwd -root is not used, as its per-visual assembly of the picture left
    some mapped, painted windows black."""
    x11 = _x11()
    display = x11.XOpenDisplay(None)
    if not display:
        raise OSError(f'cannot open the display {os.environ.get("DISPLAY")}')
    try:
        image = x11.XGetImage(display, x11.XDefaultRootWindow(display), 0, 0, SCREEN_W, SCREEN_H,
                              0xFFFFFFFF, 2)  # all planes, ZPixmap
        if not image:
            raise OSError('GetImage of the root window failed')
        try:
            im = image.contents
            if im.bits_per_pixel != 32 or (im.red_mask, im.green_mask, im.blue_mask) != (
                    0xFF0000, 0xFF00, 0xFF):
                raise ValueError(f'{im.bits_per_pixel} bits per pixel, masks {im.red_mask:x} '
                                 f'{im.green_mask:x} {im.blue_mask:x}')
            width, height, stride = im.width, im.height, im.bytes_per_line
            data = ctypes.string_at(im.data, stride * height)
            # Red, green, blue of each pixel, in the image's byte order.
            r, g, b = (2, 1, 0) if im.byte_order == 0 else (1, 2, 3)
        finally:
            x11.XDestroyImage(image)
    finally:
        x11.XCloseDisplay(display)
    pixels = bytearray(width * height * 3)
    for y in range(height):
        line = data[y * stride:y * stride + width * 4]
        row = pixels[y * width * 3:(y + 1) * width * 3]
        row[0::3], row[1::3], row[2::3] = line[r::4], line[g::4], line[b::4]
        pixels[y * width * 3:(y + 1) * width * 3] = row
    return width, height, bytes(pixels)


def painted(image, box):
    """True when most of the inside of `box` (x, y, w, h) is not black: the window drew itself
    (a window just mapped on Xvfb is black until it paints)."""
    width, height, pixels = image
    x, y, w, h = box
    samples = lit = 0
    for sy in range(max(y + 4, 0), min(y + h - 4, height), 7):
        for sx in range(max(x + 4, 0), min(x + w - 4, width), 7):
            i = (sy * width + sx) * 3
            samples += 1
            lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 30
    return samples > 0 and lit * 2 > samples


def save_png(image, target):
    width, height, pixels = image
    rows = b''.join(b'\0' + pixels[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))

    with open(target, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
                  + chunk(b'IDAT', zlib.compress(rows, 6)) + chunk(b'IEND', b''))


def screenshot(name, window=None, required=False):
    """Saves the screen as NAME.png; with `window` (a title), first waits until that window has
    painted itself: when it never does, fails if `required`, else notes it."""
    image = None
    try:
        if window is not None:
            try:
                image = wait_for(f'"{window}" to paint itself', lambda: (
                    lambda shot: shot if painted(shot, extents(frame(window, 5))) else None)(grab()), 10, 0.2)
            except Failure as error:
                if required:
                    raise
                log(f'   note: {error}')
        else:
            image = grab()
    finally:
        try:
            save_png(image or grab(), os.path.join(ART, name + '.png'))
        except Exception as error:
            log(f'  (no screenshot {name}: {error})')


# ---- the accessibility tree (looked up afresh every time: objects go stale)

def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == 'Orbidex':
            return app
    return None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def frames():
    """The showing top-level windows: [(title, accessible)]."""
    app = application()
    if app is None:
        return []
    return [(child.name, child) for child in app if child is not None and showing(child)]


def frame(title_part, timeout=20.0):
    def find():
        for title, node in frames():
            if title_part in title:
                return node
        return None
    return wait_for(f'the window "{title_part}" (open: {[t for t, _ in frames()]})', find, timeout)


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def caption(node):
    return ' '.join((node.name or '').split())


def find(root, role, name, only_showing=True):
    for node in walk(root):
        if node.getRole() == role and caption(node) == name and (not only_showing or showing(node)):
            return node
    return None


def button(window_title, name, timeout=20.0):
    def look():
        node = find(frame(window_title, timeout), pyatspi.ROLE_PUSH_BUTTON, name)
        if node is not None and node.getState().contains(pyatspi.STATE_ENABLED):
            return node
        return None
    return wait_for(f'the enabled button "{name}" in "{window_title}"', look, timeout)


def press(window_title, name, timeout=20.0):
    node = button(window_title, name, timeout)
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ('press', 'click', 'activate'):
            action.doAction(i)
            return
    action.doAction(0)


def set_text(node, text):
    node.queryEditableText().setTextContents(text)


def text_of(node):
    t = node.queryText()
    return t.getText(0, t.characterCount)


def labels(title):
    """The texts of the showing labels of the window `title`."""
    return [n.name for n in walk(frame(title)) if n.getRole() == pyatspi.ROLE_LABEL
            and n.name and showing(n)]


def status_bar(words, timeout=20.0):
    """Waits until a label of the main window holds `words`; its text."""
    return wait_for(f'the main window saying "{words}" (it says {labels(MAIN)})',
                    lambda: next((t for t in labels(MAIN) if words in t), None), timeout)


def key(field, keysym, name):
    """Types one key into `field` through the display, as the keyboard does."""
    field.queryComponent().grabFocus()
    wait_for(f'the focus in the field to type {name}',
             lambda: field.getState().contains(pyatspi.STATE_FOCUSED), 5)
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


# ---- checks

def check(name, function, expected_pending=None):
    """Runs one check; a failure is recorded and the run goes on. `expected_pending` names
    a fix not yet merged: its failure is reported but does not fail the run."""
    log(f'== {name}')
    try:
        function()
        log(f'   ok: {name}')
        if expected_pending:
            log(f'   NOTE: {name} passed although marked pending ({expected_pending}): '
                'remove the mark')
    except Exception as error:
        detail = str(error) if isinstance(error, Failure) else traceback.format_exc()
        try:
            screenshot('failed-' + name.replace(' ', '-').replace('/', '-').replace('"', ''))
        except Exception:
            pass
        close_screens()
        if expected_pending:
            log(f'   PENDING: {name}: {detail} [{expected_pending}]')
            pending.append(name)
        else:
            log(f'   FAILED: {name}: {detail}')
            failures.append(name)


def close_screens():
    """Leaves every screen a failed check left open (a box first, then "Sair")."""
    for _ in range(4):
        for title, node in frames():
            if title == 'PALVO KESTRA':
                continue
            for name in ('Cancelar', 'Não', 'OK', 'Sair'):
                target = find(node, pyatspi.ROLE_PUSH_BUTTON, name)
                if target is not None:
                    try:
                        target.queryAction().doAction(0)
                    except Exception:
                        pass
                    break
        time.sleep(0.5)


def inside_screen(title, node):
    x, y, w, h = extents(node)
    if x < 0 or y < 0 or x + w > SCREEN_W or y + h > SCREEN_H:
        raise Failure(f'"{title}" lies at {x},{y} size {w}x{h}, outside the {SCREEN_W}x{SCREEN_H} screen')


# ---- the processes under test

class VirtualPrinter:
    """A new printer (its own state file) on the link PORT."""
    def __init__(self, name='vprinter'):
        if os.path.lexists(PORT):
            os.unlink(PORT)
        self.log = open(os.path.join(ART, 'vprinter.log'), 'a')
        self.process = started(subprocess.Popen(
            [VPRINTER, '--model', 'TR-30 M', '--speed', '115200', '--port-coding', 'serial',
             '--no-announce', '--link', PORT, '--state', os.path.join(WORK, name + '.state')],
            stdin=subprocess.PIPE, stdout=self.log, stderr=subprocess.STDOUT, text=True))
        wait_for('the virtual printer\'s device', lambda: os.path.exists(PORT), 20)

    def control(self, line):
        self.process.stdin.write(line + '\n')
        self.process.stdin.flush()

    def stop(self):
        if self.process.poll() is None:
            try:
                self.control('quit')
                self.process.wait(10)
            except Exception:
                self.process.kill()
                self.process.wait(10)


class Orbidex:
    def __init__(self):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1', ORBIDEX_PORTS='COM1=' + PORT)
        self.log = open(os.path.join(ART, 'orbidex.log'), 'a')
        self.process = started(subprocess.Popen([os.path.join(BIN, 'orbidex')], env=env,
                                                stdout=self.log, stderr=subprocess.STDOUT))
        self.pid = self.process.pid

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait(10)


def holders(path):
    """The processes that hold `path` (the printer's device) open."""
    device = os.path.realpath(path)
    found = []
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            for fd in os.listdir(f'/proc/{pid}/fd'):
                if os.path.realpath(f'/proc/{pid}/fd/{fd}') == device:
                    found.append(int(pid))
                    break
        except OSError:
            pass
    return found


def orbidex_processes():
    found = []
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            exe = os.readlink(f'/proc/{pid}/exe')
        except OSError:
            continue
        if exe == os.path.join(BIN, 'orbidex'):
            found.append(int(pid))
    return found


# ---- the flows

MAIN = 'PALVO KESTRA'
# The main window's buttons and the screens they open.
SCREENS = [
    ('Editar Dados', 'Parâmetros de Iniciação da Impressora'),
    ('Enviar Dados', 'Iniciação da Impressora'),
    ('Ajustes/Interv.', 'Intervenção Técnica'),
    ('Gravar Usuário', 'Gravação do Usuário'),
    ('Fiscal', 'Vendas e Comprovantes'),
    ('Status', 'Status Fiscais'),
    ('Sensores', 'Teste de Sensores e Acionamentos'),
    ('Relatórios', 'Comandos de Relatórios'),
]
# Screens whose placement inside the screen is known to fail (none now).
PLACEMENT_PENDING = {}
# Screens known not to paint themselves when shown (none now).
PAINT_PENDING = {}


def other_frame(known):
    """The one showing window whose title is not in `known`."""
    def look():
        for title, node in frames():
            if title not in known:
                return title, node
        return None
    return wait_for(f'a new window (open: {[t for t, _ in frames()]})', look)


def wait_closed(title, timeout=20.0):
    wait_for(f'"{title}" to close', lambda: all(t != title for t, _ in frames()), timeout)


def leave_if_open(title):
    if any(t == title for t, _ in frames()):
        leave_screen(title)


def open_screen(caption_text, title):
    press(MAIN, caption_text)
    return frame(title)


def leave_screen(title):
    press(title, 'Sair')
    wait_closed(title)


def check_screen(caption_text, title):
    open_screen(caption_text, title)
    wait_for(f'"{title}" to settle', lambda: extents(frame(title))[2] > 0)
    try:
        inside_screen(title, frame(title))
    finally:
        screenshot('screen-' + caption_text.replace('/', '-').replace(' ', '-'), title)
        leave_screen(title)


def check_painted(caption_text, title):
    open_screen(caption_text, title)
    try:
        screenshot('painted-' + caption_text.replace('/', '-').replace(' ', '-'), title, required=True)
    finally:
        leave_screen(title)


def file_dialog(title_before, path, accept):
    """Fills the open file dialog (the one new window) with `path` and presses `accept`;
    the dialog's buttons must be Portuguese."""
    def look():
        # Found by its file name field, in either language, so English says so below.
        for title, node in frames():
            if any(find(node, pyatspi.ROLE_TEXT, label) is not None
                   for label in ('Nome do arquivo:', 'File name:')):
                return title, node
        return None
    dialog_title, dialog = wait_for(f'a file dialog (open: {[t for t, _ in frames()]})', look)
    names = sorted(caption(n) for n in walk(dialog)
                   if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and showing(n)
                   and caption(n) in ('Salvar', 'Abrir', 'Cancelar', 'Save', 'Open', 'Cancel'))
    if names != sorted([accept, 'Cancelar']):
        raise Failure(f'the file dialog "{dialog_title}" shows the buttons {names}, '
                      f'not "{accept}" and "Cancelar"')
    field = wait_for('the file name field',
                     lambda: find(frame(dialog_title), pyatspi.ROLE_TEXT, 'Nome do arquivo:'))
    set_text(field, path)
    press(dialog_title, accept)
    return dialog_title


def answer_box(words, answer, timeout=20.0):
    """Presses `answer` in the message box whose text holds `words` (its title may be its
    owner's, so the box is found by its text)."""
    def look():
        for title, node in frames():
            if any(n.getRole() == pyatspi.ROLE_LABEL and words in (n.name or '')
                   for n in walk(node)):
                target = find(node, pyatspi.ROLE_PUSH_BUTTON, answer)
                if target is not None:
                    return title, target
        return None
    title, target = wait_for(f'the box saying "{words}" with "{answer}"', look, timeout)
    screenshot('box-' + ''.join(c if c.isalnum() else '-' for c in words).strip('-'))
    target.queryAction().doAction(0)
    return title


def editor_flow(printer):
    editor = 'Parâmetros de Iniciação da Impressora'
    first = os.path.join(WORK, 'configuracao.c2k')
    cleared = os.path.join(WORK, 'limpa.c2k')
    again = os.path.join(WORK, 'importada.c2k')
    open_screen('Editar Dados', editor)
    # Slow replies, so the read's busy buttons are seen.
    printer.control('delay 150')
    press(editor, 'Ler Todos Impr.')
    wait_for('"Ler Todos Impr." to be busy', lambda: find(
        frame(editor), pyatspi.ROLE_PUSH_BUTTON, 'Ler Todos Impr.').getState().contains(
            pyatspi.STATE_ENABLED) is False, 10, 0.02)
    button(editor, 'Ler Todos Impr.', 60)
    printer.control('delay 0')
    page = find(frame(editor), pyatspi.ROLE_PAGE_TAB, 'Configurações 1', only_showing=False)
    page.queryAction().doAction(0)
    # The page's first field is the application name ("Nome do Programa Aplicativo:").
    name = wait_for('the application name field', lambda: next(
        (n for n in walk(frame(editor)) if n.getRole() == pyatspi.ROLE_TEXT and showing(n)), None))
    set_text(name, 'TESTE DE MESA')

    press(editor, 'Salvar Dados')
    file_dialog(editor, first, 'Salvar')
    wait_for(f'{first} to be written', lambda: os.path.exists(first) and os.path.getsize(first) == 1582)
    saved = open(first, 'rb').read()
    if b'TESTE DE MESA' not in saved:
        raise Failure('the saved configuration lacks the application name typed in')
    # Saving over it asks in Portuguese.
    os.utime(first, (0, 0))
    press(editor, 'Salvar Dados')
    file_dialog(editor, first, 'Salvar')
    answer_box('já existe', 'Sim')
    wait_for(f'{first} to be written again', lambda: os.path.getmtime(first) > 0)

    press(editor, 'Limpar Telas')
    press(editor, 'Salvar Dados')
    file_dialog(editor, cleared, 'Salvar')
    wait_for(f'{cleared} to be written', lambda: os.path.exists(cleared) and os.path.getsize(cleared) == 1582)
    # Cleared, the required application name is blank: saved, and said at once.
    answer_box('aba "Configurações 1"', 'OK')
    if open(cleared, 'rb').read() == saved:
        raise Failure('"Limpar Telas" left the configuration as it was')

    press(editor, 'Importar Dados')
    file_dialog(editor, first, 'Abrir')
    press(editor, 'Salvar Dados')
    file_dialog(editor, again, 'Salvar')
    wait_for(f'{again} to be written', lambda: os.path.exists(again) and os.path.getsize(again) == 1582)
    if open(again, 'rb').read() != saved:
        raise Failure('the imported configuration, saved again, differs from the one saved first')
    screenshot('editor-after-import')
    leave_screen(editor)


def box_texts():
    """The texts of the message boxes on screen ("Erro", "Aviso", ...)."""
    texts = []
    for title, node in frames():
        if title in ('Erro', 'Aviso'):
            texts.append(title + ': ' + ' '.join(caption(n) for n in walk(node)
                                                  if n.getRole() == pyatspi.ROLE_LABEL and n.name))
    return texts


def send_and_wait(title, name='Enviar'):
    """Presses `name` and waits until the screen's printer job ended (the button is enabled
    again and "Aguarde..." is gone); a message box that comes up fails the step."""
    press(title, name)
    def idle():
        boxes = box_texts()
        if boxes:
            raise Failure(f'"{name}" in "{title}" answered {boxes}')
        node = next((n for t, n in frames() if t == title), None)
        if node is None:
            return True  # the screen hid itself when done
        busy = find(node, pyatspi.ROLE_LABEL, 'Aguarde...')
        ready = find(node, pyatspi.ROLE_PUSH_BUTTON, name)
        return busy is None and ready is not None and ready.getState().contains(pyatspi.STATE_ENABLED)
    # The job may still be queued right after the press: settle first.
    time.sleep(0.3)
    end = time.monotonic() + 30
    while True:
        try:
            if idle():
                break
        except Failure:
            raise
        except Exception:
            pass
        if time.monotonic() > end:
            raise Failure(f'"{name}" in "{title}" did not finish in 30 s')
        time.sleep(0.1)
    boxes = box_texts()
    if boxes:
        raise Failure(f'"{name}" in "{title}" answered {boxes}')


def printer_coo(printer):
    """The COO the virtual printer reports on its status line."""
    log_path = os.path.join(ART, 'vprinter.log')
    before = os.path.getsize(log_path)
    printer.control('status')
    def read():
        with open(log_path) as f:
            f.seek(before)
            for line in f:
                if ', COO ' in line:
                    return line.split(', COO ')[1][:6]
        return None
    return wait_for('the virtual printer\'s status line', read, 10)


def fill(title, role, name, text, index=0):
    fields = [n for n in walk(frame(title)) if n.getRole() == role and caption(n) == name and showing(n)]
    if len(fields) <= index:
        raise Failure(f'no field "{name}" (#{index}) in "{title}"')
    set_text(fields[index], text)
    wait_for(f'"{name}" in "{title}" to read {text!r}', lambda: text_of(fields[index]) == text, 5)


def showing_combo(title):
    return next((n for n in walk(frame(title)) if n.getRole() == pyatspi.ROLE_COMBO_BOX
                 and showing(n)), None)


def choose(name, title):
    """Picks `name` in the first showing list of the window `title` as assistive tools do:
    through the list's own items (their "Toggle" action), the list closed."""
    combo = wait_for(f'a list in "{title}"', lambda: showing_combo(title))
    items = [item for view in combo for item in view if item is not None]
    target = next((item for item in items if caption(item) == name), None)
    if target is None:
        raise Failure(f'the list in "{title}" offers no "{name}" (it offers '
                      f'{[caption(item) for item in items]})')
    action = target.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    action.doAction(names.index('toggle') if 'toggle' in names else 0)
    wait_for(f'the list in "{title}" to show "{name}"',
             lambda: caption(showing_combo(title)) == name, 5)


COUPON = {}


def coupon_flow(printer):
    """Opens a coupon and sells an item from the console's screens, then totals it."""
    console = 'Vendas e Comprovantes'
    coo = printer_coo(printer)
    COUPON['coo'] = coo
    open_screen('Fiscal', console)
    screenshot('console', console)

    press(console, 'Abertura de CF')
    frame('Abertura de CF/CNF')
    send_and_wait('Abertura de CF/CNF', 'Abrir')
    leave_if_open('Abertura de CF/CNF')

    item = 'Registro de Item em CF'
    press(console, 'Registro Item CF')
    frame(item)
    fill(item, pyatspi.ROLE_TEXT, 'Código', '789')
    fill(item, pyatspi.ROLE_TEXT, 'Descrição', 'ARROZ')
    # Value, then quantity: the two unnamed amount fields, in that order.
    fill(item, pyatspi.ROLE_TEXT, '', '000.002,50', 0)
    fill(item, pyatspi.ROLE_TEXT, '', '00.002,00', 1)
    # Backspace takes the last digit back out; a digit enters from the right again.
    quantity = [n for n in walk(frame(item)) if n.getRole() == pyatspi.ROLE_TEXT
                and caption(n) == '' and showing(n)][1]
    key(quantity, 0xff08, 'Backspace')
    wait_for('Backspace to take the last digit out', lambda: text_of(quantity) == '00.000,20', 5)
    key(quantity, ord('0'), '0')
    wait_for('the digit to enter from the right', lambda: text_of(quantity) == '00.002,00', 5)
    screenshot('coupon-item', item)
    send_and_wait(item)
    leave_if_open(item)

    total = 'Totalização do Cupom Fiscal'
    press(console, 'Totalização')
    frame(total)
    send_and_wait(total)
    leave_if_open(total)
    COUPON['totalled'] = True


def payment_flow(printer):
    """Pays the coupon in cash and closes it: the printer's COO moves on by one."""
    console = 'Vendas e Comprovantes'
    if not COUPON.get('totalled'):
        raise Failure('no coupon was totalled before')
    coo = COUPON['coo']
    if not any(t == console for t, _ in frames()):
        open_screen('Fiscal', console)
    payment = 'Pagamento'
    press(console, 'Pagamentos')
    frame(payment)
    opened = wait_for('the payment method shown', lambda: (
        lambda combo: combo is not None and (caption(combo),))(showing_combo(payment)))[0]
    if opened != 'Dinheiro':
        raise Failure(f'"Pagamento" opened showing the method {opened!r}, not "Dinheiro"')
    # Cleared by "Limpar", the method is chosen again through the list's items.
    press(payment, 'Limpar')
    wait_for('"Limpar" to clear the method', lambda: caption(showing_combo(payment)) == '', 5)
    choose('Dinheiro', payment)
    fill(payment, pyatspi.ROLE_TEXT, 'Valor', '0.000.000.005,00')
    send_and_wait(payment)
    # The 5,00 paid is the whole total: nothing is left to pay.
    balance = text_of(next(n for n in walk(frame(payment)) if n.getRole() == pyatspi.ROLE_TEXT
                           and caption(n) == 'Saldo' and showing(n)))
    if not balance.endswith('0.000.000.000,00'):
        raise Failure(f'after paying the whole total "Saldo" reads {balance!r}')
    screenshot('coupon-payment', payment)
    leave_if_open(payment)

    closing = 'Fechamento'
    press(console, 'Fechamento')
    frame(closing)
    send_and_wait(closing)
    leave_if_open(closing)
    leave_screen(console)

    after = printer_coo(printer)
    if int(after) != int(coo) + 1:
        raise Failure(f'the printer\'s COO went from {coo} to {after}, not to the next number')


def offline_then_on(printer):
    """Started with the printer off, the window is off-line; switched on, the printer is found
    without a click."""
    status_bar('MODO OFFLINE', 60)
    screenshot('main-offline', MAIN)
    printer.control('on')
    wait_for('the printer found by itself', lambda: any(
        'Núm. Série' in t and '?' not in t for t in labels(MAIN)), 40)


def lost_printer(printer):
    """A printer switched off is said to be lost on the status bar, and an action that needs
    it says so when pressed; switched on, it is found again."""
    printer.control('off')
    status_bar('IMPRESSORA NÃO RESPONDE', 30)
    screenshot('main-lost', MAIN)
    reports = 'Comandos de Relatórios'
    open_screen('Relatórios', reports)
    press(reports, 'Leitura X')
    answer_box('Não existe impressora!', 'OK', 40)
    leave_screen(reports)
    printer.control('on')
    wait_for('the printer found again', lambda: any(
        'Núm. Série' in t and '?' not in t for t in labels(MAIN)), 40)


def permanent_writes_ask():
    """"Gravar" in the owner wizard and "Continuar" in the send run ask first; "Não" leaves
    the printer as it was."""
    owner = 'Gravação do Usuário'
    open_screen('Gravar Usuário', owner)
    fill(owner, pyatspi.ROLE_TEXT, '', '11.222.333/0001-81', 0)
    fill(owner, pyatspi.ROLE_TEXT, 'IE:', '123456789')
    fill(owner, pyatspi.ROLE_TEXT, 'IM:', '98765')
    press(owner, 'Gravar')
    title = answer_box('não pode ser desfeita', 'Não')
    if title != 'Aviso':
        raise Failure(f'the owner question is titled "{title}", not "Aviso"')
    leave_screen(owner)
    send = 'Iniciação da Impressora'
    open_screen('Enviar Dados', send)
    press(send, 'Continuar')
    title = answer_box('não pode ser recuperada', 'Não')
    if title != 'Aviso':
        raise Failure(f'the send question is titled "{title}", not "Aviso"')
    button(send, 'Continuar')
    leave_screen(send)


def editor_header_stays():
    """The captions of an editor table stay in view when its rows scroll."""
    editor = 'Parâmetros de Iniciação da Impressora'
    open_screen('Editar Dados', editor)
    page = find(frame(editor), pyatspi.ROLE_PAGE_TAB, 'Formas de Pagamento', only_showing=False)
    page.queryAction().doAction(0)
    table = wait_for('the payments table', lambda: next(
        (n for n in walk(frame(editor)) if n.getRole() == pyatspi.ROLE_TABLE and showing(n)), None))
    tx, ty, tw, th = extents(table)
    # The table's own vertical scroll bar: upright, at its right edge.
    bar = next((n for n in walk(frame(editor)) if n.getRole() == pyatspi.ROLE_SCROLL_BAR
                and showing(n) and extents(n)[3] > extents(n)[2]
                and tx + tw - 40 <= extents(n)[0] <= tx + tw + 10), None)
    if bar is None:
        raise Failure('the payments table shows no vertical scroll bar at 1366x768')
    value = bar.queryValue()
    value.currentValue = value.maximumValue
    wait_for('the table scrolled to its end', lambda: bar.queryValue().currentValue == value.maximumValue, 5)
    x, y, w, h = extents(table)
    header = wait_for('the "Descrição" caption', lambda: next(
        (n for n in walk(table) if 'Descrição' in (n.name or '') and showing(n)), None), 5)
    hx, hy, hw, hh = extents(header)
    if not (y <= hy and hy + hh <= y + h and hw > 0):
        raise Failure(f'the caption "Descrição" lies at {hx},{hy} {hw}x{hh}, outside the table at '
                      f'{x},{y} {w}x{h} after scrolling')
    last = wait_for('the last row in view', lambda: next(
        (n for n in walk(table) if caption(n) == 'FP20' and showing(n)), None), 5)
    screenshot('editor-scrolled', editor)
    leave_screen(editor)


def reading_ends_while_asked(printer, app):
    """Closing during a reading and leaving the question open: when the reading ends, the
    question goes, one box at a time, and the window closes as asked."""
    start_reading(printer, os.path.join(WORK, 'fita-fim.txt'))
    subprocess.run(['wmctrl', '-c', MAIN], check=True, timeout=10)
    wait_for('the question "Interromper e sair?"', lambda: any(
        'Interromper e sair?' in (n.name or '') for _, f in frames() for n in walk(f)), 20)
    printer.control('delay 0')
    # The box of the reading's end ("Arquivo Recebido!", or why not) takes the question's
    # place: never both at once.
    def question_gone():
        if app.process.poll() is not None:
            return 'exited'
        boxes = [(t, [n.name or '' for n in walk(f) if n.getRole() == pyatspi.ROLE_LABEL
                      and showing(n)]) for t, f in frames() if t in ('Aviso', 'Erro')]
        asked = any('Interromper e sair?' in ' '.join(texts) for _, texts in boxes)
        others = [t for t, texts in boxes if 'Interromper e sair?' not in ' '.join(texts)]
        if asked and others:
            raise Failure(f'a box "{others[0]}" and "Interromper e sair?" are on screen together')
        return None if asked else (others[0] if others else None)
    ended = wait_for('the question to go when the reading ended', question_gone, 90)
    screenshot('reading-ended-under-question')
    if ended != 'exited':
        node = next(f for t, f in frames() if t == ended)
        find(node, pyatspi.ROLE_PUSH_BUTTON, 'OK').queryAction().doAction(0)
    try:
        app.process.wait(30)
    except subprocess.TimeoutExpired:
        raise Failure(f'orbidex still runs 30 s after the reading ended; windows: '
                      f'{[t for t, _ in frames()]}')
    if any('Interromper' in (n.name or '') for _, f in frames() for n in walk(f)):
        raise Failure('the question stayed after the reading ended')


def start_reading(printer, target):
    reports, tape = 'Comandos de Relatórios', 'Fita Detalhe'
    wait_for('the printer found again', lambda: any(
        'Núm. Série' in (n.name or '') for n in walk(frame(MAIN, 60))), 60)
    open_screen('Relatórios', reports)
    press(reports, 'Fita Detalhe')
    frame(tape)
    # Every reply late: the reading is still running when the window closes.
    printer.control('delay 3000')
    press(tape, 'Continuar')
    file_dialog(tape, target, 'Salvar')
    try:
        press('Filtros de Leitura da MFD', 'Continuar', timeout=5)
    except Failure:
        pass  # this model and firmware read without filters
    wait_for('the reading to run ("Cancelar" shown)',
             lambda: find(frame(tape), pyatspi.ROLE_PUSH_BUTTON, 'Cancelar'), 20)


def close_during_reading(printer, app):
    start_reading(printer, os.path.join(WORK, 'fita.txt'))
    screenshot('reading')  # no wait: the reading must still run when the window closes
    subprocess.run(['wmctrl', '-c', MAIN], check=True, timeout=10)
    answer_box('Interromper e sair?', 'Sim')
    try:
        app.process.wait(45)
    except subprocess.TimeoutExpired:
        raise Failure(f'orbidex (pid {app.pid}) still runs 45 s after "Sim"; windows: '
                      f'{[t for t, _ in frames()]}')
    left = orbidex_processes()
    if left:
        raise Failure(f'orbidex processes remain: {left}')
    held = [pid for pid in holders(PORT) if pid != printer.process.pid]
    if held:
        raise Failure(f'the port {os.path.realpath(PORT)} is still held by {held}')
    printer.control('delay 0')


def main():
    printer = VirtualPrinter()
    printer.control('off')
    wait_for('the printer switched off', lambda: not os.path.exists(PORT), 20)
    app = Orbidex()
    try:
        check('off-line at start, the window finds the printer switched on by itself',
              lambda: offline_then_on(printer))
        screenshot('main', MAIN)
        check('the main window lies inside the screen', lambda: inside_screen(MAIN, frame(MAIN)))
        for caption_text, title in SCREENS:
            check(f'screen "{title}" lies inside the screen',
                  lambda c=caption_text, t=title: check_screen(c, t), PLACEMENT_PENDING.get(title))
            check(f'screen "{title}" paints itself when shown',
                  lambda c=caption_text, t=title: check_painted(c, t), PAINT_PENDING.get(title))
        check('"Gravar" and "Continuar" ask before permanent writes', permanent_writes_ask)
        check('data editor: read all, save, clear, import', lambda: editor_flow(printer))
        check('data editor: the table captions stay while the rows scroll', editor_header_stays,
              'the table\'s scroll bar is not found through AT-SPI yet; the offscreen editor test '
              'checks the captions after scrolling')
        check('one fiscal coupon: opening, item and totalization', lambda: coupon_flow(printer))
        check('one fiscal coupon: payment in cash and closing', lambda: payment_flow(printer))
        check('a printer switched off is shown lost, and found again', lambda: lost_printer(printer))
        # A new printer and a new Orbidex: whatever the checks above left open does not
        # decide this one.
        app.stop()
        printer.stop()
        printer = VirtualPrinter('vprinter-reading')
        app = Orbidex()
        check('closing during a reading that then ends: one box at a time, then closed',
              lambda: reading_ends_while_asked(printer, app))
        app.stop()
        app = Orbidex()
        check('closing during a detail-tape reading ends the process and frees the port',
              lambda: close_during_reading(printer, app))
    finally:
        app.stop()
        printer.stop()
    log('')
    if pending:
        log(f'pending (known, not failing the run): {", ".join(pending)}')
    if failures:
        log(f'desktop test: {len(failures)} check(s) failed: {", ".join(failures)}')
        return 1
    log('desktop test: every check passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
