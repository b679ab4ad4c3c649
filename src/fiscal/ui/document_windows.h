#pragma once
// The document, authentication, barcode, cheque and sensor screens, created together at
// start-up and registered under their names (fmCNFNV, ...), cheques and sensors also with
// the main window's buttons.
#include <memory>

class QWidget;

namespace orbidex {

class Session;
class TfmCNFNV;
class TfmCCD;
class TfmRG;
class TfmSangria;
class TfmAutenticacao;
class TfmBarcode;
class TfmCheques;
class TfmSensores;

struct DocumentWindows {
    DocumentWindows();
    ~DocumentWindows();
    std::unique_ptr<TfmCNFNV> fmCNFNV;
    std::unique_ptr<TfmCCD> fmCCD;
    std::unique_ptr<TfmRG> fmRG;
    std::unique_ptr<TfmSangria> fmSangria;
    std::unique_ptr<TfmAutenticacao> fmAutenticacao;
    std::unique_ptr<TfmBarcode> fmBarcode;
    std::unique_ptr<TfmCheques> fmCheques;
    std::unique_ptr<TfmSensores> fmSensores;

    // Stops the authentication, cheque and sensor workers (before detection and the port go
    // at exit); detection is resumed.
    void StopWorkers();
};

// The document screens' owner is the main window until the console shows them.
std::unique_ptr<DocumentWindows> CreateDocumentWindows(Session* session, QWidget* main);

}  // namespace orbidex
