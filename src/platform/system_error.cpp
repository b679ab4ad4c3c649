/*
 * Turns errno values into fixed Portuguese phrases with a switch, so the result does not depend on
 * the locale. A code without a phrase falls to the default, which carries its number, so the text
 * is never empty.
 */
#include "platform/system_error.h"

#include <cerrno>

namespace orbidex {

std::string SystemErrorText(int err) {
    switch (err) {
        case ENOENT:
            return "arquivo ou pasta inexistente";
        case EACCES:
            return "permissão negada";
        case EPERM:
            return "operação não permitida";
        case EISDIR:
            return "é uma pasta, não um arquivo";
        case ENOTDIR:
            return "parte do caminho não é uma pasta";
        case ENOSPC:
            return "sem espaço no disco";
        case EROFS:
            return "disco somente para leitura";
        case EFBIG:
            return "arquivo grande demais";
        case EEXIST:
            return "o arquivo já existe";
        case EBUSY:
            return "recurso ocupado";
        case EIO:
            return "erro de leitura ou gravação no dispositivo";
        case ENAMETOOLONG:
            return "nome de arquivo longo demais";
        // The limit of the process and that of the whole system share one text.
        case EMFILE:
        case ENFILE:
            return "arquivos abertos demais";
        case EBADF:
            return "arquivo não aberto";
        case EINVAL:
            return "argumento inválido";
        case ENXIO:
        case ENODEV:
            return "dispositivo inexistente";
        // On Linux EWOULDBLOCK has the same value and lands here too; a case of its own would be a
        // duplicate label.
        case EAGAIN:
            return "recurso temporariamente indisponível";
#ifdef ELOOP
        // Guarded because a case label needs the macro to be defined on the platform.
        case ELOOP:
            return "links simbólicos demais no caminho";
#endif
#ifdef EDQUOT
        case EDQUOT:
            return "cota de disco esgotada";
#endif
#ifdef ETXTBSY
        case ETXTBSY:
            return "arquivo em uso";
#endif
        default:
            return "erro do sistema " + std::to_string(err);
    }
}

}  // namespace orbidex
