#include "driver/program.h"

#include "strategies/strategy_registries.h"

int runProgram(int, char**) {
    fillStrategyRegistries();
    return 0;
}
