/*
 * Turns printer replies into messages for the operator and keeps track of whether a printer can be
 * reached. CheckReply judges a reply by its three code characters, records the outcome for
 * LastCheckedReply and, on failure, shows a box with text built from the catalogue. RequirePrinter
 * is the gate before work that needs a printer: it goes through LookForPrinter, which may call the
 * finder set by SetPrinterFinder, and shows NoPrinterText if that fails. The last outcome and the
 * finder each have their own mutex, and the lost flag is atomic.
 */
#include "link/error_report.h"

#include <cstdio>
#include <cstring>
#include <atomic>
#include <mutex>

#include "link/port.h"
#include "platform/dialogs.h"
#include "platform/encoding.h"
#include "shared/app_state.h"

namespace orbidex {

// Each entry is a three-digit code, one space and the text; ErrorDescription depends on that
// layout. The position is not the code: 999 stands first and 301 follows 188, so entries are found
// by searching. The array size must match the number of entries, because a shorter list would
// leave null pointers at the end for the search to run into.
const std::array<const char*, 194> ErrorCatalogue = {
    "999 Erro de comunicação",
    "001 ECF com falha mecânica",
    "002 MF não conectada",
    "003 MFD não conectada",
    "004 MFD esgotada",
    "005 Erro na comunicação com a MF",
    "006 Erro na comunicação com a MFD",
    "007 MF não inicializada",
    "008 MFD não inicializada",
    "009 MFD já inicializada",
    "010 MFD foi substituída",
    "011 MFD já cadastrada",
    "012 Erro na inicialização da MFD",
    "013 Faltam parâmetros de inicialização na MF\r\n(Decimais Qtde/Valor, Símbolo da Moeda)",
    "014 Comando não suportado",
    "015 Superaquecimento da cabeça de impressão",
    "016 Perda de dados da MT",
    "017 Operação habilitada apenas em MIT",
    "018 Operação habilitada apenas em modo fiscal",
    "019 Data inexistente",
    "020 Data inferior ao do último documento",
    "021 Intervalo inconsistente",
    "022 Não existem dados",
    "023 Clichê de formato inválido",
    "024 Erro no verificador da comunicação",
    "025 Senha incorreta",
    "026 Número de decimais para quantidade inválido",
    "027 Número de decimais para valor unitário inválido",
    "028 Tipo de impressão de FD inválido",
    "029 Caracter não estampável",
    "030 Caracter não estampável ou em branco",
    "031 Caracteres não podem ser repetidos",
    "032 Limite de itens atingido",
    "033 Todos os totalizadores fiscais já estão programados",
    "034 Totalizador fiscal já programado",
    "035 Todos os totalizadores não fiscais já estão programados",
    "036 Totalizador não fiscal já programado",
    "037 Todos os relatórios gerenciais já estão programados",
    "038 Relatório gerencial já programado",
    "039 Meio de pagamento já programado",
    "040 Índice inválido",
    "041 Índice do meio de pagamento inválido",
    "042 Erro gravando número de decimais na MF",
    "043 Erro gravando moeda na MF",
    "044 Erro gravando símbolos de decodificação do GT na MF",
    "045 Erro gravando número de fabricação da MFD na MF",
    "046 Erro gravando usuário na MF",
    "047 Erro gravando GT do usuário anterior na MF",
    "048 Erro gravando registro de marcação na MF",
    "049 Erro gravando CRO na MF",
    "050 Erro gravando impressão de FD na MF",
    "051 Campo em branco ou zero não permitido",
    "052 Campo reservado a gravação da moeda na MF esgotado",
    "053 Campo reservado a gravação da tabela de GT na MF esgotado",
    "054 Campo reservado a gravação do NS da MFD na MF esgotado",
    "055 Campo reservado a gravação de usuário na MF esgotado",
    "056 CNPJ inválido",
    "057 CRZ e CRO em zero",
    "058 Intervalo invertido",
    "059 Utilize apenas 0 ou 1",
    "060 Configuração permitida apenas imediatamente após a RZ",
    "061 Símbolo gráfico inválido",
    "062 Falta pelo menos 1 campo no nome da moeda para cheque",
    "063 Código supera o valor 255",
    "064 Utilize valores entre 25 e 80",
    "065 Utilize valores entre 1 e 15",
    "066 Utilize valores entre 0 e 7250",
    "067 Data informada não coincide com a data do ECF",
    "068 Deve-se ajustar o relógio",
    "069 Erro ao ajustar o relógio",
    "070 Capacidade da MF esgotada",
    "071 Versão do SB gravado na MF incorreta",
    "072 Fim do papel",
    "073 Nenhum usuário programado",
    "074 Utilize apenas dígitos numéricos",
    "075 Campo não pode estar em zero",
    "076 Campo não pode estar em branco",
    "077 Valor da operação não pode ser zero",
    "078 CF aberto",
    "079 CNF aberto",
    "080 CCD aberto",
    "081 RG aberto",
    "082 CF não aberto",
    "083 CNF não aberto",
    "084 CCD não aberto",
    "085 RG não aberto",
    "086 CCD ou RG não aberto",
    "087 Documento já totalizado",
    "088 RZ do movimento anterior pendente",
    "089 Já emitiu RZ de hoje",
    "090 Totalizador sem alíquota programada",
    "091 Campo de código ausente",
    "092 Campo de descrição ausente",
    "093 VU ou quantidade em zero",
    "094 Item ainda não vendido",
    "095 Desconto ou acréscimo não pode ser zero",
    "096 Item já possui desconto ou acréscimo",
    "097 Item cancelado",
    "098 Operação inibida por configuração",
    "099 Opção não suportada",
    "100 Desconto ou acréscimo supera valor bruto",
    "101 Desconto ou acréscimo final de valor zero",
    "102 Valor bruto zero",
    "103 Overflow no valor do item",
    "104 Overflow no valor do desconto ou acréscimo",
    "105 Overflow na capacidade do documento",
    "106 Overflow na capacidade do totalizador",
    "107 Item não possui desconto",
    "108 Item já possui desconto",
    "109 Quantidade possui mais de 2 decimais",
    "110 Valor unitário possui mais de 2 decimais",
    "111 Quantidade a cancelar deve ser inferior a total",
    "112 Campo de descrição deste item não mais presente na MT",
    "113 Subtotal não possui desconto ou acréscimo",
    "114 Não em fase de totalização",
    "115 Não em fase de venda ou totalização",
    "116 Mais de 1 desconto ou acréscimo não permitido",
    "117 Valor do desconto ou acréscimo supera subtotal",
    "118 Meio de pagamento não programado",
    "119 Não em fase de pagamento ou totalização",
    "120 Não em fase de finalização de documento",
    "121 Já emitiu mais CCDs que poderia estornar",
    "122 Último documento não é cancelável",
    "123 Estorne CCDs",
    "124 Último documento não foi CF",
    "125 Último documento não foi CNF",
    "126 Não pode cancelar",
    "127 Pagamento não mais na MT",
    "128 Já emitiu CCD deste pagamento",
    "129 RG não programado",
    "130 CNF não programado",
    "131 Cópia não disponível",
    "132 Já emitiu segunda via",
    "133 Já emitiu reimpressão",
    "134 Informações sobre o pagamento não disponíveis",
    "135 Já emitiu todas as parcelas",
    "136 Parcelamento somente na seqüência",
    "137 CCD não encontrado",
    "138 Não pode utilizar SANGRIA ou SUPRIMENTO",
    "139 Pagamento não admite CCD",
    "140 Relógio inoperante",
    "141 Usuário sem CNPJ ou IE",
    "142 Usuário sem IM",
    "143 Não se passou 1 hora após o fechamento do último documento\r\nTentando entrar em HV "
    "quando já se está em HV, ou vice-versa",
    "144 ECF OFF LINE",
    "145 Documento em emissão",
    "146 COO não coincide",
    "147 Erro na autenticação",
    "148 Erro na impressão de cheque",
    "149 Data não pertence ao século XXI",
    "150 Usuário já programado",
    "151 Descrição do pagamento já utilizada",
    "152 Descrição do totalizador já utilizada",
    "153 Descrição do RG já utilizada",
    "154 Já tem desconto após acréscimo (ou vice versa)",
    "155 Já programou 15 totalizadores para ICMS",
    "156 Já programou 15 totalizadores para ISS",
    "157 MFD com problemas",
    "158 Razão social excede 48 caracteres",
    "159 Nome fantasia excede 48 caracteres",
    "160 Endereço excede 120 caracteres",
    "161 Identificação do programa aplicativo ausente",
    "162 Valor de desconto supera valor acumulado em totalizador",
    "163 Número de parcelas supera 24",
    "164 MFD não cadastrada",
    "165 Atingido limite de impressão de Fita-Detalhe",
    "166 Meio de pagamento estornado é igual ao efetivado",
    "167 Símbolo da moeda já programado",
    "168 UF inválida",
    "169 UF já programada",
    "170 Erro gravando UF",
    "171 Leitor CMC-7 não instalado",
    "172 Erro de leitura do código CMC-7",
    "173 Autenticação não permitida",
    "174 Operação somente com mecanismo matricial de impacto",
    "175 Coordenadas de cheque inválidas",
    "176 Impressão do verso do cheque somente\r\napós a impressão da frente",
    "177 Indice do bitmap inválido",
    "178 Bitmap de tamanho inválido",
    "179 Última RZ a mais de 30 dias.\r\nComando de RZ deve informar data correta",
    "180 Código de barras - string possui caracter inválido",
    "181 Código de barras - string possui tamanho inválido",
    "182 Código de barras - código de barras não suportado",
    "183 Código de barras - impressão em pausa",
    "184 Parâmetro só pode ser \"A\" ou \"T\"",
    "185 Campo de unidade em branco",
    "186 Baud rate não permitido",
    "187 Código já programado",
    "188 Parâmetro fora dos limites",
    "301 CFBP não habilitado",
    "302 Modalidade de transporte inválida",
    "303 Categoria de transporte inválida",
    "304 UF do destino não é compatível com a categoria selecionada",
    "305 Operação disponível apenas em CF genérico ( não CFBP )",
};

std::string ErrorDescription(std::string_view code) {
    // Compares the first three characters and returns what follows the space: "072" finds "072 Fim
    // do papel" and gives "Fim do papel". The length is tested before the comparison because a
    // string_view need not end in a zero byte and a shorter code could be read past its end.
    for (const char* entry : ErrorCatalogue)
        if (code.size() == 3 && std::strncmp(entry, code.data(), 3) == 0) return entry + 4;
    return "Erro desconhecido";
}

// No length is passed, so the caller must have at least six reply bytes, or nine with showCommand,
// which also reads byte 8. Code "072" without the command gives "ERRO: 072", a blank line and "Fim
// do papel".
std::string ErrorMessage(const uint8_t* reply, bool showCommand) {
    std::string code(reinterpret_cast<const char*>(reply + 3), 3);
    std::string text;
    if (showCommand) {
        char command[8];
        // Writes the command byte as a decimal number padded to three places: 200 gives "200" and
        // 6 gives two spaces and "6". A byte has at most three digits, so the buffer is large
        // enough.
        std::snprintf(command, sizeof command, "%3d", static_cast<int>(reply[8]));
        text += "Erro ao executar comando <";
        text += command;
        text += ">\r\n\n";
    }
    // The code bytes come from the printer: shown as received, in the wire's encoding.
    text += "ERRO: " + FromWire(code) + "\r\n\n";
    // Searches with the code as received, not with the converted text, because the search needs
    // exactly three bytes and conversion may change the length.
    text += ErrorDescription(code);
    return text;
}

namespace {

// Guards gChecked, so that a reader gets number, result and error text from the same check.
std::mutex gCheckedMutex;
CheckedReply gChecked;

// Noted before the box is shown: the box may wait for the operator.
void NoteChecked(bool ok, const std::string& error) {
    std::string line;
    // Flattens the message to one line. The CR of a CR LF pair is dropped and the LF becomes a
    // space, while a lone CR or LF becomes a space too. The usual "\r\n\n" between paragraphs
    // therefore ends up as two spaces.
    for (size_t i = 0; i < error.size(); ++i) {
        if (error[i] == '\r' && i + 1 < error.size() && error[i + 1] == '\n') continue;
        line += error[i] == '\r' || error[i] == '\n' ? ' ' : error[i];
    }
    // Locked only once the line is built, so the mutex is held just for the assignment.
    std::lock_guard lock(gCheckedMutex);
    // Goes up with each check, successful or not, so a reader can tell a new outcome from an older
    // one with the same text.
    ++gChecked.number;
    gChecked.ok = ok;
    gChecked.error = std::move(line);
}

}  // namespace

CheckedReply LastCheckedReply() {
    std::lock_guard lock(gCheckedMutex);
    // Returns a copy made under the lock, which later checks do not alter.
    return gChecked;
}

// Returns true only for code "000". In the other cases the outcome is recorded, the operator is
// shown a box and the result is false, so callers need not report the error again.
bool CheckReply(size_t length, const uint8_t* reply, bool showCommand, std::string_view note) {
    // Length 0 means there was no answer, and the reply bytes are not touched. Any other length is
    // taken to cover the code in bytes 3 to 5.
    if (length == 0) {
        NoteChecked(false, "ERRO DE COMUNICAÇÃO!");
        ShowError("ERRO DE COMUNICAÇÃO!");
        return false;
    }
    if (std::memcmp(reply + 3, "000", 3) == 0) {
        NoteChecked(true, {});
        return true;
    }
    std::string message = ErrorMessage(reply, showCommand);
    // The caller's note goes after the catalogue text as its own paragraph, and is added before
    // recording so that LastCheckedReply includes it.
    if (!note.empty()) message += "\r\n\n" + std::string(note);
    NoteChecked(false, message);
    ShowError(message);
    return false;
}

// Renders reply bytes 2 and 3 as readable text. An 'A' followed by 0x05 becomes "A<05>".
std::string ModeErrorCode(const uint8_t* reply, size_t length) {
    if (length == 0) return "sem resposta";
    std::string text;
    for (size_t i = 2; i < 4; ++i) {
        // A reply that ends early counts its missing bytes as 0, which are shown as <00> instead
        // of being read past the end.
        const uint8_t b = i < length ? reply[i] : 0;
        // Control characters and DEL would be invisible in a message, so they are written in hex.
        // The remaining values, including those from 0x80 up, are converted from the wire's
        // encoding one byte at a time.
        if (b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", b);
            text += hex;
        } else {
            text += FromWire(std::string(1, static_cast<char>(b)));
        }
    }
    return text;
}

std::string NoPrinterText() {
    std::string text = "Não existe impressora!";
    // Added only when a connection had been made and the printer then fell silent. Without a
    // connection the first sentence says enough.
    if (App().connected.load() && PrinterLost())
        text += "\r\nA impressora parou de responder: verifique se está ligada e conectada.";
    // Names the ports held by other programs, which may be why no printer was found. One port
    // gives "Porta ocupada", two or more give "Portas ocupadas", and both share the same ending.
    const std::vector<std::string> busy = LastBusyPorts();
    if (!busy.empty())
        text += std::string("\r\n") + (busy.size() == 1 ? "Porta ocupada" : "Portas ocupadas") +
                " por outro programa: " + PortsWithDevices(busy) + ".";
    return text;
}

namespace {
// Guards gFinder only. The lost flag is a single atomic value and needs no lock.
std::mutex gFinderMutex;
std::function<bool()> gFinder;
std::atomic<bool> gPrinterLost{false};
}  // namespace

void SetPrinterLost(bool lost) {
    gPrinterLost = lost;
}

bool PrinterLost() {
    return gPrinterLost.load();
}

// Both conditions are needed: the connected flag can still be set while the printer is marked as
// lost, and that counts as not answering.
bool PrinterAnswering() {
    return App().connected.load() && !PrinterLost();
}

// Replaces the previous finder. Passing an empty function removes it, after which LookForPrinter
// can only report the present state.
void SetPrinterFinder(std::function<bool()> finder) {
    std::lock_guard lock(gFinderMutex);
    gFinder = std::move(finder);
}

bool LookForPrinter() {
    // A printer that is already answering ends the search here, so the finder does not run
    // needlessly.
    if (PrinterAnswering()) return true;
    std::function<bool()> finder;
    {
        std::lock_guard lock(gFinderMutex);
        // The finder is copied under the lock and called after its release. A long search then
        // does not block SetPrinterFinder, and a finder that sets a new one does not deadlock.
        finder = gFinder;
    }
    // Calling an empty std::function would throw, so with no finder set the answer is simply
    // false.
    return finder ? finder() : false;
}

// Shows its message only after the search has failed. On false the operator has already been told,
// so the caller just has to stop.
bool RequirePrinter() {
    if (LookForPrinter()) return true;
    ShowError(NoPrinterText());
    return false;
}

}  // namespace orbidex
