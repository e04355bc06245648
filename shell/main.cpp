// The program takes no arguments and runs from its own folder.
#include "shell/app.h"

int main(int, char**) { return WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL); }
