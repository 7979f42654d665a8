// Default leak-checker options of every test program. Tests that open windows
// meet the system libraries' own leaks (D-Bus, X11, the GL driver); the
// project's suppression list applies to them however the tests are started
// (test.sh, plain ctest, or the test program itself).
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_options() {
    return "suppressions=" KX_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
#endif
