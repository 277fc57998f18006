// The program's process entry.
#include "desktop/entry.h"

int main(int argc, char** argv) { return desktop::desktop_main(argc, argv); }
