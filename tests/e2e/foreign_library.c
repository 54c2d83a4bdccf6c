/* A shared library that loads under SDL3's file name but has none of its
 * functions: what a broken or unrelated "libSDL3.so.0" beside the program
 * looks like. */
__attribute__((visibility("default"))) int foreign_library_marker(void) { return 1; }
