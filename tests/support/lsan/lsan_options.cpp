// Default leak-checker options of every program a sanitizer build makes (the
// game, the tools, the tests). Programs that open windows meet the system
// libraries' own leaks (D-Bus, X11, the GL driver); the project's suppression
// list applies to them however they are started (test.sh, plain ctest, or
// the program itself). The list names libraries only, never the project's
// code, so the program's own leaks are always reported.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_options() {
    return "suppressions=" KX_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
#endif
