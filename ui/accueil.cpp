#include "ui/accueil.h"

AccueilFactory CreateAccueil = nullptr;
