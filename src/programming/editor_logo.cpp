/*
 * Turns a chosen file into the bytes of a logo upload, and a logo read from the printer into a
 * bitmap file. An upload starts as Refused and becomes Send only once its stream is in place, so a
 * return after an error message never leaves something to send.
 */
#include "programming/editor_logo.h"

#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "programming/logo.h"

namespace orbidex {

LogoUpload PrepareLogoUpload(const std::string& path, bool promotional, int bitmapNumber) {
    LogoUpload upload;
    // The match is case-sensitive and covers the whole path, folders included. ".bmp" wins when
    // both occur: "x.bmp.bin" is converted as a bitmap.
    const bool bitmap = path.find(".bmp") != std::string::npos;
    const bool stream = !bitmap && path.find(".bin") != std::string::npos;
    if (!bitmap && !stream) {
        upload.kind = LogoUpload::Kind::NothingToSend;
        return upload;
    }
    std::string bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, &error, kMaxLogoFileSize)) {
        ShowError("Erro ao ler arquivo!\r\n" + error);
        return upload;
    }
    if (bitmap) {
        const BitmapCheck check =
            ConvertBitmapBytes(bytes, promotional, bitmapNumber, upload.stream);
        if (check.error) {
            ShowError(BitmapErrorText(check, promotional));
            // Drops whatever the conversion left, so a refused upload carries no bytes.
            upload.stream.clear();
            return upload;
        }
    } else {
        if (!IsLogoStream(bytes)) {
            ShowError("Arquivo não é de logotipo!");
            return upload;
        }
        upload.stream = std::move(bytes);
    }
    upload.kind = LogoUpload::Kind::Send;
    return upload;
}

bool SaveLogoReadBack(const std::string& path, const std::string& readBack, std::string& message) {
    std::string bmp;
    // Converting before writing means an incomplete read-back never reaches the file at path.
    if (!LogoReadBackToBitmap(readBack, bmp)) {
        message = kLogoReadBackIncomplete;
        return false;
    }
    std::string error;
    if (WriteFileAtomically(path, bmp, &error)) return true;
    message = "Erro ao gravar arquivo!\r\n" + error;
    return false;
}

std::string LogoHelpText(bool promotional) {
    std::string text = "Dimensões permitidas para o logotipo (LARGURA x ALTURA):\r\n\n";
    if (!promotional) text += "     TOPO: 576 (fixo) x 100 (máx.) pixels\r\n";
    text +=
        "     LATERAL: 200 (máx.) x 168 (máx.) pixels\r\n\n"
        "- O arquivo de imagem .BMP deverá ser branco e preto (profundidade de cor    \r\n"
        "de 1 bit) e sem nenhum tipo de compressão. Utilize seu editor de imagens\r\n"
        "preferido para gerar o arquivo .BMP a ser carregado.\r\n\n";
    return text;
}

}  // namespace orbidex
