#pragma once

// The two signals the system sends for a write that fails, set aside for
// the whole program: a write past the file-size limit (SIGXFSZ) and a write
// to a pipe no one reads any more (SIGPIPE, a closed output: the program
// started from a script whose reader ended) then fail with EFBIG and EPIPE,
// and go the way of any failed write (a file left unchanged and a message,
// a diagnostic line lost), instead of ending the program with its window
// gone and the work of the moment with it.
void IgnoreFailedWriteSignals();
