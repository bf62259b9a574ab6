#include "interface/MCameraManager.h"

MCameraManager* MCameraManager::Instance() {
    static MCameraManager manager;
    return &manager;
}
