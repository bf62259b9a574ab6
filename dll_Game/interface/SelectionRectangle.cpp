#include "interface/SelectionRectangle.h"

SelectionRectangle* SelectionRectangle::Instance() {
    static SelectionRectangle rectangle;
    return &rectangle;
}
