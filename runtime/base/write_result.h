// What a write of n bytes did, for the file writes and the stream decoder's
// writer alike.
#pragma once

enum WriteResult { WRITE_DONE = 0, WRITE_FAILED = 2, WRITE_SHORT = 3 };
