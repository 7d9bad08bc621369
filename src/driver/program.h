#pragma once

// The whole program behind main: command line, one run of one script, the
// elapsed-time line. Returns the process exit status.
int runProgram(int argc, char** argv);

// The model type argument, read like "%d": leading blanks, an optional sign and
// decimal digits; a text that does not start with a number gives 0.
int parseModelType(const char* text);
