// The owner wizard's fields and the ".usr" / ".cmfd" records: mapping, import, refusals and the
// checks before saving.
#include <gtest/gtest.h>

#include <string>

#include "platform/dialogs.h"
#include "registration/mfd_data.h"
#include "registration/owner_data.h"

namespace orbidex {
namespace {

// Every field filled with a value of its own.
OwnerData FilledOwner() {
    // The save tests start from this record and spoil one field at a time, so every value here has
    // to pass the checks of CheckOwnerSave. The accented names exercise the character conversion,
    // and the blank at the end of autPhone shows the trimming on import. The model field is left
    // at its default.
    OwnerData d;
    d.cnpj = "11.222.333/0001-81";
    d.ie = "123456789";
    d.im = "98765";
    d.valueDecimals = "3";
    d.quantityDecimals = "4";
    d.truncation = true;
    d.printerSerial = "QZ0602BR000012345678";
    d.mfdSerial = "12000000000000000042";
    d.gtCode = "QMKXEDIBRO";
    d.preSale = true;
    d.ownerName = "Padaria São João Ltda";
    d.tradeName = "Pão Quente";
    d.phone = "(11)987654321";
    d.address = "Rua das Flores";
    d.number = "120 fundos";
    d.city = "São Paulo";
    d.uf = "SP";
    d.cep = "01234-567";
    d.responsible = "José da Silva";
    d.responsibleCpf = "111.444.777-35";
    d.email = "jose@example.com";
    d.firmware = "01.04.00";
    d.externalSeal = "0000123";
    d.firmwareSeal = "0004567";
    d.mfdSeal = "0000089";
    d.autName = "Assistência Técnica Ltda";
    d.autAttestation = "AT-12345";
    d.autAddress = "Av. Brasil";
    d.autNumber = "1000";
    d.autCity = "Campinas";
    d.autUf = "SP";
    d.autCep = "13000-000";
    d.autPhone = "(19)32323232 ";
    d.stateAttestation = "SC-778";
    d.autCnpj = "11.444.777/0001-61";
    d.autResponsible = "Maria Souza";
    d.autEmail = "maria@example.com";
    d.dealerName = "Revenda Ltda";
    d.invoiceNumber = "4512";
    d.invoiceSeries = "1";
    d.invoiceDate = "31/01/2024";
    d.dealerCnpj = "11.222.333/0001-81";
    d.dealerIe = "445566";
    d.invoiceValue = "001.500,00";
    return d;
}

// The record is taken by value, so sealing does not touch the caller's copy, and the returned
// string owns its bytes after that copy is gone. Seal after the last Set: a field changed later
// would no longer match the CRC, and the import would answer Inconsistent before the field under
// test mattered.
std::string Sealed(RegistrationRecord record) {
    record.SealCrc();
    return std::string(record.View());
}

TEST(OwnerRecord, FieldsLandAtTheirOffsets) {
    const OwnerData d = FilledOwner();
    const RegistrationRecord r = BuildOwnerRecord(d, 4, "1.2.3", 11);
    struct Case {
        // The length of the expected text decides how much is compared. Trailing blanks are
        // therefore part of the check: they prove that a short value is padded and that nothing
        // from a neighbouring field has run into it.
        size_t offset;
        std::string bytes;
    } cases[] = {
        {0, "TR-30 L        "},
        {15, "QZ0602BR000012345678 "},  // 20 characters, byte 35 blank
        {36, "11.222.333/0001-81  "},
        {96, "QMKXEDIBRO"},
        {106, "34"},
        {108, "  "},
        {138, "1"},
        {141, "0"},                            // pre-sale only on models 8 and 9
        {238, "Padaria S\xE3o Jo\xE3o Ltda"},  // Windows-1252
        {440, "01234-567 "},
        {785, "01.04.00  "},
        {815, "0000089   "},
        {1187, "              "},  // the technician's CPF belongs to ".cmfd"
        {1507, "31/01/2024"},
        {1557, "001.500,00          "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(r.View().substr(c.offset, c.bytes.size())), c.bytes) << c.offset;
    // Here the last argument is stored as a plain number, the byte 11, unlike the criterion at 138
    // and the pre-sale mark at 141, which are the characters '0' and '1'. The version "1.2.3" is
    // also kept as numbers, with its 1 at 1927 and its 3 at 1929.
    EXPECT_EQ(r.Byte(139), 11);
    EXPECT_EQ(r.Byte(140), ' ');
    EXPECT_EQ(r.Byte(1927), 1);
    EXPECT_EQ(r.Byte(1929), 3);
    // Criterion blank for models 1 and 2; pre-sale ticked for model 8.
    EXPECT_EQ(BuildOwnerRecord(d, 2, "1.0.0", 10).Byte(138), ' ');
    // The same data gave '0' at this offset for model 4, so the model decides whether the tick is
    // written.
    EXPECT_EQ(BuildOwnerRecord(d, 8, "1.0.0", 10).Byte(141), '1');
}

TEST(OwnerRecord, SaveThenImportGivesTheFieldsBack) {
    const OwnerData saved = FilledOwner();
    const std::string file = Sealed(BuildOwnerRecord(saved, 4, "1.0.0", 10));
    OwnerData loaded;
    // Markers for the fields that the import must leave alone. The file does carry a printer
    // serial and a firmware version, so finding "kept" afterwards proves they were skipped rather
    // than merely empty.
    loaded.printerSerial = "kept";
    loaded.firmware = "kept";
    loaded.model = "kept";
    ASSERT_EQ(ImportOwnerRecord(file, 4, loaded), ImportResult::Ok);
    OwnerData expected = saved;
    expected.preSale = false;  // model 4 has no pre-sale mode
    expected.printerSerial = expected.firmware = expected.model = "kept";
    expected.mfdSerial = OwnerData().mfdSerial;  // serials are not taken from the file
    expected.autPhone = "(19)32323232";          // right-trimmed
    // Turns a record into a list of strings so that one comparison covers all the listed fields. A
    // field added to OwnerData is checked here only once it is added to this list too; the flags
    // become letters or digits to fit in.
    const auto fields = [](const OwnerData& d) {
        return std::vector<std::string>{d.cnpj,
                                        d.ie,
                                        d.im,
                                        d.valueDecimals,
                                        d.quantityDecimals,
                                        d.truncation ? "T" : "R",
                                        d.printerSerial,
                                        d.mfdSerial,
                                        d.gtCode,
                                        d.preSale ? "1" : "0",
                                        d.ownerName,
                                        d.tradeName,
                                        d.phone,
                                        d.address,
                                        d.number,
                                        d.city,
                                        d.uf,
                                        d.cep,
                                        d.responsible,
                                        d.responsibleCpf,
                                        d.email,
                                        d.model,
                                        d.firmware,
                                        d.externalSeal,
                                        d.firmwareSeal,
                                        d.mfdSeal,
                                        d.autName,
                                        d.autAttestation,
                                        d.autAddress,
                                        d.autNumber,
                                        d.autCity,
                                        d.autUf,
                                        d.autCep,
                                        d.autPhone,
                                        d.stateAttestation,
                                        d.autCnpj,
                                        d.autResponsible,
                                        d.autEmail,
                                        d.dealerName,
                                        d.invoiceNumber,
                                        d.invoiceSeries,
                                        d.invoiceDate,
                                        d.dealerCnpj,
                                        d.dealerIe,
                                        d.invoiceValue};
    };
    EXPECT_EQ(fields(loaded), fields(expected));
}

TEST(OwnerRecord, RefusedFilesChangeNothing) {
    const std::string good = Sealed(BuildOwnerRecord(FilledOwner(), 6, "1.0.0", 10));
    std::string swapped = good;
    // Exchanges the two CRC bytes and leaves the fields intact. The case needs the two bytes to
    // differ, since swapping equal ones would leave a good file; keep that in mind when changing
    // FilledOwner.
    std::swap(swapped[1930], swapped[1931]);
    RegistrationRecord cmfd;
    cmfd.Set(reg::ModelLabel, "CMFDTR-30 M");
    RegistrationRecord longValue = BuildOwnerRecord(FilledOwner(), 6, "1.0.0", 10);
    // Twelve digits, where an accepted value such as "001.500,00" has eight. The text still fits
    // the 20-byte field, so it is the import that has to notice the excess.
    longValue.Set(reg::InvoiceValue, "1234.567.890,12");
    RegistrationRecord longSeal = BuildOwnerRecord(FilledOwner(), 6, "1.0.0", 10);
    longSeal.Set(reg::ExternalSeal, "12345678");
    // The label, value and seal cases are sealed after their change, so their CRC is right and the
    // refusal comes from the content. The 1000-byte case matches neither of the old layouts, which
    // are 992 and 987 bytes long.
    struct Case {
        const char* name;
        std::string bytes;
        ImportResult result;
    } cases[] = {
        {"empty", "", ImportResult::FormatInvalid},
        {"other size", good.substr(0, 1000), ImportResult::FormatInvalid},
        {"crc swapped", swapped, ImportResult::Inconsistent},
        {"cmfd label", Sealed(cmfd), ImportResult::FormatInvalid},
        {"value over eight digits", Sealed(longValue), ImportResult::FormatInvalid},
        {"seal over seven digits", Sealed(longSeal), ImportResult::FormatInvalid},
    };
    for (const Case& c : cases) {
        OwnerData data;
        data.ownerName = "untouched";
        // The CNPJ lies at offset 36 and the invoice value only at 1557. A refusal caused by the
        // value must still leave the CNPJ at its default, so the import may not hand over fields
        // one by one as it reads them.
        EXPECT_EQ(ImportOwnerRecord(c.bytes, 6, data), c.result) << c.name;
        EXPECT_EQ(data.ownerName, "untouched") << c.name;
        EXPECT_EQ(data.cnpj, std::string(kEmptyCnpj)) << c.name;
    }
    EXPECT_STREQ(ImportMessage(ImportResult::Inconsistent), "Arquivo inconsistente!");
}

// An old-layout file: the same fields packed without the gaps.
std::string OldFile(bool withCrc) {
    // The two old forms differ in length, and only the longer one ends in a CRC. The fields up to
    // the decimals at 106 sit where the current layout has them; after that they move, for example
    // the owner's name from 238 to 138 and the invoice value from 1557 to 967.
    std::string old(withCrc ? 992 : 987, ' ');
    old.replace(0, 5, "TR-10");
    old.replace(36, 18, "11.222.333/0001-81");
    old.replace(56, 4, "4455");
    old.replace(96, 10, "ORBIDEXKMQ");
    old.replace(106, 2, "23");
    old.replace(138, 11, "Velha Firma");
    old.replace(465, 14, "111.444.777-35");
    old.replace(495, 3, "812");  // external seal in the 40-byte block at 485
    old.replace(525, 9, "Autorizad");
    old.replace(967, 10, "000.250,00");
    if (withCrc) {
        // Has to follow the last replace, because the sum covers bytes 0 to 989. The high byte
        // goes first: a CRC of 0x1234 would be stored as 0x12 at 990 and 0x34 at 991.
        uint16_t crc = Crc16Arc(reinterpret_cast<const uint8_t*>(old.data()), 990);
        old[990] = static_cast<char>(crc >> 8);
        old[991] = static_cast<char>(crc & 0xFF);
    }
    return old;
}

TEST(OwnerRecord, OldLayoutsImport) {
    for (bool withCrc : {true, false}) {
        OwnerData d;
        // The file is labelled "TR-10" but imported for model 4, whose label is "TR-30 L". The
        // import accepts this, so the label need not agree with the model passed in.
        ASSERT_EQ(ImportOwnerRecord(OldFile(withCrc), 4, d), ImportResult::Ok) << withCrc;
        EXPECT_EQ(d.cnpj, "11.222.333/0001-81");
        EXPECT_EQ(d.ie, "4455");
        EXPECT_EQ(d.ownerName, "Velha Firma");
        EXPECT_EQ(d.responsibleCpf, "111.444.777-35");
        // The file holds just "812"; the import fills it up with zeros to seven digits.
        EXPECT_EQ(d.externalSeal, "0000812");
        EXPECT_EQ(d.autName, "Autorizad");
        EXPECT_EQ(d.invoiceValue, "000.250,00");
        EXPECT_FALSE(d.truncation);  // blank criterion: rounding
    }
    std::string broken = OldFile(true);
    // Byte 200 was blank and lies within the summed range, so one changed character is enough to
    // be noticed. This needs the 992-byte form, as the shorter one has no CRC to compare.
    broken[200] = 'X';
    OwnerData d;
    EXPECT_EQ(ImportOwnerRecord(broken, 4, d), ImportResult::Inconsistent);
}

TEST(OwnerRecord, SmallRules) {
    // A value outside the permitted choices is replaced rather than refused: value decimals fall
    // back to "2", quantity decimals to "3".
    EXPECT_EQ(NormalizedValueDecimals("3"), "3");
    EXPECT_EQ(NormalizedValueDecimals("4"), "2");
    EXPECT_EQ(NormalizedValueDecimals(""), "2");
    EXPECT_EQ(NormalizedQuantityDecimals("4"), "4");
    EXPECT_EQ(NormalizedQuantityDecimals("5"), "3");
    EXPECT_EQ(ModelFromSerialPrefix("QZ0602BR000012345678"), "TR-30 M");
    EXPECT_EQ(ModelFromSerialPrefix("QZ0100BR"), "TR-20T");
    // Four characters are enough to find this model, so the lookup also works on an incomplete
    // serial. An unknown or too short prefix gives an empty name.
    EXPECT_EQ(ModelFromSerialPrefix("QZ02"), "TR-10");
    EXPECT_EQ(ModelFromSerialPrefix("QZ0000"), "");
    EXPECT_EQ(ModelFromSerialPrefix("QZ"), "");
    EXPECT_FALSE(ManualSerialMasks(0));
    // Each doubled backslash in the source is a single one in the mask, so "\\0" stands for two
    // characters, a backslash and a zero.
    EXPECT_STREQ(ManualSerialMasks(1)->printer, "QZ\\0200BR\\0\\0\\0\\000000000;1;_");
    EXPECT_STREQ(ManualSerialMasks(9)->mfd, "22\\000000000000000000;1;_");
    // A date not filled in at all, with only the preset "20" of the year, is acceptable, while a
    // half-filled one such as "1 /02/2024" is not. Otherwise the day must exist: 29 February
    // passes in 2024, a leap year, and fails in 2023.
    struct DateCase {
        const char* text;
        bool ok;
    } dates[] = {{"  /  /20  ", true},  {"29/02/2024", true}, {"29/02/2023", false},
                 {"31/02/2024", false}, {"31/12/2099", true}, {"00/01/2024", false},
                 {"12/13/2024", false}, {"1 /02/2024", false}};
    for (const DateCase& c : dates) EXPECT_EQ(InvoiceDateAcceptable(c.text), c.ok) << c.text;
}

struct SaveChecks : ::testing::Test {
    // Must stay declared before scoped. Members are built in this order and destroyed in reverse,
    // so the recorder exists before scoped refers to it and outlives it.
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
};

TEST_F(SaveChecks, EachKindOfFieldStopsAtItsStep) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; a capturing
        // lambda would not convert.
        void (*change)(OwnerData&);
        std::vector<DialogAnswer> answers;
        WizardStop stop;
        const char* message;
    } cases[] = {
        {"owner cnpj",
         [](OwnerData& d) { d.cnpj = "11.222.333/0001-82"; },
         {},
         {1, "meCNPJ"},
         "CNPJ do usuário inválido!"},
        {"authorised cnpj",
         [](OwnerData& d) { d.autCnpj = "00.000.000/0000-00"; },
         {},
         {3, "meCNPJAut"},
         "CNPJ da Autorizada inválido!"},
        {"dealer cnpj",
         [](OwnerData& d) { d.dealerCnpj = "11.444.777/0001-60"; },
         {},
         {4, "meCNPJEmit"},
         "CNPJ do Emitente da NF inválido!"},
        {"value",
         [](OwnerData& d) { d.invoiceValue = "000.000,00"; },
         {},
         {4, "meValorNF"},
         "É obrigatório o valor da NF de venda!!"},
        {"date",
         [](OwnerData& d) { d.invoiceDate = "31/02/2024"; },
         {},
         {4, "meDataEmissao"},
         "Data de emissão da NF inválida!"},
        {"cpf",
         [](OwnerData& d) { d.responsibleCpf = "111.444.777-36"; },
         {},
         {2, "meCPFRespUsuario"},
         "CPF do Responsável inválido!"},
        {"ie refused",
         [](OwnerData& d) { d.ie = "  "; },
         {DialogAnswer::No},
         {1, "edIE"},
         "Campo IE do usuário em branco!\r\nContinua a gravação?"},
        {"both blank",
         [](OwnerData& d) { d.ie = d.im = ""; },
         {DialogAnswer::Yes, DialogAnswer::Yes},
         {1, "edIE"},
         "Não é permitido IE e IM em branco!!"},
    };
    for (const Case& c : cases) {
        // All cases share one recorder, so messages of the previous case have to go before this
        // one is judged. Each case also starts from a fresh FilledOwner, which leaves its own
        // change as the only reason to stop.
        dialogs.Clear();
        for (DialogAnswer a : c.answers) dialogs.QueueAnswer(a);
        OwnerData d = FilledOwner();
        c.change(d);
        auto stop = CheckOwnerSave(d, false, false);
        // These are ASSERTs because the next lines dereference the stop and take the last message,
        // which is undefined when there is none.
        ASSERT_TRUE(stop) << c.name;
        EXPECT_EQ(*stop, c.stop) << c.name;
        ASSERT_FALSE(dialogs.Messages().empty()) << c.name;
        // Only the last message is compared, since a case may ask first. With IE and IM both
        // blank, two questions are answered Yes and the save is still stopped by the final error.
        EXPECT_EQ(dialogs.Messages().back().text, c.message) << c.name;
    }
    dialogs.Clear();
    // The counterpart to the table: the unchanged record passes without a single message.
    EXPECT_FALSE(CheckOwnerSave(FilledOwner(), false, false));
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(SaveChecks, LenientAndManualEntry) {
    OwnerData d = FilledOwner();
    // The second argument turns on the lenient rules. Zero CNPJs and a zero invoice value then
    // pass, although the strict run above stops at both.
    d.cnpj = d.autCnpj = d.dealerCnpj = "00.000.000/0000-00";
    d.invoiceValue = "000.000,00";
    EXPECT_FALSE(CheckOwnerSave(d, true, false));  // "-CNPJ0"

    d = FilledOwner();
    d.model = "TR-30 M";
    // The third argument turns on the checks for typed-in serials and firmware. The blank among
    // the digits makes this serial incomplete; once it is filled, the same call gets as far as the
    // firmware and stops at "00.00.00".
    d.printerSerial = "QZ0602BR0000 2345678";
    EXPECT_EQ(CheckOwnerSave(d, false, true), (WizardStop{1, "meNSImpr"}));
    EXPECT_EQ(dialogs.Messages().back().text, "Número de série do ECF inválido!");
    d.printerSerial = "QZ0602BR000012345678";
    d.firmware = "00.00.00";
    EXPECT_EQ(CheckOwnerSave(d, false, true), (WizardStop{2, "meVersaoSB"}));
}

MfdData FilledMfd() {
    MfdData d;
    d.cnpj = "11.222.333/0001-81";
    d.ie = "4455";
    d.mfdSerial = "12000000000000000002";
    d.mfdSeal = "0000077";
    d.autName = "Autorizada";
    // The import compares this text with regard to case: LayoutAndImport writes it in small
    // letters and the technician's CPF is then no longer taken.
    d.autAttestation = "KESTRA";
    d.autCnpj = "11.444.777/0001-61";
    d.technicianCpf = "111.444.777-35";
    d.stateAttestation = "SC-1";
    return d;
}

TEST(MfdRecord, LayoutAndImport) {
    MfdData d = FilledMfd();
    RegistrationRecord r = BuildMfdRecord(d, 6, "VP0100610000000000001", "01.04.00", "1.0.0", 21);
    // Get returns the whole field with its padding: "CMFD" and the seven characters of the model
    // leave four blanks in 15 bytes.
    EXPECT_EQ(r.Get(reg::ModelLabel), "CMFDTR-30 M    ");
    EXPECT_EQ(r.Get(reg::PrinterSerial), "VP0100610000000000001");
    // The last argument lands one byte later than in the ".usr" record, which uses 139 and leaves
    // 140 blank.
    EXPECT_EQ(r.Byte(140), 21);
    EXPECT_EQ(r.Byte(139), ' ');
    EXPECT_EQ(r.Get(reg::TechnicianCpf), "111.444.777-35");
    EXPECT_EQ(r.Get(reg::StateAttestation).substr(0, 4), "SC-1");
    // The seven-digit seal is sent as eight digits, with one more zero in front.
    EXPECT_EQ(MfdCommandBlock(d), "00000077");

    MfdData loaded;
    ASSERT_EQ(ImportMfdRecord(Sealed(r), loaded), ImportResult::Ok);
    EXPECT_EQ(loaded.cnpj, d.cnpj);
    EXPECT_EQ(loaded.mfdSeal, "0000077");
    EXPECT_EQ(loaded.technicianCpf, "111.444.777-35");
    EXPECT_EQ(loaded.stateAttestation, "");  // not taken from the file
    EXPECT_EQ(loaded.mfdSerial, MfdData().mfdSerial);

    // Not the maker's staff: the CPF is not taken.
    d.autAttestation = "kestra";
    // A fresh object, so that a CPF read by the import above cannot be mistaken for one taken
    // here.
    MfdData other;
    ASSERT_EQ(ImportMfdRecord(Sealed(BuildMfdRecord(d, 6, "", "", "1.0.0", 20)), other),
              ImportResult::Ok);
    EXPECT_EQ(other.technicianCpf, std::string(kEmptyCpf));

    // A ".usr" file is refused unless labelled "MFDTR-10".
    MfdData untouched;
    EXPECT_EQ(ImportMfdRecord(Sealed(BuildOwnerRecord(FilledOwner(), 6, "1.0.0", 10)), untouched),
              ImportResult::FormatInvalid);
    RegistrationRecord old = BuildOwnerRecord(FilledOwner(), 6, "1.0.0", 10);
    // The label is the only difference from the record just refused, so it alone decides. It is
    // set before Sealed so that the CRC covers it.
    old.Set(reg::ModelLabel, "MFDTR-10");
    EXPECT_EQ(ImportMfdRecord(Sealed(old), untouched), ImportResult::Ok);
}

TEST(MfdRecord, SaveChecks) {
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    MfdData d = FilledMfd();
    // The unchanged record passes, so the stops below come from the fields altered after it.
    EXPECT_FALSE(CheckMfdSave(d, false, true));
    d.technicianCpf = "000.000.000-00";
    EXPECT_EQ(CheckMfdSave(d, true, true), (WizardStop{2, "meCPFTecnico"}));  // never lenient
    EXPECT_EQ(dialogs.Messages().back().text, "CPF do Técnico inválido!");
    EXPECT_FALSE(CheckMfdSave(d, false, false));  // hidden: not checked
    d.autCnpj = "";
    // Hiding the CPF field skips that check alone. An empty CNPJ is still refused, because the
    // lenient argument is false.
    EXPECT_EQ(CheckMfdSave(d, false, false), (WizardStop{2, "meCNPJAut"}));
}

}  // namespace
}  // namespace orbidex
