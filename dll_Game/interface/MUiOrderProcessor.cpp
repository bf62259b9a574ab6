#include "interface/MUiOrderProcessor.h"

MUiOrderProcessor* MUiOrderProcessor::Instance() {
    static MUiOrderProcessor processor;
    return &processor;
}
