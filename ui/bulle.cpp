#include "ui/bulle.h"

CBulle::CBulle() : CTask("Bulle", -1, kRunPriority, kDrawOrder) {}
