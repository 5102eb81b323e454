// Default options of the sanitizer runtimes, compiled into every executable
// of a sanitizer build (see OSTREL_SANITIZE). The runtimes read these before
// ASAN_OPTIONS, LSAN_OPTIONS and UBSAN_OPTIONS, which can still override
// them for one run.

extern "C" {

// JavaScriptCore's collector finds script objects by scanning the machine
// stack; frames moved to the heap for use-after-return checks would hide
// those pointers from it and let live objects be collected.
const char* __asan_default_options()
{
    return "detect_leaks=1:detect_stack_use_after_return=0";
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
