/* libbzip2 built without stdio calls this when an internal assertion fails. */
#include <stdlib.h>
void bz_internal_error(int errcode) { (void)errcode; abort(); }
