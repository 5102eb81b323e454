// Default options of the sanitizer runtimes, compiled into every executable
// of a sanitizer build (see OSTREL_SANITIZE). The runtimes read these before
// ASAN_OPTIONS, LSAN_OPTIONS and UBSAN_OPTIONS, which can still override
// them for one run.

extern "C" {

// JavaScriptCore's collector finds script objects by scanning the machine
// stack; frames moved to the heap for use-after-return checks would hide
// those pointers from it and let live objects be collected.
//
// The runtime's own record of each thread's dynamic TLS blocks is left off.
// To size a block it guesses, from the block's address alone, whether a
// header of an old C library lies before it and reads that header; a block
// that happens to start 16 bytes into a page (Mesa's, in some runs) then
// gets a made-up range, and the leak checker's scan of it crashes at exit
// ("Tracer caught signal 11"). Without the record the blocks are still
// found: they are heap blocks the thread's TLS vector points to.
const char* __asan_default_options()
{
    return "detect_leaks=1:detect_stack_use_after_return=0:intercept_tls_get_addr=0";
}

// Leaks that belong to system libraries alone are listed, each with its
// reason, in the suppressions file.
const char* __lsan_default_options()
{
    return "suppressions=" OSTREL_SANITIZER_DIR "/lsan.supp:print_suppressions=0";
}

// Undefined behaviour ends the program, so that a test sees it fail.
const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" OSTREL_SANITIZER_DIR "/ubsan.supp";
}

} // extern "C"
