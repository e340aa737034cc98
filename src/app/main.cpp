// The program: the start-up sequence and nothing else.
#include "app/app.h"

int main(int argc, char** argv) { return cuivrane::run_app(argc, argv); }
