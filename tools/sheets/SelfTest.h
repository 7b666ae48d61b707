#pragma once

namespace sheets {

// Checks the properties the build relies on (packing without overlap, trim offsets the
// engine reads back, edge extrusion, shared places for equal pictures, palette rules, byte
// for byte repeatable PNG files). Prints each failure; returns the exit status.
int runSelfTest();

}  // namespace sheets
