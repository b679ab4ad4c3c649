/*
 * Runs a virtual printer inside the test process and turns a failed start into an exception, so a
 * test stops there instead of waiting on a silent device. Changes and queries reach the engine as
 * callbacks through WithEngine. Settings are changed in place, while StateCopy and Frames bring
 * back copies.
 */
#include "support/virtual_printer.h"

#include <stdexcept>

namespace orbidex::test {

VirtualPrinter::VirtualPrinter(vprinter::PrinterState initial, vprinter::PtyOptions options)
    : printer_(std::move(initial), std::move(options)) {
    std::string error;
    // Throwing here skips this class's destructor, so Stop() is not called for a printer that did
    // not start.
    if (!printer_.Start(&error)) throw std::runtime_error("virtual printer: " + error);
}

VirtualPrinter::~VirtualPrinter() {
    printer_.Stop();
}

void VirtualPrinter::SetRegister(int number, std::string content) {
    printer_.WithEngine([&](vprinter::Engine& e) { e.SetRegisterOverride(number, content); });
}

void VirtualPrinter::ClearRegister(int number) {
    printer_.WithEngine([&](vprinter::Engine& e) { e.ClearRegisterOverride(number); });
}

void VirtualPrinter::Faults(const std::function<void(vprinter::Faults&)>& change) {
    printer_.WithEngine([&](vprinter::Engine& e) { change(e.GetFaults()); });
}

void VirtualPrinter::State(const std::function<void(vprinter::PrinterState&)>& change) {
    printer_.WithEngine([&](vprinter::Engine& e) { change(e.State()); });
}

vprinter::PrinterState VirtualPrinter::StateCopy() {
    // The lambda returns by value, so the copy is made inside WithEngine and later frames do not
    // change it.
    return printer_.WithEngine([](vprinter::Engine& e) { return e.State(); });
}

std::vector<std::string> VirtualPrinter::Frames() {
    return printer_.WithEngine([](vprinter::Engine& e) {
        return std::vector<std::string>(e.FrameLog().begin(), e.FrameLog().end());
    });
}

void VirtualPrinter::FailAt(uint64_t k, vprinter::Faults::FailKind kind, std::string code) {
    printer_.WithEngine([&](vprinter::Engine& e) { e.FailAt(k, kind, code); });
}

void VirtualPrinter::Adapter(uint32_t holdMs, size_t packetBytes) {
    Faults([&](vprinter::Faults& f) {
        f.adapterHoldMs = holdMs;
        f.adapterPacketBytes = packetBytes;
    });
}

void VirtualPrinter::SwitchOn() {
    std::string error;
    if (!printer_.SwitchOn(&error)) throw std::runtime_error("virtual printer: " + error);
}

}  // namespace orbidex::test
