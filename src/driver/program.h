#pragma once

// The whole program behind main: command line, one run of one script, the
// elapsed-time line. Returns the process exit status.
int runProgram(int argc, char** argv);
