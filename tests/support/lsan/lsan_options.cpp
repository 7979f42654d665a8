// Default leak-checker options of every program a sanitizer build makes (the
// game, the tools, the tests). Programs that open windows meet the system
// libraries' own leaks (D-Bus, X11, the GL driver); the project's suppression
// list applies to them however they are started (test.sh, plain ctest, or
// the program itself). The list names libraries only, never the project's
// code, so the program's own leaks are always reported.
//
// The checker does not follow __tls_get_addr (intercept_tls_get_addr=0).
// Following it, the checker guesses where the thread-local blocks of
// libraries loaded at run time (the GL driver) lie from a header layout that
// today's C library no longer writes: when such a block happens to start 16
// bytes into a page, it scans a made-up range and crashes. The program's own
// thread-local data is static and still scanned.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_options() {
    return "suppressions=" KX_LSAN_SUPPRESSIONS ":print_suppressions=0:intercept_tls_get_addr=0";
}
#endif
