#!/usr/bin/python3
"""Makes the guide's pictures: drives the real window through AT-SPI (as the desktop test
does, under the display, window manager and buses run.sh starts) against a virtual printer,
and saves each screen, cut to its window, as ORBIDEX_SCREENSHOTS/NAME.png."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as d  # noqa: E402  (reads run.sh's environment)

OUT = os.environ['ORBIDEX_SCREENSHOTS']
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The window manager's title bar and border around a window's client area.
TITLE, BORDER = 24, 2
MAIN = d.MAIN
done = []


def crop(image, box):
    width, height, pixels = image
    x, y, w, h = box
    left, top = max(x - BORDER, 0), max(y - TITLE, 0)
    right, bottom = min(x + w + BORDER, width), min(y + h + BORDER, height)
    rows = [pixels[(row * width + left) * 3:(row * width + right) * 3] for row in range(top, bottom)]
    return right - left, bottom - top, b''.join(rows)


def shoot(name, title, settle=0.5):
    """Saves the window `title` once it has painted itself (and `settle` seconds more for
    what its printer job fills in)."""
    node = d.frame(title)
    d.wait_for(f'"{title}" to paint itself',
               lambda: d.painted(d.grab(), d.extents(d.frame(title, 5))), 20, 0.2)
    time.sleep(settle)
    image = crop(d.grab(), d.extents(node))
    d.save_png(image, os.path.join(OUT, name + '.png'))
    done.append(name)
    d.log(f'   {name}.png: {title} ({image[0]}x{image[1]})')


def idle(title, name):
    """Waits until the button `name` of `title` is enabled again (its printer job ended)."""
    d.button(title, name, 60)


def wait_no_busy(title, timeout=60):
    d.wait_for(f'"{title}" to finish its printer work', lambda: d.find(
        d.frame(title), d.pyatspi.ROLE_LABEL, 'Aguarde...') is None, timeout)


def main():
    os.makedirs(OUT, exist_ok=True)
    printer = d.VirtualPrinter()
    app = d.Orbidex()
    try:
        d.wait_for('the printer\'s serial number in the status bar', lambda: any(
            'Núm. Série' in (n.name or '') for n in d.walk(d.frame(MAIN, 60))), 60)
        shoot('principal', MAIN, 1.0)

        d.press(MAIN, 'Visualizar Comandos')
        viewer = 'Visualização dos Comandos'
        d.frame(viewer)
        time.sleep(4)  # the connection watch's status requests fill the traffic
        shoot('visualizar-comandos', viewer)
        d.press(MAIN, 'Visualizar Comandos')
        d.wait_closed(viewer)

        for caption, title, name in [
                ('Status', 'Status Fiscais', 'status'),
                ('Gravar Usuário', 'Gravação do Usuário', 'gravar-usuario'),
                ('Fiscal', 'Vendas e Comprovantes', 'console-fiscal'),
                ('Sensores', 'Teste de Sensores e Acionamentos', 'sensores')]:
            d.open_screen(caption, title)
            shoot(name, title, 2.0)
            d.leave_screen(title)

        editor = 'Parâmetros de Iniciação da Impressora'
        d.open_screen('Editar Dados', editor)
        d.press(editor, 'Ler Todos Impr.')
        time.sleep(0.5)
        idle(editor, 'Ler Todos Impr.')
        shoot('editar-dados', editor)
        d.leave_screen(editor)

        send = 'Iniciação da Impressora'
        d.open_screen('Enviar Dados', send)
        shoot('enviar-dados', send)
        d.press(send, 'Preparar Logotipo...')
        logo = 'Preparar Logotipo'
        d.frame(logo)
        d.press(logo, 'Abrir Imagem...')
        d.file_dialog(logo, os.path.join(SOURCE, 'packaging', 'orbidex.svg'), 'Abrir')
        time.sleep(1.0)
        shoot('preparar-logotipo', logo)
        d.press(logo, 'Sair')
        d.wait_closed(logo)
        d.leave_screen(send)

        reports = 'Comandos de Relatórios'
        d.open_screen('Relatórios', reports)
        wait_no_busy(reports)
        shoot('relatorios', reports, 1.0)
        d.press(reports, 'Leitura MF')
        shoot('memoria-fiscal', 'Leitura da Memória Fiscal')
        d.leave_screen('Leitura da Memória Fiscal')
        d.press(reports, 'Fita Detalhe')
        shoot('fita-detalhe', 'Fita Detalhe')
        d.leave_screen('Fita Detalhe')
        d.leave_screen(reports)

        # The intervention screen after a clock adjustment, in MIT: "Cadastro MFD" shows.
        printer.control('mit on')
        time.sleep(1)
        intervention = 'Intervenção Técnica'
        d.open_screen('Ajustes/Interv.', intervention)
        d.press(intervention, 'Aj. Relógio')
        d.answer_box('Ajuste do relógio realizado', 'OK', 30)
        shoot('intervencao', intervention, 1.5)
        d.press(intervention, 'Cadastro MFD')
        d.answer_box('Deseja continuar?', 'Sim')
        shoot('cadastro-mfd', 'Cadastro MFD', 2.0)
        d.leave_screen('Cadastro MFD')
        d.leave_screen(intervention)
    finally:
        app.stop()
        printer.stop()
    d.log(f'screenshots: {len(done)} pictures in {OUT}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
