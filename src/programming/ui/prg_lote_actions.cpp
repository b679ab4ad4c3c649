// The data editor's buttons: reads from and sends to the printer, clearing, files and logos.
#include "programming/ui/prg_lote_parts.h"

namespace orbidex {

// ---- Printer jobs

QList<QPushButton*> TfmPrgLote::ReadButtons() const {
    // btLerClicheImpr is left out of this list, so ReadPage and btLerTodosClick each append it
    // when they disable the read buttons.
    return {btLerAliqImpr,  btLerFPImpr,    btLerRGImpr,          btLerCNFNVImpr,
            btLerConf1Impr, btLerConf2Impr, btLerOperadorEmulacao};
}

// Gathers what a read needs from the screen and the application state before the job is queued, so
// the job's work runs on copies and touches no widget.
EditorReadContext TfmPrgLote::ReadContext() const {
    EditorReadContext context;
    context.model = App().PrinterModel;
    // isHidden() reports whether the panel itself was hidden; isVisible() would also turn false
    // whenever a parent is not showing, for instance when another tab is in front.
    context.calculationPanel = !PanelCalculo->isHidden();
    context.ownerCnpj = ownerCnpj_;
    return context;
}

// CheckFieldText returns a message when it refuses the text and nothing when it accepts it. The
// message is shown here, so callers just stop on false; chained with ||, they show at most one
// refusal per click.
bool TfmPrgLote::TextOk(const char* field, const QString& text, bool header) {
    if (auto message = CheckFieldText(field, S(text), header)) {
        ShowError(*message);
        return false;
    }
    return true;
}

// Clears the page on screen, reads it in a job and fills it from the result. `after` runs last,
// once the page holds what was read, and may be empty.
void TfmPrgLote::ReadPage(EditorPage page, std::function<void()> after) {
    EditorContents c = Contents();
    EditorReadContext context = ReadContext();
    // The header of a training CNPJ is not cleared, the same exception that the clear buttons and
    // the import make.
    if (page == EditorPage::Header && !IsTrainingCnpj(ownerCnpj_)) ClearHeader(c);
    // The page shows cleared while it is read.
    if (page == EditorPage::TaxRates) ClearTaxRates(c);
    if (page == EditorPage::Payments) ClearPayments(c);
    if (page == EditorPage::Reports) ClearReports(c);
    if (page == EditorPage::Vouchers) ClearVouchers(c);
    if (page == EditorPage::Operator) ClearOperator(c);
    // The job below captures this same cleared copy, so whatever the read does not fill in comes
    // back cleared and not with its old text.
    SetPage(page, c);
    QList<QWidget*> disable;
    for (QPushButton* b : ReadButtons()) disable.append(b);
    disable.append(btLerClicheImpr);
    struct Result {
        EditorContents c;
        EditorReadContext context;
    };
    Job(
        disable,
        [page, c, context]() mutable {
            // Fills the lambda's own copies in place, which is why the lambda is mutable; both
            // then travel back in Result.
            ReadEditorPage(page, c, context);
            return Result{c, context};
        },
        [this, page, after](Result r) {
            // The read works on a copy of the context, so the owner CNPJ has to be carried back to
            // the member that later clears and imports test.
            ownerCnpj_ = r.context.ownerCnpj;
            // `r.c` is a snapshot of the whole editor from before the read. Passing just `page`
            // keeps the older values of the other pages from being put back.
            SetPage(page, r.c);
            if (page == EditorPage::Header && PageControl1->currentWidget() == TabSheet3)
                TabSheet3Show();
            // Calling an empty std::function throws, hence the test.
            if (after) after();
        });
}

void TfmPrgLote::btLerImprClick(EditorPage page) {
    if (!RequirePrinter()) return;
    ReadPage(page, [] { Beep(); });
}

void TfmPrgLote::btLerTodosClick() {
    if (!RequirePrinter()) return;
    // Must come before the job is built: Contents() in the capture below is evaluated after this
    // call, so the read starts from a cleared editor. It works because btLimparTodosClick finishes
    // without queuing a job.
    btLimparTodosClick();
    QList<QWidget*> disable{btLerTodos, btLerClicheImpr};
    for (QPushButton* b : ReadButtons()) disable.append(b);
    struct Result {
        EditorContents c;
        EditorReadContext context;
    };
    Job(
        disable,
        [c = Contents(), context = ReadContext()]() mutable {
            ReadAllEditorPages(c, context);
            return Result{c, context};
        },
        [this](Result r) {
            ownerCnpj_ = r.context.ownerCnpj;
            // Here the whole editor is replaced, unlike ReadPage, which puts back a single page.
            SetContents(r.c);
            if (PageControl1->currentWidget() == TabSheet3) TabSheet3Show();
            Beep();
        });
}

void TfmPrgLote::btEviarAliqImprClick() {
    if (!RequirePrinter()) return;
    // Dropped before the send and whatever its result, since a command that fails may still have
    // reached the printer.
    App().ProgrammingCached = false;
    const int slot = Number(meNumAliq->Text());
    const bool iss = cbVincISS->isChecked();
    QString rate = meAliq->Text();
    // Blanks count as zeros: " 7,5 " becomes "07,50". The slash test comes after this, so a partly
    // typed "/ //" first turns into "/0//" and is then restored to "////".
    rate.replace(QLatin1Char(' '), QLatin1Char('0'));
    if (rate.startsWith(QLatin1Char('/'))) rate = QStringLiteral("////");
    Job(
        {}, [slot, iss, rate = S(rate)] { return SetTaxRate(slot, iss, rate); },
        [this](bool ok) {
            // The field is reset on failure too; the page is read again only when the rate was
            // accepted.
            meAliq->SetText(QStringLiteral("////"));
            if (ok)
                ReadPage(EditorPage::TaxRates, [] { Beep(); });
            else
                Beep();
        });
}

void TfmPrgLote::btPrograma1aFPVincClick() {
    if (!RequirePrinter()) return;
    App().ProgrammingCached = false;
    const int number = Number(mePrimFPVinc->Text());
    // The result is ignored: the page is read back in either case, so the screen shows what the
    // printer holds.
    Job(
        {}, [number] { return SetFirstBoundPaymentMethod(number); },
        [this](bool) { ReadPage(EditorPage::Payments, [] { Beep(); }); });
}

void TfmPrgLote::btAdicionaFPClick() {
    if (!RequirePrinter() || !TextOk("Descrição", meDescFP->text())) return;
    App().ProgrammingCached = false;
    // The widgets are read here, before the job, and their values are captured by copy.
    const int number = Number(meNumFP->Text());
    const bool fp = App().switches.FP;
    Job(
        {},
        [number, fp, desc = S(meDescFP->text())] { return SendPaymentMethod(number, desc, fp); },
        [this](bool ok) {
            // On failure the description stays in its field, so the user can try again without
            // retyping it.
            if (!ok) return Beep();
            meDescFP->clear();
            ReadPage(EditorPage::Payments, [] { Beep(); });
        });
}

void TfmPrgLote::btEnviarRGImprClick() {
    if (!RequirePrinter() || !TextOk("Descrição", meDescRG->text())) return;
    App().ProgrammingCached = false;
    const int number = Number(meNumRG->Text());
    Job(
        {}, [number, name = S(meDescRG->text())] { return SetReportName(number, name); },
        [this](bool ok) {
            // Same pattern as btAdicionaFPClick: the typed name is cleared and the page read back
            // only after a successful send.
            if (!ok) return Beep();
            meDescRG->clear();
            ReadPage(EditorPage::Reports, [] { Beep(); });
        });
}

void TfmPrgLote::btEnviarCNFNVImprClick() {
    if (!RequirePrinter() || !TextOk("Descrição", meDescCNFNV->text())) return;
    App().ProgrammingCached = false;
    const int number = Number(meNumCNFNV->Text());
    Job(
        {}, [number, name = S(meDescCNFNV->text())] { return SetVoucherName(number, name); },
        [this](bool ok) {
            if (!ok) return Beep();
            meDescCNFNV->clear();
            ReadPage(EditorPage::Vouchers, [] { Beep(); });
        });
}

void TfmPrgLote::EnviarConfig1ImprClick() {
    if (!RequirePrinter()) return;
    // The four currency texts are checked as one joined string, so a refusal names the group and
    // not the single field.
    if (!TextOk("Nome do Programa Aplicativo", edNomeAplicativo1->text()) ||
        !TextOk("Moeda para cheques", edNomeSing->text() + edNomePlural->text() +
                                          edFracaoSing->text() + edFracaoPlural->text()) ||
        !TextOk("Identificação da Loja", edIdentLoja->text()))
        return;
    // Contents() is captured when the button is clicked, so edits made while the job runs are not
    // sent. The beep marks the end of the job, not its success.
    Job(
        {}, [c = Contents()] { return SendConfig1(c); }, [](bool) { Beep(); });
}

void TfmPrgLote::EnviarConfigMITClick() {
    if (!RequirePrinter()) return;
    App().ProgrammingCached = false;
    Job(
        {}, [c = Contents()] { return SendMitOptions(c); }, [](bool) { Beep(); });
}

void TfmPrgLote::btEnviarConfDOCClick() {
    if (!RequirePrinter()) return;
    const int model = App().PrinterModel;
    Job(
        {}, [c = Contents(), model] { return SendDocumentOptions(c, model); },
        [](bool) { Beep(); });
}

void TfmPrgLote::btEnviarHorarioVeraoClick() {
    if (!RequirePrinter()) return;
    Job(
        {}, [on = cbHorarioVerao->isChecked()] { return SendDaylightSaving(on); },
        [](bool) { Beep(); });
}

void TfmPrgLote::btEnviarDecimaisClick() {
    if (!RequirePrinter()) return;
    App().ProgrammingCached = false;
    // Both fields are rewritten by their rules before Contents() is captured below, so the values
    // sent are the ones the user sees.
    meNCasasValores->setText(Q(ValueDecimalsRule(S(meNCasasValores->text()))));
    meNCasasQtdes->setText(Q(QuantityDecimalsRule(S(meNCasasQtdes->text()))));
    Job(
        {}, [c = Contents()] { return SendDecimals(c); },
        [this](DecimalsSent sent) {
            // Once the symbol has been sent, its field is set to a fixed text and locked.
            if (sent.symbolSent) {
                meDescMoeda->SetText(QStringLiteral(" R"));
                meDescMoeda->setEnabled(false);
                lbMoeda->setVisible(false);
            }
            Beep();
        });
}

void TfmPrgLote::btEnviarCalculoClick() {
    if (!RequirePrinter()) return;
    Job(
        {}, [t = rbTruncamento->isChecked()] { return SetCalculationCriterion(t); },
        [](bool) { Beep(); });
}

void TfmPrgLote::btEnviarOperadorClick() {
    if (!RequirePrinter() || !TextOk("Identificação do Operador", edOperador->text())) return;
    App().ProgrammingCached = false;
    Job(
        {}, [name = S(edOperador->text())] { return SetOperator(name); }, [](bool) { Beep(); });
}

void TfmPrgLote::btEnviarEmulacaoClick() {
    if (!RequirePrinter()) return;
    App().ProgrammingCached = false;
    const EditorContents c = Contents();
    Job(
        {}, [model = c.emulation, page = c.codePage] { return SetEmulation(model, page); },
        [](bool) { Beep(); });
}

void TfmPrgLote::btEnviarClicheImprClick() {
    if (!RequirePrinter()) return;
    const EditorContents c = Contents();
    // Completeness is tested before the texts, so an incomplete header gives this one message and
    // not a complaint about a single field.
    if (!HeaderComplete(c)) {
        ShowError("Clichê inválido!");
        return;
    }
    if (!TextOk("Razão Social", edRazao->text(), true) ||
        !TextOk("Nome Fantasia", edNomeFantasia->text(), true) ||
        !TextOk("Endereço/Tel", memoEndereco->toPlainText(), true))
        return;
    Job(
        {}, [header = EditorHeader(c)] { return SetHeaderText(header); }, [](bool) { Beep(); });
}

void TfmPrgLote::btLXClick() {
    if (!RequirePrinter()) return;
    // btSair is disabled along with btLX until the job ends, so that button cannot be used while
    // the report prints.
    Job(
        {btLX, btSair}, [] { return PrintXReportAndWait(); }, [](bool) { Beep(); });
}

// ---- Clearing

void TfmPrgLote::btLimparTodasAliqClick() {
    // The clear buttons share this path: take the editor's contents, clear one part of the copy,
    // show that page again. Nothing is sent to the printer.
    EditorContents c = Contents();
    ClearTaxRates(c);
    SetPage(EditorPage::TaxRates, c);
    // Row 0 and column 0 of an EditorGrid hold captions, so (1, 1) is the first cell with data.
    sgAliquotas->setCurrentCell(1, 1);
}

void TfmPrgLote::btLimparAliqClick() {
    EditorContents c = Contents();
    // currentRow() counts the hidden caption row, so the first rate is row 1.
    ClearTaxRow(c, sgAliquotas->currentRow());
    SetPage(EditorPage::TaxRates, c);
}

void TfmPrgLote::BitBtn3Click(bool focus) {
    EditorContents c = Contents();
    ClearPayments(c);
    SetPage(EditorPage::Payments, c);
    sgFP->setCurrentCell(1, 1);
    sgFP->scrollToTop();
    // btLimparTodosClick passes false, so clearing everything does not move the keyboard focus
    // from grid to grid.
    if (focus) sgFP->setFocus();
}

void TfmPrgLote::btLimparRGClick(bool focus) {
    EditorContents c = Contents();
    ClearReports(c);
    SetPage(EditorPage::Reports, c);
    sgRG->setCurrentCell(1, 1);
    if (focus) sgRG->setFocus();
}

void TfmPrgLote::btLimparCNFNVClick(bool focus) {
    EditorContents c = Contents();
    ClearVouchers(c);
    SetPage(EditorPage::Vouchers, c);
    sgCNFNV->setCurrentCell(1, 1);
    if (focus) sgCNFNV->setFocus();
}

void TfmPrgLote::btLimparConfig1Click() {
    EditorContents c = Contents();
    ClearConfig1(c);
    SetPage(EditorPage::Config1, c);
}

void TfmPrgLote::btPadraoConfig2Click() {
    EditorContents c = Contents();
    // The defaults depend on the printer model, so this page is reset to them and not simply
    // emptied.
    DefaultConfig2(c, App().PrinterModel);
    SetPage(EditorPage::Config2, c);
}

void TfmPrgLote::btLimparClicheClick(bool focus) {
    // Kept as a lambda because it runs either at once or after the CNPJ has been read. It tests
    // ownerCnpj_ when it runs, not when it is created.
    auto clear = [this, focus] {
        if (IsTrainingCnpj(ownerCnpj_)) {
            if (focus) btEnviarClicheImpr->setFocus();
            return;
        }
        EditorContents c = Contents();
        ClearHeader(c);
        SetPage(EditorPage::Header, c);
        for (QWidget* w : {static_cast<QWidget*>(edRazao), static_cast<QWidget*>(edNomeFantasia),
                           static_cast<QWidget*>(memoEndereco)})
            w->setEnabled(true);
        if (focus) edRazao->setFocus();
    };
    // Without a connection the last known CNPJ decides. With one, the printer is asked first, and
    // the clearing happens later, in the job's second callback.
    if (!App().connected) return clear();
    Job(
        {}, [] { return ReadOwnerCnpj(); },
        [this, clear](std::string cnpj) {
            ownerCnpj_ = cnpj;
            clear();
        });
}

void TfmPrgLote::btLimparTodosClick() {
    btLimparCNFNVClick(false);
    btLimparRGClick(false);
    BitBtn3Click(false);
    btLimparConfig1Click();
    btPadraoConfig2Click();
    // Uses the CNPJ already known and does not call btLimparClicheClick, which may queue a job.
    // This keeps the method synchronous, as btLerTodosClick needs.
    if (!IsTrainingCnpj(ownerCnpj_)) {
        EditorContents c = Contents();
        ClearHeader(c);
        SetPage(EditorPage::Header, c);
    }
    edOperador->clear();
    btLimparTodasAliqClick();
}

// ---- Files

FileDialogRequest TfmPrgLote::ConfigDialog() const {
    FileDialogRequest request;
    request.title = "Configurações";
    request.filter = "Arquivo de configuração (*.c2k)|*.c2k";
    request.defaultExtension = "c2k";
    // The name is appended with no separator, so applicationFolder must already end in one.
    request.initialFolder = App().applicationFolder + "c2k";
    return request;
}

void TfmPrgLote::btSalvarClick() {
    const std::optional<std::string> path = GetDialogs().SaveFile(ConfigDialog());
    if (!path) return;
    const EditorContents c = Contents();
    // Checked before anything is written, so a refused text leaves a file already at that path as
    // it was.
    if (auto problem = CheckSavedTexts(c)) {
        ShowError(*problem);
        return;
    }
    // Cleared first, so a failed write does not leave the previous success message on screen.
    lbResultado->clear();
    std::string error;
    if (!WriteConfigFile(*path, RecordFromEditor(c, App().PrinterModel), &error)) {
        ShowError("Erro ao gravar arquivo!\r\n" + error);
        return;
    }
    lbResultado->setText(QStringLiteral("Arquivo gravado: ") +
                         QFileInfo(QString::fromStdString(*path)).fileName());
    lbResultado->setToolTip(QString::fromStdString(*path));
    // Missing required fields do not block saving: the file is already written and this is just a
    // warning.
    if (auto missing = MissingRequiredFields(c)) ShowWarning(*missing, DialogIcon::Warning);
}

void TfmPrgLote::btImportarClick() {
    const std::optional<std::string> path = GetDialogs().OpenFile(ConfigDialog());
    if (!path) return;
    ConfigRecord record;
    std::string message;
    // A file that cannot be read returns before the editor is touched.
    if (!ReadEditorConfigFile(*path, record, message)) {
        ShowError(message);
        return;
    }
    // The import goes over the current contents, so what ImportIntoEditor leaves alone keeps its
    // value. The flag passed is false for a training CNPJ.
    EditorContents c = Contents();
    ImportIntoEditor(record, App().PrinterModel, !IsTrainingCnpj(ownerCnpj_), c);
    SetContents(c);
    sgAliquotas->setCurrentCell(1, 1);
    sgFP->setCurrentCell(1, 1);
    sgRG->setCurrentCell(1, 1);
    sgCNFNV->setCurrentCell(1, 1);
    if (PageControl1->currentWidget() == TabSheet3) TabSheet3Show();
}

// ---- Logo

void TfmPrgLote::btLogotipoClick(bool promotional) {
    if (!RequirePrinter()) return;
    // Taken before the first job, so later edits of the field do not change the number used.
    const int number = Number(Q(PromoNumberRule(S(meNumBmpPromo->text()))));
    // Two jobs in a row: the first asks whether the printer is in MIT, and its callback lets the
    // user pick the file and starts the second, which uploads it. The file dialog is therefore not
    // opened when the mode is wrong.
    Job(
        {btLogotipo, btEnviarBmpPromo}, [] { return InMit(); },
        [this, promotional, number](bool mit) {
            if (!mit) {
                ShowError("Coloque a impressora em MIT!");
                return;
            }
            FileDialogRequest request;
            request.title = "Logotipo";
            request.filter = "Arquivo de logotipo (*.bmp)|*.bmp";
            request.defaultExtension = "bmp";
            request.initialFolder = App().applicationFolder + "c2k";
            const std::optional<std::string> path = GetDialogs().OpenFile(request);
            if (!path) return;
            LogoUpload upload = PrepareLogoUpload(*path, promotional, number);
            if (upload.kind == LogoUpload::Kind::Refused) return;
            lbMSG->setVisible(true);
            lbMSGPromo->setVisible(true);
            Job(
                {btLogotipo, btEnviarBmpPromo},
                [upload = std::move(upload)] {
                    // A kind other than Send transmits nothing and returns false, so the callback
                    // hides the messages without announcing success. Refused never gets this far.
                    if (upload.kind != LogoUpload::Kind::Send) return false;
                    return UploadLogo(reinterpret_cast<const uint8_t*>(upload.stream.data()),
                                      upload.stream.size());
                },
                [this](bool sent) {
                    lbMSG->setVisible(false);
                    lbMSGPromo->setVisible(false);
                    if (sent) ShowWarning("Logotipo enviado!");
                });
        });
}

void TfmPrgLote::btLerLogotipoClick() {
    if (!RequirePrinter()) return;
    FileDialogRequest request;
    request.title = "Salvar Logotipo";
    request.filter = "Arquivo de configuração (*.bmp)|*.bmp";
    request.defaultExtension = "bmp";
    request.initialFolder = App().applicationFolder + "c2k";
    // The destination is asked for first, so cancelling costs no transfer from the printer.
    const std::optional<std::string> path = GetDialogs().SaveFile(request);
    if (!path) return;
    lbMSG->setVisible(true);
    Job(
        {btLerLogotipo}, [] { return ReadLogo(); },
        [this, path = *path](LogoReadBack logo) {
            // Hidden before the status tests, so the early returns below do not leave the message
            // on screen.
            lbMSG->setVisible(false);
            if (logo.status == LogoReadBack::Status::LineDown) {
                ShowError("ERRO DE COMUNICAÇÃO!");
                return;
            }
            if (logo.status != LogoReadBack::Status::Ok) return;  // its message was shown
            std::string message;
            // Building the string from iterators keeps the full length, including zero bytes
            // inside the bitmap.
            if (SaveLogoReadBack(path, std::string(logo.data.begin(), logo.data.end()), message))
                ShowWarning("Logotipo recebido!");
            else
                ShowError(message);
        });
}

void TfmPrgLote::btHelpClick(bool promotional) {
    GetDialogs().Message("LOGOTIPO (.BMP)", LogoHelpText(promotional), DialogIcon::Information);
}

}  // namespace orbidex
