// Fuzz target: a LanguageBlock and its text lookup, each text compared with an
// independent walk of its group.
#include "format/record_checks.h"
#include "record_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (checkLanguageBlock(data, size) == RECORD_OK) walkLanguageBlock(data, size);
    return 0;
}
