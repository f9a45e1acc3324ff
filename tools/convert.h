// The converter's whole run, for pelinor-convert's main() and for the test
// driver that holds its output's write part-way (tests/savefaults).
#pragma once

// pelinor-convert [--to txt|rtf|html|pdf] INPUT OUTPUT: see convert.cpp.
// Returns the exit code.
int runConverter(int argc, char **argv);
