// Every test program links this file: the tests prove the program's assertions hold, so a test
// build without them must not pass in silence, whatever route NDEBUG came by.
#ifdef NDEBUG
#error \
    "NDEBUG is defined, which turns the assertions off: the tests need a build with assertions (not Release, and no -DNDEBUG in the flags)"
#endif
