#!/usr/bin/python3
"""Drives Orbidex through its real window, as assistive tools do (AT-SPI), under the private
X display, window manager and buses that run.sh starts. Each check says what it saw."""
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


# ---- screenshots (xwd, turned into PNG without extra packages)

def grab():
    """The whole screen: (width, height, RGB bytes)."""
    raw = os.path.join(WORK, 'grab.xwd')
    subprocess.run(['xwd', '-root', '-silent', '-out', raw], check=True, timeout=20)
    data = open(raw, 'rb').read()
    os.unlink(raw)
    header = struct.unpack('>25I', data[:100])
    header_size, width, height, byte_order = header[0], header[4], header[5], header[7]
    step, bytes_per_line = header[11] // 8, header[12]
    if step not in (3, 4):
        raise ValueError(f'{header[11]} bits per pixel')
    offset = header_size + header[19] * 12
    pixels = bytearray(width * height * 3)
    for y in range(height):
        start = offset + y * bytes_per_line
        line = data[start:start + width * step]
        row = pixels[y * width * 3:(y + 1) * width * 3]
        if byte_order == 0:  # least significant byte first: blue, green, red
            row[0::3], row[1::3], row[2::3] = line[2::step], line[1::step], line[0::step]
        else:
            first = step - 3
            row[0::3], row[1::3], row[2::3] = line[first::step], line[first + 1::step], line[first + 2::step]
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
# The payment screen opens with no method chosen ("Enviar" then answers "texto ou valor
# excede o tamanho permitido"), and its list could not be driven from here.
PAYMENT_PENDING = ('the payment screen opens with no method chosen; drop this mark once it '
                   'opens on the first method')
# These screens stay black under openbox until they are moved or raised again: their first
# expose is lost. Drop each entry once the screen paints itself when shown.
UNPAINTED = 'stays black until moved (first paint lost when shown); drop this entry once fixed'
PAINT_PENDING = {
    'Teste de Sensores e Acionamentos': UNPAINTED,
    'Comandos de Relatórios': UNPAINTED,
}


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


def choose(name, title):
    """Picks `name` in the first combo box of the window `title` as a person would with the
    keyboard: the window active, the combo focused, Down until it shows `name`."""
    def combo():
        return next(n for n in walk(frame(title)) if n.getRole() == pyatspi.ROLE_COMBO_BOX and showing(n))
    subprocess.run(['wmctrl', '-a', title], timeout=10)
    for _ in range(21):
        shown = caption(combo())
        if shown == name:
            return
        combo().queryComponent().grabFocus()
        time.sleep(0.2)
        pyatspi.Registry.generateKeyboardEvent(0xff54, None, pyatspi.KEY_SYM)  # Down
        try:
            wait_for(f'the list in "{title}" to move', lambda: caption(combo()) != shown, 2)
        except Failure:
            break
    raise Failure(f'the list in "{title}" never showed "{name}" (it shows "{caption(combo())}")')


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
    def method():
        node = next((n for n in walk(frame(payment)) if n.getRole() == pyatspi.ROLE_COMBO_BOX
                     and showing(n)), None)
        return caption(node) if node is not None else None
    if method() != 'Dinheiro':
        log(f'   note: "Pagamento" opened showing the method {method()!r}, not "Dinheiro"')
        choose('Dinheiro', payment)
    fill(payment, pyatspi.ROLE_TEXT, 'Valor', '0.000.000.005,00')
    send_and_wait(payment)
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


def close_during_reading(printer, app):
    reports, tape = 'Comandos de Relatórios', 'Fita Detalhe'
    target = os.path.join(WORK, 'fita.txt')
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
    app = Orbidex()
    try:
        check('the main window finds the printer', lambda: wait_for(
            'the printer\'s serial number in the status bar',
            lambda: any('Núm. Série' in (n.name or '') for n in walk(frame(MAIN, 60))), 60))
        screenshot('main', MAIN)
        check('the main window lies inside the screen', lambda: inside_screen(MAIN, frame(MAIN)))
        for caption_text, title in SCREENS:
            check(f'screen "{title}" lies inside the screen',
                  lambda c=caption_text, t=title: check_screen(c, t), PLACEMENT_PENDING.get(title))
            check(f'screen "{title}" paints itself when shown',
                  lambda c=caption_text, t=title: check_painted(c, t), PAINT_PENDING.get(title))
        check('data editor: read all, save, clear, import', lambda: editor_flow(printer))
        check('one fiscal coupon: opening, item and totalization', lambda: coupon_flow(printer))
        check('one fiscal coupon: payment in cash and closing', lambda: payment_flow(printer),
              PAYMENT_PENDING)
        # A new printer and a new Orbidex: whatever the checks above left open does not
        # decide this one.
        app.stop()
        printer.stop()
        printer = VirtualPrinter('vprinter-reading')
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
