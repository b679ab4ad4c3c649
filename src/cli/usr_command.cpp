/*
 * Shows the fields of a registration data file, as text or as JSON. RunUsr reads the file, lets
 * ReadRegistrationRecord recognise one of three layouts and check the CRC, then walks
 * kRegistrationFields and turns each field into text with FieldText. A wrong size ends the command
 * before any field is shown. A failed check still shows all fields and then ends with an error, so
 * the contents can be inspected.
 */
#include <memory>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/file_tools.h"
#include "cli/json_output.h"
#include "platform/atomic_file.h"
#include "platform/encoding.h"
#include "registration/registration_record.h"

namespace orbidex::cli {
namespace {

// Most fields are blank-padded text, but a few hold raw bytes and would print as garbage. Those
// are recognised by their offset and formatted on their own.
std::string FieldText(const RegistrationRecord& record, const RegField& field) {
    // Byte-valued fields: the two reason codes, the writer's version and the CRC.
    if (field.offset == reg::OwnerReason.offset || field.offset == reg::MfdReason.offset) {
        uint8_t b = record.Byte(field.offset);
        // A blank means that no reason was given. Any other byte is shown as its decimal number,
        // so a stored character '1' reads "49".
        return b == ' ' ? "" : std::to_string(b);
    }
    if (field.offset == reg::WriterVersion.offset)
        return std::to_string(record.Byte(1927)) + "." + std::to_string(record.Byte(1928)) + "." +
               std::to_string(record.Byte(1929));
    if (field.offset == reg::Crc.offset) {
        char text[8];
        // Padded to four hexadecimal digits, so 0x1AF reads "01AF".
        std::snprintf(text, sizeof text, "%04X", record.StoredCrc());
        return text;
    }
    std::string wire = record.Get(field);
    // The padding is cut while the text is still in the file's encoding, and FromWire then
    // converts what is left. A field of blanks alone finds no last character and becomes empty.
    size_t end = wire.find_last_not_of(' ');
    return FromWire(end == std::string::npos ? "" : wire.substr(0, end + 1));
}

int RunUsr(const std::string& file) {
    const std::vector<std::string> args = {"show", file};
    std::string bytes, error;
    // The limit of 1 MiB (1 << 20) is far above the largest layout of 1932 bytes, and keeps a file
    // named by mistake from being loaded whole.
    if (!ReadWholeFile(args[1], bytes, &error, 1 << 20)) return Fail(error);
    RecordReadResult result = ReadRegistrationRecord(bytes);
    if (!result.sizeOk) return Fail(args[1] + ": " + kRecordFormatInvalid);
    if (JsonMode()) {
        nlohmann::json& doc = JsonDocument();
        doc["file"] = args[1];
        // The number tells the layout found and so is one of three fixed values.
        doc["layout_bytes"] = result.layout == RecordLayout::Current  ? 1932
                              : result.layout == RecordLayout::Old992 ? 992
                                                                      : 987;
        doc["crc_ok"] = result.valid;
        doc["usr_label_accepted"] = UsrLabelAccepted(result.record);
        doc["cmfd_label_accepted"] = CmfdLabelAccepted(result.record);
        nlohmann::json fields = nlohmann::json::array();
        for (const RegField& field : kRegistrationFields) {
            // The reserved field is left out here and in the text listing below; change both
            // together.
            if (field.offset == reg::Reserved130.offset) continue;
            fields.push_back({{"name", field.name},
                              {"offset", field.offset},
                              {"value", FieldText(result.record, field)}});
        }
        doc["fields"] = fields;
        // Checked after the document is complete, so an inconsistent file still delivers its
        // fields along with the error.
        if (!result.valid) return Fail(args[1] + ": " + kRecordInconsistent);
        return 0;
    }
    // The oldest layout has no CRC, which the text says so that nobody looks for one.
    const char* layout = result.layout == RecordLayout::Current ? "1932 bytes"
                         : result.layout == RecordLayout::Old992
                             ? "992 bytes (formato antigo)"
                             : "987 bytes (formato antigo, sem CRC)";
    std::printf("%s %s\n", PadColumns("Formato:", 32).c_str(), layout);
    std::printf("%s %s%s\n", PadColumns("Rótulo aceito por:", 32).c_str(),
                UsrLabelAccepted(result.record) ? ".usr " : "",
                CmfdLabelAccepted(result.record) ? ".cmfd" : "");
    for (const RegField& field : kRegistrationFields) {
        if (field.offset == reg::Reserved130.offset) continue;
        std::string label = std::string(field.name) + ":";
        std::printf("%s %s\n", PadColumns(label, 32).c_str(),
                    FieldText(result.record, field).c_str());
    }
    if (!result.valid) return Fail(args[1] + ": " + kRecordInconsistent);
    return 0;
}

CliRegistrar reg({
    .name = "usr",
    .summary = "mostra um arquivo de dados de cadastro (.usr ou .cmfd)",
    .about = "Mostra os campos de um arquivo de dados do usuário (.usr) ou de cadastro de MFD\n"
             "(.cmfd), seu formato (o atual ou um dos dois antigos) e qual importação aceita o\n"
             "rótulo do modelo. Termina com \"Arquivo inconsistente!\" e código 1 quando o CRC\n"
             "não confere.",
    .json = true,
    .jsonSubcommand = "show",
    .declare = [](CLI::App& app) -> CommandRun {
        // The parser stores the file name here after declare returns, and the command closure
        // shares the same string.
        auto file = std::make_shared<std::string>();
        app.add_subcommand("show", "mostra um arquivo")->add_option("ARQUIVO", *file)->required();
        return [file] { return RunUsr(*file); };
    }});

}  // namespace
}  // namespace orbidex::cli
