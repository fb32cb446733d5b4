// What the process needs before it opens anything, whatever it was started with.
#pragma once

// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null, so that no file or
// port the program opens later takes its place (and has box lines written to it); ignores
// SIGPIPE, so that a standard output whose reader has gone fails a write instead of ending the
// program; ignores SIGXFSZ, so that a write past the file-size limit fails with EFBIG and is
// reported instead of killing the program. False when a closed descriptor could not be
// filled: the program must then not go on.
bool PrepareProcess();
