#pragma once
// The small routines every printout shares around its drawing.
#include "platform/printer/printer.h"

// Sets the current position of the surface (the printer): x, then y, in
// millimetres.
void SetPrintPos(float x, float y, PrinterObject& obj);

namespace Module4 {
// Makes the printer chosen in frmPrinter (NumeImprimanta, at IndexImprimanta)
// the program's current printer. False, after a message, when that printer
// is no longer listed.
bool SelectareImprimanta();
// Makes the printer that was current when frmPrinter opened the current
// printer again, found by its name (IndexImprimantaImplicita may point at
// another printer once the list has changed); the default printer when that
// name is no longer listed.
void RestaurareImprimanta();
// Gives the printer back as it was, whatever way a printout ends (printed,
// refused, the page range left): made right after the printout's printer
// became current, it keeps that printer's settings (font, orientation,
// fill) and puts them back when it goes, then makes the printer that was
// current before the printer choice current again (RestaurareImprimanta),
// unless the printout keeps the printer it chose (the system printer dialog's
// choice stays the program's printer).
class ImprimantaRestaurata {
public:
    explicit ImprimantaRestaurata(bool revenireLaImprimantaAnterioara = true);
    ~ImprimantaRestaurata();
    ImprimantaRestaurata(const ImprimantaRestaurata&) = delete;
    ImprimantaRestaurata& operator=(const ImprimantaRestaurata&) = delete;

private:
    std::shared_ptr<PrinterDevice> imprimanta_;
    PrinterDevice::Settings setari_;
    bool revenire_;
};
// The system's printer dialog (the main window's common dialog, used by the
// measurement bulletin in place of frmPrinter): lists the printers and makes
// the one chosen the current printer. False when the user cancelled.
bool AlegereImprimantaSistem();
}  // namespace Module4
