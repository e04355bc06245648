// A stand-in Ogg library without its CreateVox entry point, for the program's failure path.
extern "C" __attribute__((visibility("default"))) int VoxVersion(void) { return 1; }
