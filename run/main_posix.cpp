// The program takes no arguments; whatever it is given is ignored.
#include "run/run.h"

int main() { return quendal::RunMain(); }
