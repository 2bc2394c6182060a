// The sanitizers' settings for processes that make a GL context (GL tests, GL fuzz targets).

// Mesa keeps allocations for the life of the process that are not ours to free. The leak
// checker recognises them by the library they come from, which needs the driver still loaded
// at exit (see GLWindow). A draw also leaves blocks that the sanitizer runtime allocated for
// itself, with only its own frames on the stack. Loading the driver leaves the dynamic loader's
// resized list of global objects; only that allocation of the loader is its own: whatever it
// runs (a library's constructors) stays checked.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:_dri.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libglapi.so\n"
           "leak:libLLVM\n"
           "leak:libubsan.so\n"
           "leak:add_to_global_resize\n";
}

// The leak checker walks every thread's thread-local storage, and the driver's can be gone
// under it while it does (the walk then crashes the check at exit). What the driver and the
// dynamic loader keep only from there is theirs (see the suppressions).
extern "C" const char *__lsan_default_options()
{
    return "use_tls=0";
}

// The driver's threads synchronise in code that the thread sanitizer does not see.
extern "C" const char *__tsan_default_suppressions()
{
    return "called_from_lib:_dri.so\n"
           "race:_dri.so\n";
}
