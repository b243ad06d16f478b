// Generation's hottest loops, the octave sums and the ore veins, have a wide
// form for processors with AVX-512 (F, DQ, BW, VL and VBMI), chosen at run
// time. It gives the same bits as the scalar form; tests and benchmarks
// switch it off to compare the two.
#pragma once

namespace quarrow {

// Turns the wide forms on or off for the whole process and returns whether
// they were on. They stay off where the processor cannot run them.
bool useWideForms(bool on);

// Whether generation takes the wide forms now.
bool wideFormsOn();

} // namespace quarrow
